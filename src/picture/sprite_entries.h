#pragma once

#include "picture/display_registers.h"
#include "picture/video_memory.h"

#include <array>

namespace vantrixer::picture {

inline constexpr unsigned spriteCount = 128;

struct SpriteSize {
    unsigned width, height;
};
// By shape (square, wide, tall) and size bits; shape 3 is read as an 8 x 8 square.
inline constexpr std::array<std::array<SpriteSize, 4>, 3> spriteSizes{{
    {{{8, 8}, {16, 16}, {32, 32}, {64, 64}}},
    {{{16, 8}, {32, 8}, {32, 16}, {64, 32}}},
    {{{8, 16}, {8, 32}, {16, 32}, {32, 64}}},
}};

enum class SpriteMode { normal, semiTransparent, objectWindow };

// One entry of sprite memory as the sprite unit reads it.
struct Sprite {
    int x = 0, y = 0;  // 9 and 8 bits; the screen wraps at 512 and 256
    SpriteSize size{};
    SpriteSize box{};  // the area drawn: twice the size for a double-size affine sprite
    bool affine = false;
    bool disabled = false;  // a plain sprite with its double-size bit set
    bool flipX = false, flipY = false;
    bool mosaic = false;
    bool colours256 = false;
    SpriteMode mode = SpriteMode::normal;
    unsigned tile = 0, priority = 0, paletteBank = 0;
    AffineParameters matrix;
};

// Sprite memory in memory order, read once for all the lines of a picture.
using SpriteEntries = std::array<Sprite, spriteCount>;
SpriteEntries decodeSprites(const VideoMemory& memory);

}  // namespace vantrixer::picture
