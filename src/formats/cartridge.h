#pragma once

#include "state/outcome.h"

#include <array>
#include <cstdint>
#include <filesystem>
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

// The 16 title bytes at offset 160 of a cartridge image. An image too short to hold them is
// refused.
Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title);
// The title and whether the header has its fixed byte; refused as readCartridgeTitle refuses.
Outcome readCartridgeHeader(const std::filesystem::path& cartridge, CartridgeHeader& header);

// The title as text: its bytes up to the first zero byte, at most 16 of them.
std::string titleText(const GameTitle& title);

}  // namespace vantrixer
