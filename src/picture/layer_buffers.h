#pragma once

#include "picture/picture.h"

#include <array>
#include <cstdint>

namespace vantrixer::picture {

// The layers are drawn one screen line at a time, as the console draws them: a line of every
// layer fits in the first-level cache, and a band of lines costs what its lines cost.

// One line of a background; `transparent` marks the pixels where the layer shows nothing.
inline constexpr std::uint16_t transparent = 0x8000;
using BackgroundLine = std::array<std::uint16_t, screenWidth>;

// One line of the sprites' front pixels with their priority, and the part of it the object
// window covers. As in the emulator's line buffer, a pixel no sprite has drawn yet may still
// carry a priority (a see-through texel or a mosaic copy of nothing sets it), and starts at 0.
struct ObjectLine {
    std::array<std::uint16_t, screenWidth> colour;
    std::array<std::uint8_t, screenWidth> priority;
    std::array<bool, screenWidth> semiTransparent;
    std::array<bool, screenWidth> inObjectWindow;

    void clear()
    {
        colour.fill(transparent);
        priority.fill(0);
        semiTransparent.fill(false);
        inObjectWindow.fill(false);
    }
};

// Per pixel of a line, the layers and effects its window lets through (bits as in the
// window registers).
using WindowLine = std::array<std::uint8_t, screenWidth>;

}  // namespace vantrixer::picture
