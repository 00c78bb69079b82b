#include "picture/sprites.h"

#include <algorithm>
#include <array>

namespace vantrixer::picture {
namespace {

constexpr unsigned firstBitmapModeTile = 512;  // tiles below it hold the bitmap in modes 3 to 5

// The row of the sprite's box that `line` shows, or -1. A box running past line 255 is
// counted from above the screen, so one that also starts below line 128 (only a double-size
// 64-line sprite can) shows its wrapped part alone: the emulator's rule.
int boxRowOn(const Sprite& sprite, unsigned line)
{
    const int height = static_cast<int>(sprite.box.height);
    const int top = sprite.y + height > 256 ? sprite.y - 256 : sprite.y;
    const int row = static_cast<int>(line) - top;
    return row >= 0 && row < height ? row : -1;
}

// Columns of the box at the start that lie left of the screen, past column 511, and cost
// no time; a box that neither starts on the screen nor wraps onto it is not drawn at all.
struct Columns {
    bool drawn;
    int free;
};
Columns columnsOf(const Sprite& sprite)
{
    const int free = sprite.x + static_cast<int>(sprite.box.width) > 512 ? 512 - sprite.x : 0;
    return {sprite.x < static_cast<int>(screenWidth) || free > 0, free};
}

// Colour index of texel (u, v). Addresses wrap within the sprites' 32 KiB, so in the bitmap
// modes a sprite running past tile 1023 shows bitmap memory from tile 0 on (the emulator's).
unsigned colourIndexAt(const Sprite& sprite, unsigned u, unsigned v, bool mapping1D, const VideoMemory& memory)
{
    constexpr std::uint32_t areaMask = 0x7FFF;
    if (sprite.colours256) {
        const unsigned rowStride = mapping1D ? sprite.size.width / 4 : 32;
        const unsigned first = mapping1D ? sprite.tile : sprite.tile & ~1u;
        const std::uint32_t offset = ((first + (v / 8) * rowStride) << 5) + (v % 8) * 8 + (u / 8) * 64 + u % 8;
        return memory.videoByte(VideoMemory::objectTileBase + (offset & areaMask));
    }
    const unsigned rowStride = mapping1D ? sprite.size.width / 8 : 32;
    const std::uint32_t offset = ((sprite.tile + (v / 8) * rowStride) << 5) + (v % 8) * 4 + (u / 8) * 32 + (u % 8) / 2;
    const std::uint8_t pair = memory.videoByte(VideoMemory::objectTileBase + (offset & areaMask));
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

// Which pixel of the box a plain sprite's loop counts as its n-th, for the time it costs:
// a flipped 16-colour sprite is walked from its right end in the emulator, so its free
// columns are the last ones walked instead of the first.
int countedColumn(const Sprite& sprite, int n)
{
    return sprite.flipX && !sprite.colours256 ? static_cast<int>(sprite.size.width) - 1 - n : n;
}

struct Matrix {
    std::int32_t u, v;    // the texel of the box's left end, in 256ths, on this row
    std::int32_t du, dv;  // the step from one column to the next
};
Matrix matrixRow(const Sprite& sprite, int row)
{
    const auto& m = sprite.matrix;
    const int halfWidth = static_cast<int>(sprite.box.width / 2);
    const int halfHeight = static_cast<int>(sprite.box.height / 2);
    return {static_cast<std::int32_t>(sprite.size.width << 7) - halfWidth * m.pa + (row - halfHeight) * m.pb,
            static_cast<std::int32_t>(sprite.size.height << 7) - halfWidth * m.pc + (row - halfHeight) * m.pd, m.pa,
            m.pc};
}

// One line of the sprites as the emulator's sprite unit draws it, with its time and its
// mosaic counter, which all the sprites of a line share.
class LineDrawer {
public:
    LineDrawer(const DisplayRegisters& regs, const VideoMemory& memory, unsigned line, ObjectLine& out)
        : regs_(regs), memory_(memory), line_(line), out_(out),
          bitmapMode_(regs.mode >= 3), mosaicWidth_(regs.objectMosaic.width), mosaicHeight_(regs.objectMosaic.height)
    {
    }

    void drawAll(const SpriteEntries& sprites)
    {
        int cycles = regs_.hblankFree ? lineCyclesHblankFree : lineCycles;
        for (unsigned index = 0; index < spriteCount; ++index) {
            cyclesAtEntry_[index] = cycles;
            cycles -= cyclesPerEntry;
            if (cycles <= 0) {
                // The rest find no time left, also for the object window.
                std::fill(cyclesAtEntry_.begin() + index + 1, cyclesAtEntry_.end(), 0);
                break;
            }
            const Sprite& sprite = sprites[index];
            if (sprite.mode == SpriteMode::objectWindow) {
                if (regs_.objectWindow) {
                    cycles -= objectWindowCost(sprite);
                }
                continue;
            }
            if (sprite.disabled) {
                continue;
            }
            if (sprite.affine) {
                drawAffine(sprite, cycles);
            } else {
                drawPlain(sprite, cycles);
            }
        }
    }

    // The object window's sprites, each with the time that was left when the sprite unit
    // came to its entry; it stops where that runs out inside it.
    void markObjectWindow(const SpriteEntries& sprites)
    {
        for (unsigned index = 0; index < spriteCount; ++index) {
            const Sprite& sprite = sprites[index];
            int cycles = cyclesAtEntry_[index];
            if (cycles <= 0 || sprite.mode != SpriteMode::objectWindow || sprite.disabled) {
                continue;
            }
            const int row = boxRowOn(sprite, line_);
            const Columns columns = columnsOf(sprite);
            if (row < 0 || !columns.drawn) {
                continue;
            }
            if (sprite.affine) {
                cycles -= affineSetupCycles;
                if (hiddenInBitmapMode(sprite)) {
                    continue;
                }
                walkAffine(sprite, row, columns, cycles, [&](unsigned x, unsigned index) {
                    if (index != 0) {
                        out_.inObjectWindow[x] = true;
                    }
                });
            } else {
                cycles += cyclesPerEntry;
                if (hiddenInBitmapMode(sprite)) {
                    continue;
                }
                walkPlain(sprite, plainRow(sprite, row, false), columns, cycles, [&](unsigned x, unsigned index) {
                    if (index != 0) {
                        out_.inObjectWindow[x] = true;
                    }
                });
            }
        }
    }

private:
    // The time an object-window sprite's area takes from the line: its width on the screen.
    // The emulator charges it even for such a sprite switched off.
    int objectWindowCost(const Sprite& sprite) const
    {
        int width = static_cast<int>(sprite.box.width);
        const int height = static_cast<int>(sprite.box.height);
        const int top = sprite.y + height > 256 ? sprite.y - 256 : sprite.y;
        int left = sprite.x + width > 512 ? sprite.x - 512 : sprite.x;
        if (left < 0) {
            width += left;
            left = 0;
        } else if (left + width > static_cast<int>(screenWidth)) {
            width = static_cast<int>(screenWidth) - left;
        }
        const int line = static_cast<int>(line_);
        if (line < top || line >= top + height || left >= static_cast<int>(screenWidth)) {
            return 0;
        }
        return sprite.affine ? affineSetupCycles + affineCyclesPerPixel * width : width - cyclesPerEntry;
    }

    // In the bitmap modes a sprite whose first tile is one of the bitmap's is not drawn at
    // all, whatever tiles its other pixels use (the emulator's rule).
    bool hiddenInBitmapMode(const Sprite& sprite) const { return bitmapMode_ && sprite.tile < firstBitmapModeTile; }

    int plainRow(const Sprite& sprite, int row, bool withMosaic) const
    {
        if (sprite.flipY) {
            row = static_cast<int>(sprite.size.height) - 1 - row;
        }
        // The emulator picks the mosaic's line after flipping.
        if (withMosaic && sprite.mosaic) {
            row -= row % static_cast<int>(mosaicHeight_);
        }
        return row;
    }

    // Calls `texel(x, colour index)` for each pixel of a plain sprite's row on the screen.
    template <typename Texel>
    void walkPlain(const Sprite& sprite, int row, const Columns& columns, int& cycles, Texel texel) const
    {
        const int width = static_cast<int>(sprite.size.width);
        for (int n = 0; n < width; ++n) {
            if (countedColumn(sprite, n) >= columns.free) {
                --cycles;
            }
            if (cycles < 0) {
                return;
            }
            const unsigned x = static_cast<unsigned>(sprite.x + n) & 0x1FF;
            if (x < screenWidth) {
                const unsigned u = static_cast<unsigned>(sprite.flipX ? width - 1 - n : n);
                texel(x, colourIndexAt(sprite, u, static_cast<unsigned>(row), regs_.objects1D, memory_));
            }
        }
    }

    // Calls `texel(x, colour index)` for each pixel of an affine sprite's row that falls on
    // the screen and inside the sprite, and `outside()` for the other columns it walks.
    template <typename Texel, typename Outside>
    void walkAffine(const Sprite& sprite, int row, const Columns& columns, int& cycles, Texel texel,
                    Outside outside) const
    {
        Matrix m = matrixRow(sprite, row);
        const auto width = static_cast<std::int32_t>(sprite.size.width);
        const auto height = static_cast<std::int32_t>(sprite.size.height);
        for (int n = 0; n < static_cast<int>(sprite.box.width); ++n) {
            if (n >= columns.free) {
                cycles -= affineCyclesPerPixel;
            }
            if (cycles < 0) {
                return;
            }
            const unsigned x = static_cast<unsigned>(sprite.x + n) & 0x1FF;
            const std::int32_t u = m.u >> 8, v = m.v >> 8;
            if (u >= 0 && u < width && v >= 0 && v < height && x < screenWidth) {
                texel(x, colourIndexAt(sprite, static_cast<unsigned>(u), static_cast<unsigned>(v), regs_.objects1D,
                                       memory_));
            } else {
                outside();
            }
            m.u += m.du;
            m.v += m.dv;
        }
    }
    template <typename Texel>
    void walkAffine(const Sprite& sprite, int row, const Columns& columns, int& cycles, Texel texel) const
    {
        walkAffine(sprite, row, columns, cycles, texel, [] {});
    }

    void drawPlain(const Sprite& sprite, int& cycles)
    {
        const int row = boxRowOn(sprite, line_);
        const Columns columns = columnsOf(sprite);
        if (row < 0 || !columns.drawn) {
            return;
        }
        cycles += cyclesPerEntry;  // a plain sprite's entry costs nothing beyond its pixels
        if (hiddenInBitmapMode(sprite)) {
            return;
        }
        walkPlain(sprite, plainRow(sprite, row, true), columns, cycles, [&](unsigned x, unsigned index) {
            put(sprite, x, index);
            countMosaic(sprite);
        });
    }

    void drawAffine(const Sprite& sprite, int& cycles)
    {
        int row = boxRowOn(sprite, line_);
        const Columns columns = columnsOf(sprite);
        if (row < 0 || cycles <= 0 || !columns.drawn) {
            return;
        }
        cycles -= affineSetupCycles;
        if (hiddenInBitmapMode(sprite)) {
            return;
        }
        if (sprite.mosaic) {
            row -= row % static_cast<int>(mosaicHeight_);
        }
        // The emulator's 16-colour affine sprites only move the mosaic counter on once it has
        // left zero, but then on every column they walk, inside the sprite or not.
        const auto texel = [&](unsigned x, unsigned index) {
            put(sprite, x, index);
            if (sprite.colours256 || mosaicCount_ != 0) {
                countMosaic(sprite);
            }
        };
        const auto outside = [&] {
            if (!sprite.colours256 && mosaicCount_ != 0) {
                countMosaic(sprite);
            }
        };
        walkAffine(sprite, row, columns, cycles, texel, outside);
    }

    void countMosaic(const Sprite& sprite)
    {
        if (sprite.mosaic && ++mosaicCount_ == mosaicWidth_) {
            mosaicCount_ = 0;
        }
    }

    // Puts a texel of colour `index` into the line at x. A see-through texel of a better
    // priority raises the pixel already there to its own priority and mode, so that pixel can
    // come in front of a background and turn semi-transparent. The horizontal mosaic then
    // copies the pixel to the left, taking its colour and mode but keeping its own priority.
    void put(const Sprite& sprite, unsigned x, unsigned index)
    {
        const bool semi = sprite.mode == SpriteMode::semiTransparent;
        if (index == 0) {
            if (sprite.priority >= out_.priority[x]) {
                return;
            }
            out_.semiTransparent[x] = out_.semiTransparent[x] || semi;
        } else {
            if (out_.colour[x] != transparent && sprite.priority >= out_.priority[x]) {
                return;
            }
            out_.colour[x] = memory_.colour(256 + (sprite.colours256 ? index : sprite.paletteBank * 16 + index));
            out_.semiTransparent[x] = semi;
        }
        out_.priority[x] = static_cast<std::uint8_t>(sprite.priority);
        if (sprite.mosaic && mosaicCount_ != 0) {
            // Left of column 0 the emulator reads outside its line; taken as nothing there.
            const bool hasLeft = x > 0;
            out_.colour[x] = hasLeft ? out_.colour[x - 1] : transparent;
            out_.semiTransparent[x] = (hasLeft && out_.semiTransparent[x - 1]) || semi;
        }
    }

    const DisplayRegisters& regs_;
    const VideoMemory& memory_;
    unsigned line_;
    ObjectLine& out_;
    bool bitmapMode_;
    unsigned mosaicWidth_, mosaicHeight_;
    unsigned mosaicCount_ = 0;
    std::array<int, spriteCount> cyclesAtEntry_{};
};

}  // namespace

void renderSpriteLine(const DisplayRegisters& regs, const VideoMemory& memory, const SpriteEntries& sprites,
                      unsigned line, ObjectLine& out)
{
    out.clear();
    LineDrawer drawer(regs, memory, line, out);
    drawer.drawAll(sprites);
    // The object window is drawn by the sprite unit, so it needs the sprites switched on.
    if (regs.objectWindow && (regs.enabledLayers & layerBit(obj))) {
        drawer.markObjectWindow(sprites);
    }
}

}  // namespace vantrixer::picture
