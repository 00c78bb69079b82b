#pragma once

#include "formats/outcome.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrixer {

inline constexpr std::size_t cartridgeTitleOffset = 160;
inline constexpr std::size_t cartridgeTitleSize = 16;

using GameTitle = std::array<std::uint8_t, cartridgeTitleSize>;

// The 16 title bytes at offset 160 of a cartridge image. An image too short to hold them is
// refused.
Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title);

// The title as text: its bytes up to the first zero byte, at most 16 of them.
std::string titleText(const GameTitle& title);

}  // namespace vantrixer
