/*
 * Draws one line of a rotation/scaling background by mapping each screen column to a point in the
 * map, then reading the tile number there and the tile's pixel.
 */
#include "picture/backgrounds.h"

namespace vantrixer::picture {
namespace {

// Side of the square map, in pixels, by the size bits of the control register.
constexpr std::array<unsigned, 4> affineMapSides{128, 256, 512, 1024};

}  // namespace

void renderAffineBackground(const DisplayRegisters& regs, unsigned bg, const VideoMemory& memory, unsigned y,
                            BackgroundLine& out)
{
    const BackgroundControl& control = regs.background[bg];
    // Only BG2 and BG3 have a matrix, at indices 0 and 1.
    const AffineParameters& affine = regs.affine[bg - 2];
    const std::int64_t side = affineMapSides[control.sizeIndex];
    const MosaicSize mosaic = control.mosaic ? regs.backgroundMosaic : MosaicSize{};
    const unsigned snappedY = mosaicSnap(y, mosaic.height);
    MosaicColumns columns(mosaic.width);
    for (unsigned x = 0; x < screenWidth; ++x) {
        PlanePoint point = planePoint(affine, columns.next(), snappedY);
        std::uint16_t& pixel = out[x];
        if (control.wraparound) {
            // The sides are powers of two, so the mask also wraps negative values: with side 256,
            // -1 becomes 255.
            point.x &= side - 1;
            point.y &= side - 1;
        } else if (point.x < 0 || point.y < 0 || point.x >= side || point.y >= side) {
            pixel = transparent;
            continue;
        }
        const auto mapX = static_cast<std::uint32_t>(point.x);
        const auto mapY = static_cast<std::uint32_t>(point.y);
        // One byte per 8 x 8 tile: on a 128-pixel map, point (20, 9) reads entry 1 * 16 + 2 = 18.
        const unsigned tile =
            memory.videoByte(control.screenBase + (mapY / 8) * static_cast<std::uint32_t>(side / 8) + mapX / 8);
        const unsigned index = memory.videoByte(control.charBase + tile * 64 + (mapY % 8) * 8 + mapX % 8);
        pixel = index == 0 ? transparent : memory.colour(index);
    }
}

}  // namespace vantrixer::picture
