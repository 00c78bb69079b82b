#include "formats/cartridge.h"

#include "formats/input_file.h"

#include <algorithm>
#include <cerrno>

namespace vantrixer {

Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title)
{
    InputFile file;
    if (Outcome opened = InputFile::open(cartridge, file); !opened) {
        return opened;
    }
    GameTitle read{};
    if (file.readAt(cartridgeTitleOffset, read.data(), read.size()) < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    title = read;
    return Outcome::success();
}

std::string titleText(const GameTitle& title)
{
    const auto end = std::find(title.begin(), title.end(), std::uint8_t{0});
    return std::string(title.begin(), end);
}

}  // namespace vantrixer
