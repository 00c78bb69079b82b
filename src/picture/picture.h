#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrixer::picture {

inline constexpr unsigned screenWidth = 240;
inline constexpr unsigned screenHeight = 160;
inline constexpr std::size_t screenPixels = std::size_t{screenWidth} * screenHeight;

// A band of screen lines: from `first` up to, not including, `end`.
struct ScreenLines {
    unsigned first = 0;
    unsigned end = screenHeight;
};
inline constexpr ScreenLines wholeScreen{0, screenHeight};

// The layers a pixel can come from, numbered as the blend and window registers number them.
enum Layer : unsigned { bg0 = 0, bg1, bg2, bg3, obj, backdrop };
inline constexpr unsigned layerBit(unsigned layer) { return 1u << layer; }

// A frame as the console makes it: 15-bit colours, red in bits 0 to 4, green 5 to 9, blue
// 10 to 14; row after row from the top left.
struct Frame {
    std::array<std::uint16_t, screenPixels> pixels{};
    // Bit n: layer n is the front pixel somewhere in the frame.
    unsigned shownLayers = 0;
    bool forcedBlank = false;
    unsigned mode = 0;

    std::uint16_t at(unsigned x, unsigned y) const { return pixels[std::size_t{y} * screenWidth + x]; }
};

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Each 5-bit channel shifted left by 3, as the VBA emulator shows colours.
constexpr Rgb toRgb(std::uint16_t colour)
{
    return {static_cast<std::uint8_t>((colour & 0x1F) << 3), static_cast<std::uint8_t>(((colour >> 5) & 0x1F) << 3),
            static_cast<std::uint8_t>(((colour >> 10) & 0x1F) << 3)};
}

}  // namespace vantrixer::picture
