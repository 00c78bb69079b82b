#pragma once

#include "picture/display_registers.h"
#include "picture/layer_buffers.h"
#include "picture/video_memory.h"

namespace vantrixer::picture {

// Line `y` of tiled background `bg` (0 to 3) with its scrolling, made of 32 x 32-entry
// screen blocks.
void renderTextBackground(const DisplayRegisters& regs, unsigned bg, const VideoMemory& memory, unsigned y,
                          BackgroundLine& out);

// Line `y` of rotation/scaling background `bg` (2 or 3): one byte per map entry, 256-colour
// tiles.
void renderAffineBackground(const DisplayRegisters& regs, unsigned bg, const VideoMemory& memory, unsigned y,
                            BackgroundLine& out);

// Line `y` of BG2 in modes 3, 4 and 5: a picture in video memory, seen through BG2's matrix.
void renderBitmapBackground(const DisplayRegisters& regs, const VideoMemory& memory, unsigned y,
                            BackgroundLine& out);

// The columns a line's mosaic blocks take their colour from, left to right: what mosaicSnap
// gives, without a division for every pixel.
class MosaicColumns {
public:
    explicit MosaicColumns(unsigned blockWidth) : blockWidth_(blockWidth) {}

    // The next column's block start, from column 0 on.
    unsigned next()
    {
        const unsigned snapped = blockStart_;
        if (++inBlock_ == blockWidth_) {
            inBlock_ = 0;
            blockStart_ += blockWidth_;
        }
        return snapped;
    }

private:
    unsigned blockWidth_;
    unsigned blockStart_ = 0;
    unsigned inBlock_ = 0;
};

// Where (x, y) on the screen falls in a rotation/scaling background's plane, in whole
// pixels (rounded towards minus infinity, as the hardware's shift does).
struct PlanePoint {
    std::int64_t x, y;
};
constexpr PlanePoint planePoint(const AffineParameters& affine, unsigned x, unsigned y)
{
    const std::int64_t u = std::int64_t{affine.x} + std::int64_t{affine.pa} * x + std::int64_t{affine.pb} * y;
    const std::int64_t v = std::int64_t{affine.y} + std::int64_t{affine.pc} * x + std::int64_t{affine.pd} * y;
    return {u >> 8, v >> 8};
}

}  // namespace vantrixer::picture
