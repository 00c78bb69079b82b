#include "picture/sprites.h"

#include <algorithm>
#include <array>

namespace vantrixer::picture {
namespace {

constexpr unsigned spriteCount = 128;
constexpr unsigned firstBitmapModeTile = 512;  // tiles below it hold the bitmap in modes 3 to 5
constexpr unsigned missingTexel = 0x100;       // a texel of a tile the sprites cannot use

enum class SpriteMode { normal, semiTransparent, objectWindow, none };

struct Sprite {
    unsigned x = 0, y = 0;  // 9 and 8 bits; the screen wraps at 512 and 256
    SpriteSize size{};
    SpriteSize box{};  // the area drawn: twice the size for a double-size affine sprite
    bool affine = false;
    bool flipX = false, flipY = false;
    bool mosaic = false;
    bool colours256 = false;
    SpriteMode mode = SpriteMode::normal;
    unsigned tile = 0, priority = 0, paletteBank = 0;
    AffineParameters matrix;
};

// False for a sprite that is switched off or whose attributes name no shape or mode.
bool decodeSprite(const VideoMemory& memory, unsigned index, Sprite& sprite)
{
    const std::uint16_t attr0 = memory.objectHalf(index * 8);
    const std::uint16_t attr1 = memory.objectHalf(index * 8 + 2);
    const std::uint16_t attr2 = memory.objectHalf(index * 8 + 4);
    sprite.affine = (attr0 >> 8) & 1;
    const bool doubleOrHidden = (attr0 >> 9) & 1;
    const unsigned shape = attr0 >> 14;
    sprite.mode = static_cast<SpriteMode>((attr0 >> 10) & 3);
    if ((!sprite.affine && doubleOrHidden) || shape == 3 || sprite.mode == SpriteMode::none) {
        return false;
    }
    sprite.size = spriteSizes[shape][attr1 >> 14];
    sprite.box = sprite.affine && doubleOrHidden ? SpriteSize{2 * sprite.size.width, 2 * sprite.size.height}
                                                 : sprite.size;
    sprite.y = attr0 & 0xFF;
    sprite.x = attr1 & 0x1FF;
    sprite.mosaic = (attr0 >> 12) & 1;
    sprite.colours256 = (attr0 >> 13) & 1;
    sprite.tile = attr2 & 0x3FF;
    sprite.priority = (attr2 >> 10) & 3;
    sprite.paletteBank = attr2 >> 12;
    if (sprite.affine) {
        // Matrix n is spread over the fourth halves of sprites 4n to 4n + 3.
        const unsigned group = ((attr1 >> 9) & 0x1F) * 32;
        const auto parameter = [&](unsigned k) {
            return static_cast<std::int32_t>(static_cast<std::int16_t>(memory.objectHalf(group + 8 * k + 6)));
        };
        sprite.matrix = {parameter(0), parameter(1), parameter(2), parameter(3), 0, 0};
    } else {
        sprite.flipX = (attr1 >> 12) & 1;
        sprite.flipY = (attr1 >> 13) & 1;
    }
    return true;
}

// The texel of the sprite's own picture that box point (bx, by) shows; false outside it.
bool texelAt(const Sprite& sprite, unsigned bx, unsigned by, unsigned& u, unsigned& v)
{
    if (!sprite.affine) {
        u = sprite.flipX ? sprite.size.width - 1 - bx : bx;
        v = sprite.flipY ? sprite.size.height - 1 - by : by;
        return true;
    }
    const int cx = static_cast<int>(bx) - static_cast<int>(sprite.box.width / 2);
    const int cy = static_cast<int>(by) - static_cast<int>(sprite.box.height / 2);
    const auto& m = sprite.matrix;
    const std::int32_t tu = ((m.pa * cx + m.pb * cy) >> 8) + static_cast<std::int32_t>(sprite.size.width / 2);
    const std::int32_t tv = ((m.pc * cx + m.pd * cy) >> 8) + static_cast<std::int32_t>(sprite.size.height / 2);
    if (tu < 0 || tv < 0 || tu >= static_cast<std::int32_t>(sprite.size.width) ||
        tv >= static_cast<std::int32_t>(sprite.size.height)) {
        return false;
    }
    u = static_cast<unsigned>(tu);
    v = static_cast<unsigned>(tv);
    return true;
}

// Colour index of texel (u, v), 0 meaning transparent, or `missingTexel` when its tile lies
// below `tileLimit`, the first usable one.
unsigned colourIndexAt(const Sprite& sprite, unsigned u, unsigned v, bool mapping1D, unsigned tileLimit,
                       const VideoMemory& memory)
{
    const unsigned step = sprite.colours256 ? 2 : 1;  // tiles are counted in 32-byte units
    // In the two-dimensional layout a row of the sprite sits 32 tiles below the one before.
    const unsigned rowStride = mapping1D ? (sprite.size.width / 8) * step : 32;
    const unsigned first = sprite.colours256 && !mapping1D ? sprite.tile & ~1u : sprite.tile;
    const unsigned tile = (first + (v / 8) * rowStride + (u / 8) * step) & 0x3FF;
    if (tile < tileLimit) {
        return missingTexel;
    }
    const std::uint32_t base = VideoMemory::objectTileBase + tile * 32;
    if (sprite.colours256) {
        return memory.videoByte(base + (v % 8) * 8 + u % 8);
    }
    const std::uint8_t pair = memory.videoByte(base + (v % 8) * 4 + (u % 8) / 2);
    return (u & 1) ? pair >> 4 : pair & 0xF;
}

// The sprite unit's time for one line, in cycles, and what it spends: every sprite entry it
// looks at, each pixel of a sprite drawn on the line and, for an affine sprite, its set-up.
// Once a line's time runs out, the rest of the pixels and sprites on it are not drawn.
constexpr int lineCycles = 1226;
constexpr int lineCyclesHblankFree = 954;
constexpr int cyclesPerEntry = 2;
constexpr int affineSetupCycles = 8;
constexpr int affineCyclesPerPixel = 2;

// Draws line `line` of the sprite, spending from `cycles` as it goes.
void drawSpriteLine(const Sprite& sprite, unsigned line, const DisplayRegisters& regs, const VideoMemory& memory,
                    int& cycles, ObjectPixels& out)
{
    const unsigned by = (line - sprite.y) & 0xFF;
    if (by >= sprite.box.height) {
        return;
    }
    // A sprite that starts past the right edge but runs over 511 shows from column 0; the
    // part left of the screen costs nothing.
    const unsigned hidden = sprite.x + sprite.box.width > 512 ? 512 - sprite.x : 0;
    if (sprite.x >= screenWidth && hidden == 0) {
        return;
    }
    if (sprite.mode == SpriteMode::objectWindow) {
        // Its area costs its visible width, but the sprite's time is not checked for it.
        const unsigned visible = std::min(sprite.box.width - hidden, screenWidth - (sprite.x + hidden) % 512);
        cycles -= sprite.affine ? affineSetupCycles + affineCyclesPerPixel * static_cast<int>(visible)
                                : static_cast<int>(visible) - cyclesPerEntry;
    } else if (sprite.affine) {
        if (cycles <= 0) {
            return;
        }
        cycles -= affineSetupCycles;
    } else {
        cycles += cyclesPerEntry;  // a plain sprite's entry costs nothing beyond its pixels
    }
    const unsigned tileLimit = regs.mode >= 3 ? firstBitmapModeTile : 0;
    const MosaicSize mosaic = sprite.mosaic ? regs.objectMosaic : MosaicSize{};
    const int pixelCycles = sprite.affine ? affineCyclesPerPixel : 1;
    for (unsigned bx = 0; bx < sprite.box.width; ++bx) {
        if (sprite.mode != SpriteMode::objectWindow && bx >= hidden) {
            cycles -= pixelCycles;
        }
        if (cycles < 0 && sprite.mode != SpriteMode::objectWindow) {
            continue;
        }
        const unsigned x = (sprite.x + bx) & 0x1FF;
        if (x >= screenWidth) {
            continue;
        }
        unsigned u = 0, v = 0;
        if (!texelAt(sprite, mosaicSnap(bx, mosaic.width), mosaicSnap(by, mosaic.height), u, v)) {
            continue;
        }
        const unsigned index = colourIndexAt(sprite, u, v, regs.objects1D, tileLimit, memory);
        if (index == missingTexel) {
            continue;
        }
        const std::size_t at = std::size_t{line} * screenWidth + x;
        if (index == 0) {
            // The emulator lets a see-through texel raise the priority of the pixel an
            // earlier sprite left there, so that pixel can come in front of a background.
            if (sprite.mode != SpriteMode::objectWindow && out.colour[at] != transparent &&
                sprite.priority < out.priority[at]) {
                out.priority[at] = static_cast<std::uint8_t>(sprite.priority);
            }
            continue;
        }
        if (sprite.mode == SpriteMode::objectWindow) {
            out.inObjectWindow[at] = true;
            continue;
        }
        if (out.priority[at] <= sprite.priority) {
            continue;  // an earlier sprite of the same or a lower priority number is in front
        }
        out.colour[at] = memory.colour(256 + (sprite.colours256 ? index : sprite.paletteBank * 16 + index));
        out.priority[at] = static_cast<std::uint8_t>(sprite.priority);
        out.semiTransparent[at] = sprite.mode == SpriteMode::semiTransparent;
    }
}

}  // namespace

void renderSprites(const DisplayRegisters& regs, const VideoMemory& memory, ObjectPixels& out)
{
    out.clear();
    std::array<Sprite, spriteCount> sprites{};
    std::array<bool, spriteCount> shown{};
    for (unsigned index = 0; index < spriteCount; ++index) {
        shown[index] = decodeSprite(memory, index, sprites[index]);
        // Object-window sprites take the sprite unit's time only while that window is on.
        if (shown[index] && sprites[index].mode == SpriteMode::objectWindow && !regs.objectWindow) {
            shown[index] = false;
        }
    }
    for (unsigned line = 0; line < screenHeight; ++line) {
        int cycles = regs.hblankFree ? lineCyclesHblankFree : lineCycles;
        for (unsigned index = 0; index < spriteCount; ++index) {
            cycles -= cyclesPerEntry;
            if (cycles <= 0) {
                break;
            }
            if (shown[index]) {
                drawSpriteLine(sprites[index], line, regs, memory, cycles, out);
            }
        }
    }
}

}  // namespace vantrixer::picture
