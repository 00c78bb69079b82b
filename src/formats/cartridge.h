#pragma once

#include "formats/file_bytes.h"
#include "state/outcome.h"

#include <array>
#include <cstdint>
#include <string>

namespace vantrixer {

inline constexpr std::size_t cartridgeTitleOffset = 160;
inline constexpr std::size_t cartridgeTitleSize = 16;

using GameTitle = std::array<std::uint8_t, cartridgeTitleSize>;

inline constexpr std::size_t cartridgeFixedByteOffset = 0xB2;
inline constexpr std::uint8_t cartridgeFixedByte = 0x96;  // in every cartridge's header

struct CartridgeHeader {
    GameTitle title{};
    bool hasFixedByte = false;  // 0x96 at 0xB2, as in every Game Boy Advance cartridge
};

// The header as far as it is read: the title and the fixed byte lie in the first 192 bytes.
inline constexpr std::size_t cartridgeHeaderBytes = 192;

// The 16 title bytes at offset 160 of a cartridge image and whether the header has its fixed
// byte. An image too short to hold the title is refused.
Outcome decodeCartridgeHeader(FileBytes image, CartridgeHeader& header);

// The title as text: its bytes up to the first zero byte, at most 16 of them.
std::string titleText(const GameTitle& title);

}  // namespace vantrixer
