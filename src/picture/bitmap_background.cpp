/*
 * Draws one line of BG2 in the bitmap modes by sending each screen column through BG2's matrix and
 * reading the picture at the resulting point.
 */
#include "picture/backgrounds.h"

namespace vantrixer::picture {
namespace {

struct BitmapLayout {
    unsigned width, height;
    bool paletted;  // one byte per pixel, a background palette index; else a 15-bit colour
    bool hasTwoFrames;
};
// By video mode, 3 to 5.
constexpr std::array<BitmapLayout, 3> bitmapLayouts{{
    {240, 160, false, false},
    {240, 160, true, true},
    {160, 128, false, true},
}};
constexpr std::uint32_t secondFrameOffset = 0xA000;

}  // namespace

void renderBitmapBackground(const DisplayRegisters& regs, const VideoMemory& memory, unsigned y,
                            BackgroundLine& out)
{
    // Valid only for modes 3 to 5; the caller must have checked the mode.
    const BitmapLayout& layout = bitmapLayouts[regs.mode - 3];
    const std::uint32_t frame = layout.hasTwoFrames && regs.frameSelect ? secondFrameOffset : 0;
    const MosaicSize mosaic = regs.background[2].mosaic ? regs.backgroundMosaic : MosaicSize{};
    const unsigned snappedY = mosaicSnap(y, mosaic.height);
    MosaicColumns columns(mosaic.width);
    for (unsigned x = 0; x < screenWidth; ++x) {
        const PlanePoint point = planePoint(regs.affine[0], columns.next(), snappedY);
        std::uint16_t& pixel = out[x];
        // Bitmaps do not wrap: points outside the picture are transparent whatever the wraparound
        // bit says.
        if (point.x < 0 || point.y < 0 || point.x >= layout.width || point.y >= layout.height) {
            pixel = transparent;
            continue;
        }
        // An index in pixels, doubled below for 15-bit colours: in mode 5, point (10, 2) is pixel
        // 330, at byte 660.
        const auto at = static_cast<std::uint32_t>(point.y * layout.width + point.x);
        if (layout.paletted) {
            const unsigned index = memory.videoByte(frame + at);
            pixel = index == 0 ? transparent : memory.colour(index);
        } else {
            // Clears bit 15, which is not part of the colour.
            pixel = memory.videoHalf(frame + 2 * at) & 0x7FFF;
        }
    }
}

}  // namespace vantrixer::picture
