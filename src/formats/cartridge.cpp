#include "formats/cartridge.h"

#include "files/input_file.h"

#include <algorithm>
#include <cerrno>

namespace vantrixer {

Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title)
{
    CartridgeHeader header;
    if (Outcome read = readCartridgeHeader(cartridge, header); !read) {
        return read;
    }
    title = header.title;
    return Outcome::success();
}

Outcome readCartridgeHeader(const std::filesystem::path& cartridge, CartridgeHeader& header)
{
    InputFile file;
    if (Outcome opened = InputFile::open(cartridge, file); !opened) {
        return opened;
    }
    // An image that ends before its title is not a cartridge: most likely the wrong file
    // was picked, and a save state titled from it would carry a made-up name.
    if (file.size() < cartridgeTitleOffset + cartridgeTitleSize) {
        return Outcome::failure(Failure::tooShort,
                                file.size() == 0 ? std::string("the file is empty")
                                                 : "is too short (" + groupedNumber(file.size()) +
                                                       " bytes; a cartridge's title ends at byte 176)");
    }
    GameTitle read{};
    const long long got = file.readAt(cartridgeTitleOffset, read.data(), read.size());
    if (got < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    if (static_cast<std::size_t>(got) < read.size()) {
        return Outcome::failure(Failure::tooShort, "became shorter while it was read");
    }
    std::uint8_t fixed = 0;
    if (file.readAt(cartridgeFixedByteOffset, &fixed, 1) < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    header.title = read;
    header.hasFixedByte = fixed == cartridgeFixedByte;
    return Outcome::success();
}

std::string titleText(const GameTitle& title)
{
    const auto end = std::find(title.begin(), title.end(), std::uint8_t{0});
    return std::string(title.begin(), end);
}

}  // namespace vantrixer
