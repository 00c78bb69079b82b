#pragma once

#include "picture/picture.h"

#include <array>
#include <cstdint>

namespace vantrixer::picture {

// One background's pixels; `transparent` marks those where the layer shows nothing.
inline constexpr std::uint16_t transparent = 0x8000;
using BackgroundPixels = std::array<std::uint16_t, screenPixels>;

// The sprites' front pixels with their priority, and the area the object window covers. As
// in the emulator's line buffer, a pixel no sprite has drawn yet may still carry a priority
// (a see-through texel or a mosaic copy of nothing sets it), and starts at 0.
struct ObjectPixels {
    std::array<std::uint16_t, screenPixels> colour;
    std::array<std::uint8_t, screenPixels> priority;
    std::array<bool, screenPixels> semiTransparent;
    std::array<bool, screenPixels> inObjectWindow;

    void clear()
    {
        colour.fill(transparent);
        priority.fill(0);
        semiTransparent.fill(false);
        inObjectWindow.fill(false);
    }
};

// Per pixel, the layers and effects its window lets through (bits as in the window registers).
using WindowMasks = std::array<std::uint8_t, screenPixels>;

}  // namespace vantrixer::picture
