#pragma once

#include "picture/display_registers.h"
#include "picture/layer_buffers.h"
#include "picture/video_memory.h"

namespace vantrixer::picture {

// Draws the 128 sprites of sprite memory: where several cover a pixel, the one of the
// lowest priority number is in front, and of those the one that comes first in memory.
// Object-window sprites only mark their area. Each line shows only the sprite pixels the
// sprite unit has time for in that line, in memory order.
void renderSprites(const DisplayRegisters& regs, const VideoMemory& memory, ObjectPixels& out);

struct SpriteSize {
    unsigned width, height;
};
// By shape (square, wide, tall) and size bits; shape 3 is read as an 8 x 8 square.
inline constexpr std::array<std::array<SpriteSize, 4>, 3> spriteSizes{{
    {{{8, 8}, {16, 16}, {32, 32}, {64, 64}}},
    {{{16, 8}, {32, 8}, {32, 16}, {64, 32}}},
    {{{8, 16}, {8, 32}, {16, 32}, {32, 64}}},
}};

}  // namespace vantrixer::picture
