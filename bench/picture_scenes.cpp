/*
 * Paints test pictures straight into the memory of a Game Boy Advance state: colours, tiles, maps,
 * sprites and display registers. Each scene function starts from a fresh state, fills the memory
 * areas through the shared helpers and sets ioRegs last. Tile numbers, palette banks and map
 * blocks are agreed between the helpers and the scenes, so a change in paint or drawTiles changes
 * several pictures. busyTiledScene builds on the finished tiledScene instead of starting anew.
 */
#include "picture_scenes.h"

#include <cmath>
#include <cstdint>

namespace vantrixer::bench {
namespace {

// Packs 5 bits per channel with red lowest: bgr(4, 6, 12) is 4 + 6 * 32 + 12 * 1024 = 12484.
// Larger values wrap, so 32 becomes 0.
constexpr std::uint16_t bgr(unsigned r, unsigned g, unsigned b)
{
    return static_cast<std::uint16_t>((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}

// Stores low byte first, as the console does. `at` is a byte offset, not a halfword index.
void half(MemoryArea& area, std::size_t at, std::uint16_t value)
{
    area.bytes()[at] = static_cast<std::uint8_t>(value);
    area.bytes()[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Sets one pixel of a 4-bit tile: 32 bytes a tile, 4 a row, two pixels a byte with the left one in
// the low half. Tile 9, x 3, y 2 is the high half of byte 288 + 8 + 1 = 297. The index must stay
// below 16, or it spills into the neighbour.
void texel4(MachineState& state, std::uint32_t base, unsigned tile, unsigned x, unsigned y, unsigned index)
{
    std::uint8_t& pair = state.videoRam.bytes()[base + tile * 32 + y * 4 + x / 2];
    pair = static_cast<std::uint8_t>((x & 1) ? (pair & 0x0F) | (index << 4) : (pair & 0xF0) | index);
}

// Palette: sky blues 1-8, greens 9-15 in bank 0; bank 1 stone greys; sprite bank 0 a ball.
void paint(MachineState& state)
{
    half(state.paletteRam, 0, bgr(4, 6, 12));
    for (unsigned i = 0; i < 8; ++i) {
        half(state.paletteRam, 2 * (1 + i), bgr(8 + i, 14 + i, 31));
    }
    for (unsigned i = 0; i < 7; ++i) {
        half(state.paletteRam, 2 * (9 + i), bgr(4 + i, 14 + 2 * i, 4 + i));
    }
    for (unsigned i = 1; i < 16; ++i) {
        half(state.paletteRam, 2 * (16 + i), bgr(10 + i, 10 + i, 12 + i));
    }
    for (unsigned i = 1; i < 16; ++i) {
        // Sprite colours begin at byte 512. Bank 0 runs from orange to yellow, bank 1 holds blues,
        // and placeSprites alternates between them.
        half(state.paletteRam, 512 + 2 * i, bgr(31, 8 + i, 2 * i));
        half(state.paletteRam, 512 + 2 * (16 + i), bgr(2 * i, 8 + i, 31));
    }
}

// Tiles at character base 0: 1-8 solid sky shades, 9 a grass tile, 10 a brick, 11 a cloud.
void drawTiles(MachineState& state)
{
    for (unsigned tile = 1; tile <= 8; ++tile) {
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                texel4(state, 0, tile, x, y, tile);
            }
        }
    }
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            // The remainder is 0 to 6, so the index stays within the greens 9 to 15.
            texel4(state, 0, 9, x, y, 9 + (x * 3 + y * 5) % 7);
            // Mortar (3) fills each fourth row and one column in eight; the lower half's joint is
            // moved by 4 pixels, as in a brick wall.
            texel4(state, 0, 10, x, y, (y % 4 == 3 || (x + (y / 4) * 4) % 8 == 0) ? 3 : 8 + y % 4);
            const int dx = static_cast<int>(x) - 4, dy = static_cast<int>(y) - 4;
            // Index 0 is transparent, so only the round middle of the cloud tile covers what lies
            // behind.
            texel4(state, 0, 11, x, y, dx * dx + dy * dy < 14 ? 1 : 0);
        }
    }
    // Sprite tiles 0-3: a 16 x 16 ball, laid out for the one-dimensional mapping.
    for (unsigned y = 0; y < 16; ++y) {
        for (unsigned x = 0; x < 16; ++x) {
            const double dx = x - 7.5, dy = y - 7.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r < 7.8) {
                // Brightest near the middle and towards the upper left. The 1 + ... % 15 keeps the
                // shade in 1 to 15, because 0 would punch a hole in the ball.
                const unsigned shade = 1 + static_cast<unsigned>(std::max(0.0, 14 - r * 1.2 - (dx + dy) * 0.4)) % 15;
                // Each 8 x 8 quarter is its own tile: pixel (9, 2) goes to tile 1 at (1, 2).
                texel4(state, 0x10000, (y / 8) * 2 + x / 8, x % 8, y % 8, shade);
            }
        }
    }
}

// A map block is 2 KiB with 32 entries of 2 bytes a row, so block 28 starts at 0xE000. The entry
// holds the tile number in its low bits and the palette bank from bit 12.
void map(MachineState& state, unsigned screenBase, unsigned x, unsigned y, std::uint16_t entry)
{
    half(state.videoRam, screenBase * 0x800 + (y * 32 + x) * 2, entry);
}

void placeSprites(MachineState& state, unsigned count, bool someRotated)
{
    for (unsigned n = 0; n < 128; ++n) {
        // 0x200 switches a sprite off. Entries from `count` on keep it, so a smaller count also
        // hides sprites placed earlier.
        std::uint16_t attr0 = 0x200, attr1 = 0, attr2 = 0;
        if (n < count) {
            const unsigned x = (n * 37 + 11) % 232, y = (n * 53 + 7) % 150;
            const bool rotated = someRotated && n % 5 == 0;
            // 0x300 means rotated with a doubled drawing area, so that the enlarged ball is not
            // clipped at its 16 x 16 box.
            attr0 = static_cast<std::uint16_t>(y | (rotated ? 0x300 : 0));
            // Bits 12 and 13 flip a plain sprite but belong to the matrix number of a rotated one;
            // they stay 0 there to select matrix 0.
            attr1 = static_cast<std::uint16_t>(x | (1 << 14) | (rotated ? 0 : (n % 4) << 12));
            attr2 = static_cast<std::uint16_t>((n % 3) << 10 | (n % 2) << 12);
        }
        half(state.objectRam, n * 8, attr0);
        half(state.objectRam, n * 8 + 2, attr1);
        half(state.objectRam, n * 8 + 4, attr2);
    }
    // Matrix 0: turned by 30 degrees, shown at 1.5 times the size.
    const double angle = 0.5236, scale = 1 / 1.5;
    // The matrix leads from screen to sprite, hence the inverse scale. In 1/256 units pa is 147
    // and pb -85.
    const std::int16_t pa = static_cast<std::int16_t>(std::cos(angle) * 256 * scale);
    const std::int16_t pb = static_cast<std::int16_t>(-std::sin(angle) * 256 * scale);
    const std::int16_t values[] = {pa, pb, static_cast<std::int16_t>(-pb), pa};
    for (unsigned k = 0; k < 4; ++k) {
        // A matrix lies in the unused fourth halfwords of four sprite entries, here bytes 6, 14,
        // 22 and 30.
        half(state.objectRam, k * 8 + 6, static_cast<std::uint16_t>(values[k]));
    }
}

}  // namespace

std::unique_ptr<MachineState> tiledScene()
{
    auto state = makeMachineState();
    paint(*state);
    drawTiles(*state);
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            // Three rows a shade: rows 0 to 2 use tile 1, and from row 21 on it stays at tile 8.
            map(*state, 28, x, y, static_cast<std::uint16_t>(1 + std::min(7u, y / 3)));  // BG3: sky
            // The offset is 0, 1 or 2, so the ground starts at row 14, 15 or 16 and gets an uneven
            // edge.
            if (y >= 14 + (x * 7 % 5) / 2) {
                map(*state, 29, x, y, y == 14 || (x + y) % 9 ? 9 : 10);  // BG2: ground
            }
            if (y >= 9 && y < 13 && x % 8 < 5) {
                map(*state, 30, x, y, static_cast<std::uint16_t>(10 | 1 << 12));  // BG1: walls
            }
            if (y < 6 && (x * 5 + y * 3) % 7 < 3) {
                map(*state, 31, x, y, 11);  // BG0: clouds
            }
        }
    }
    placeSprites(*state, 40, true);
    auto& io = state->ioRegs;
    io[0] = 0x0000 | 0x1F00 | 0x40 | 0x2000;  // mode 0, every layer, 1D sprites, window 0
    // Background control: priority in the low bits, map block from bit 8. BG0 gets priority 0 and
    // block 31, down to BG3 with 3 and 28, matching the map calls above.
    io[3] = 0 | 31 << 8;
    io[4] = 1 | 30 << 8;
    io[5] = 2 | 29 << 8;
    io[6] = 3 | 28 << 8;
    io[7] = 12;   // clouds drift
    io[9] = 100;  // walls scrolled
    // Left edge in the high byte, right edge in the low one: columns 150 to 229, and below, rows
    // 90 to 149.
    io[31] = 150 << 8 | 230;  // window 0: a panel on the right without sprites
    io[33] = 90 << 8 | 150;
    io[35] = 0x2F;
    io[36] = 0x3F;
    io[38] = 0x01 | 1 << 6 | 0x0C << 8;  // clouds blended over the sky and the ground
    // Weights in sixteenths: 10/16 of the cloud plus 8/16 of what lies behind.
    io[39] = 10 | 8 << 8;
    return state;
}

std::unique_ptr<MachineState> busyTiledScene()
{
    auto state = tiledScene();
    // Rewrites all the sprite entries, so the changes to single sprites must come after it.
    placeSprites(*state, 128, true);
    // Every fourth sprite semi-transparent; sprite 127 the object window.
    for (unsigned n = 1; n < 128; n += 4) {
        state->objectRam.bytes()[n * 8 + 1] |= 1 << 2;  // bit 10 of attribute 0
    }
    half(state->objectRam, 127 * 8, 40 | 2 << 10 | 3 << 14);
    half(state->objectRam, 127 * 8 + 2, 60 | 3 << 14);
    auto& io = state->ioRegs;
    io[0] |= 0x4000 | 0x8000;  // window 1 and the object window beside window 0
    io[32] = 10 << 8 | 120;     // window 1: the upper left, all but the clouds
    io[34] = 5 << 8 | 70;
    io[35] |= 0x3E << 8;
    io[36] |= 0x1D << 8;        // the object window: no BG1, no effects
    return state;
}

std::unique_ptr<MachineState> affineScene()
{
    auto state = makeMachineState();
    paint(*state);
    // 256-colour tiles for the rotated background at character base 1: a checkerboard.
    for (unsigned tile = 0; tile < 2; ++tile) {
        for (unsigned i = 0; i < 64; ++i) {
            // One byte a pixel here: tile 1 is plain green 12, tile 0 has rows of the blues 4, 5
            // and 6.
            state->videoRam.bytes()[0x4000 + tile * 64 + i] = static_cast<std::uint8_t>(tile ? 12 : 4 + (i / 8) % 3);
        }
    }
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x) {
            // Rotated backgrounds have one byte per map entry, so map() does not fit. The squares
            // are 2 x 2 tiles.
            state->videoRam.bytes()[24 * 0x800 + y * 32 + x] = static_cast<std::uint8_t>((x / 2 + y / 2) % 2);
        }
    }
    drawTiles(*state);
    for (unsigned x = 0; x < 32; ++x) {
        map(*state, 31, x, 17, 10);
        map(*state, 31, x, 18, 10);
        map(*state, 31, x, 19, 10);
    }
    placeSprites(*state, 12, true);
    auto& io = state->ioRegs;
    io[0] = 1 | 0x0100 | 0x0400 | 0x1000 | 0x40;
    io[3] = 0 | 31 << 8;
    io[5] = 3 | 1 << 2 | 24 << 8 | 1 << 13 | 1 << 14;  // 256 x 256, wrapping
    const double angle = 0.35, scale = 0.8;
    io[15] = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::cos(angle) * 256 * scale));
    // Through a signed type first, since converting a negative double straight to unsigned is
    // undefined.
    io[16] = static_cast<std::uint16_t>(static_cast<std::int16_t>(-std::sin(angle) * 256 * scale));
    io[17] = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::sin(angle) * 256 * scale));
    io[18] = io[15];
    io[19] = 0x3000;
    return state;
}

std::unique_ptr<MachineState> bitmapScene()
{
    auto state = makeMachineState();
    for (unsigned y = 0; y < 160; ++y) {
        for (unsigned x = 0; x < 240; ++x) {
            const double dx = x - 120.0, dy = y - 80.0;
            // Rings 6 pixels wide: distance 13 gives 13 / 6 = 2, an even ring with blue 8.
            const unsigned ring = static_cast<unsigned>(std::sqrt(dx * dx + dy * dy) / 6) % 2;
            half(state->videoRam, (y * 240 + x) * 2,
                 bgr(x * 31 / 239, y * 31 / 159, ring ? 24 : 8));
        }
    }
    placeSprites(*state, 0, false);
    auto& io = state->ioRegs;
    io[0] = 3 | 0x0400 | 0x2000;
    // 0x100 is 1.0 in 1/256 units; with the 1.0 in io[18] the picture is shown unscaled.
    io[15] = 0x100;
    io[18] = 0x100;
    io[31] = 40 << 8 | 200;  // window 0 in the middle; darker outside
    io[33] = 30 << 8 | 130;
    io[35] = 0x04;
    io[36] = 0x24;
    io[38] = 0x04 | 3 << 6;
    // Darkens by 9/16 outside the window, where io[36] allows effects: a channel of 31 drops to
    // about 14.
    io[40] = 9;
    return state;
}

}  // namespace vantrixer::bench
