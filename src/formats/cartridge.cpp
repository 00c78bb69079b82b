#include "formats/cartridge.h"


#include <algorithm>

namespace vantrixer {

Outcome decodeCartridgeHeader(FileBytes image, CartridgeHeader& header)
{
    // An image that ends before its title is not a cartridge: most likely the wrong file
    // was picked, and a save state titled from it would carry a made-up name.
    if (image.size < cartridgeTitleOffset + cartridgeTitleSize) {
        return Outcome::failure(Failure::tooShort,
                                image.size == 0 ? std::string("the file is empty")
                                                : "is too short (" + groupedNumber(image.size) +
                                                      " bytes; a cartridge's title ends at byte 176)");
    }
    if (image.bytes.size() < cartridgeTitleOffset + cartridgeTitleSize) {
        return Outcome::failure(Failure::tooShort, "became shorter while it was read");
    }
    std::copy_n(image.bytes.begin() + cartridgeTitleOffset, cartridgeTitleSize, header.title.begin());
    header.hasFixedByte =
        image.bytes.size() > cartridgeFixedByteOffset && image.bytes[cartridgeFixedByteOffset] == cartridgeFixedByte;
    return Outcome::success();
}

std::string titleText(const GameTitle& title)
{
    const auto end = std::find(title.begin(), title.end(), std::uint8_t{0});
    return std::string(title.begin(), end);
}

}  // namespace vantrixer
