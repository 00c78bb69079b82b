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

void renderTextBackground(const DisplayRegisters& regs, unsigned bg, const VideoMemory& memory, unsigned y,
                          BackgroundLine& out)
{
    const BackgroundControl& control = regs.background[bg];
    const MapSize size = textMapSizes[control.sizeIndex];
    const MosaicSize mosaic = control.mosaic ? regs.backgroundMosaic : MosaicSize{};
    // Map sizes are powers of two. Tiles from character base 2 or 3 that lie past 64 KiB,
    // and maps at the last screen blocks, read the sprites' area, as the emulator does.
    const unsigned maskX = size.width - 1, maskY = size.height - 1;
    const unsigned mapY = (mosaicSnap(y, mosaic.height) + regs.scrollY[bg]) & maskY;
    // The map entry is read again only where the pixel moves to another one.
    std::uint32_t entryAddress = ~std::uint32_t{0};
    std::uint32_t tileRow = 0;  // the address of the tile's row that this line shows
    unsigned bank = 0;
    bool flipX = false;
    for (unsigned x = 0; x < screenWidth; ++x) {
        const unsigned mapX = (mosaicSnap(x, mosaic.width) + regs.scrollX[bg]) & maskX;
        const std::uint32_t address = control.screenBase + screenBlockOf(mapX, mapY, size) * screenBlockBytes +
                                      (((mapY % 256) / 8) * 32 + (mapX % 256) / 8) * 2;
        if (address != entryAddress) {
            entryAddress = address;
            const std::uint16_t entry = memory.videoHalf(address);
            const unsigned tile = entry & 0x3FF;
            const unsigned row = (entry & 0x800) ? 7 - mapY % 8 : mapY % 8;
            tileRow = control.charBase + (control.colours256 ? tile * 64 + row * 8 : tile * 32 + row * 4);
            flipX = entry & 0x400;
            bank = entry >> 12;
        }
        const unsigned column = flipX ? 7 - mapX % 8 : mapX % 8;
        std::uint16_t& pixel = out[x];
        if (control.colours256) {
            const unsigned index = memory.videoByte(tileRow + column);
            pixel = index == 0 ? transparent : memory.colour(index);
        } else {
            const std::uint8_t pair = memory.videoByte(tileRow + column / 2);
            const unsigned index = (column & 1) ? pair >> 4 : pair & 0xF;
            pixel = index == 0 ? transparent : memory.colour(bank * 16 + index);
        }
    }
}

}  // namespace vantrixer::picture
