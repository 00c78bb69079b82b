#include "picture/backgrounds.h"

namespace vantrixer::picture {
namespace {

struct MapSize {
    unsigned width, height;  // pixels
};
// By the size bits of the background's control register.
constexpr std::array<MapSize, 4> textMapSizes{{{256, 256}, {512, 256}, {256, 512}, {512, 512}}};

constexpr unsigned screenBlockBytes = 0x800;

// The 2 KiB screen block that holds map pixel (x, y): blocks run left to right, then down.
unsigned screenBlockOf(unsigned x, unsigned y, const MapSize& size)
{
    const unsigned across = size.width / 256;
    return (y / 256) * across + x / 256;
}

}  // namespace

void renderTextBackground(const DisplayRegisters& regs, unsigned bg, const VideoMemory& memory,
                          BackgroundPixels& out)
{
    const BackgroundControl& control = regs.background[bg];
    const MapSize size = textMapSizes[control.sizeIndex];
    const MosaicSize mosaic = control.mosaic ? regs.backgroundMosaic : MosaicSize{};
    for (unsigned y = 0; y < screenHeight; ++y) {
        const unsigned mapY = (mosaicSnap(y, mosaic.height) + regs.scrollY[bg]) % size.height;
        for (unsigned x = 0; x < screenWidth; ++x) {
            const unsigned mapX = (mosaicSnap(x, mosaic.width) + regs.scrollX[bg]) % size.width;
            const std::uint32_t entryAddress = control.screenBase + screenBlockOf(mapX, mapY, size) * screenBlockBytes +
                                               (((mapY % 256) / 8) * 32 + (mapX % 256) / 8) * 2;
            const std::uint16_t entry = memory.videoHalf(entryAddress);
            const unsigned tile = entry & 0x3FF;
            const unsigned column = (entry & 0x400) ? 7 - mapX % 8 : mapX % 8;
            const unsigned row = (entry & 0x800) ? 7 - mapY % 8 : mapY % 8;
            std::uint16_t& pixel = out[std::size_t{y} * screenWidth + x];
            if (control.colours256) {
                const unsigned index = memory.videoByte(control.charBase + tile * 64 + row * 8 + column);
                pixel = index == 0 ? transparent : memory.colour(index);
            } else {
                const std::uint8_t pair = memory.videoByte(control.charBase + tile * 32 + row * 4 + column / 2);
                const unsigned index = (column & 1) ? pair >> 4 : pair & 0xF;
                pixel = index == 0 ? transparent : memory.colour((entry >> 12) * 16 + index);
            }
        }
    }
}

}  // namespace vantrixer::picture
