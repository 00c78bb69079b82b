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

// One tile's row as a line shows it, by the map's column within the tile (the flip applied):
// read once for the up to eight pixels that show it.
using TileRow = std::array<std::uint16_t, 8>;

TileRow tileRowOf(const BackgroundControl& control, const VideoMemory& memory, std::uint32_t entryAddress,
                  unsigned mapY)
{
    const std::uint16_t entry = memory.videoHalf(entryAddress);
    const unsigned tile = entry & 0x3FF;
    const unsigned row = (entry & 0x800) ? 7 - mapY % 8 : mapY % 8;
    const bool flipX = entry & 0x400;
    TileRow pixels;
    if (control.colours256) {
        const std::uint32_t at = control.charBase + tile * 64 + row * 8;
        for (unsigned column = 0; column < 8; ++column) {
            const unsigned index = memory.videoByte(at + column);
            pixels[flipX ? 7 - column : column] = index == 0 ? transparent : memory.colour(index);
        }
    } else {
        const std::uint32_t at = control.charBase + tile * 32 + row * 4;
        const unsigned bank = entry >> 12;
        for (unsigned column = 0; column < 8; ++column) {
            const std::uint8_t pair = memory.videoByte(at + column / 2);
            const unsigned index = (column & 1) ? pair >> 4 : pair & 0xF;
            pixels[flipX ? 7 - column : column] = index == 0 ? transparent : memory.colour(bank * 16 + index);
        }
    }
    return pixels;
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
    // The map entry and its tile's row are read again only where the line moves on to another
    // tile of the map.
    unsigned shownTile = ~0u;
    TileRow tilePixels{};
    MosaicColumns columns(mosaic.width);
    for (unsigned x = 0; x < screenWidth; ++x) {
        const unsigned mapX = (columns.next() + regs.scrollX[bg]) & maskX;
        if (mapX / 8 != shownTile) {
            shownTile = mapX / 8;
            const std::uint32_t address = control.screenBase + screenBlockOf(mapX, mapY, size) * screenBlockBytes +
                                          (((mapY % 256) / 8) * 32 + (mapX % 256) / 8) * 2;
            tilePixels = tileRowOf(control, memory, address, mapY);
        }
        out[x] = tilePixels[mapX % 8];
    }
}

}  // namespace vantrixer::picture
