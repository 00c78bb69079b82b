// Backgrounds of every kind, on hand-made states: each case names a pixel and the colour
// worked out by hand from the tile, map and registers it sets.
#include "scene.h"

#include <gtest/gtest.h>

namespace vantrixer::testing {
namespace {

namespace reg = picture::reg;

constexpr std::uint16_t backdrop = bgr(1, 2, 3);
constexpr std::uint16_t palette[] = {backdrop, bgr(31, 0, 0), bgr(0, 31, 0), bgr(0, 0, 31), bgr(31, 31, 0)};

constexpr std::uint16_t bg0On = 1 << 8;
constexpr std::uint16_t bg2On = 1 << 10;
constexpr std::uint32_t mapBase = 0x4000;        // screen base 8
constexpr std::uint16_t screenBase8 = 8 << 8;

void usePalette(Scene& scene, unsigned bank = 0)
{
    scene.colour(0, backdrop);
    for (unsigned i = 1; i < 5; ++i) {
        scene.colour(bank * 16 + i, palette[i]);
    }
}

struct FlipCase {
    bool colours256;
    bool flipX, flipY;
    unsigned cornerTopLeft, cornerBottomRight;  // palette entries seen at screen (0,0) and (7,7)
};

TEST(TextBackground, FlippedTilesShowTheOtherCorner)
{
    const FlipCase cases[] = {
        {false, false, false, 1, 4}, {false, true, false, 2, 3}, {false, false, true, 3, 2},
        {false, true, true, 4, 1},   {true, false, false, 1, 4}, {true, true, false, 2, 3},
        {true, false, true, 3, 2},   {true, true, true, 4, 1},
    };
    for (const FlipCase& c : cases) {
        Scene scene;
        // 4-bit tiles take their colours from bank 2 of the palette, 8-bit ones from the start.
        const unsigned bank = c.colours256 ? 0 : 2;
        usePalette(scene, bank);
        const unsigned corners[4][3] = {{0, 0, 1}, {7, 0, 2}, {0, 7, 3}, {7, 7, 4}};
        for (const auto& corner : corners) {
            if (c.colours256) {
                scene.texel8(0, 1, corner[0], corner[1], corner[2]);
            } else {
                scene.texel4(0, 1, corner[0], corner[1], corner[2]);
            }
        }
        scene.vramHalf(mapBase, static_cast<std::uint16_t>(1 | (c.flipX << 10) | (c.flipY << 11) | (bank << 12)));
        scene.reg(reg::displayControl, bg0On);
        scene.reg(reg::backgroundControl, static_cast<std::uint16_t>(screenBase8 | (c.colours256 << 7)));

        const auto frame = scene.render();
        SCOPED_TRACE(::testing::Message() << "256 colours " << c.colours256 << ", flip " << c.flipX << c.flipY);
        EXPECT_EQ(frame.at(0, 0), palette[c.cornerTopLeft]);
        EXPECT_EQ(frame.at(7, 7), palette[c.cornerBottomRight]);
        EXPECT_EQ(frame.at(1, 0), backdrop);  // texel 0 is transparent
    }
}

struct ScrollCase {
    unsigned sizeIndex;
    unsigned scrollX, scrollY;
    unsigned x, y;
    unsigned expected;  // palette entry; 0 for the backdrop
};

TEST(TextBackground, ScrollingWalksTheScreenBlocksOfEveryMapSize)
{
    // Block b's top-left entry shows solid tile b + 1 in colour b + 1; all else is empty.
    const ScrollCase cases[] = {
        {0, 0, 0, 0, 0, 1},     {0, 256, 0, 0, 0, 1},   {0, 3, 0, 0, 0, 1},   {0, 3, 0, 5, 0, 0},
        {1, 256, 0, 0, 0, 2},   {1, 0, 256, 0, 0, 1},   {1, 511, 0, 1, 0, 1}, {1, 511, 0, 0, 0, 0},
        {2, 0, 256, 0, 0, 2},   {2, 256, 0, 0, 0, 1},   {3, 256, 0, 0, 0, 2}, {3, 0, 256, 0, 0, 3},
        {3, 256, 256, 0, 0, 4}, {3, 250, 250, 6, 6, 4}, {0, 0, 5, 0, 2, 1},   {0, 0, 5, 0, 3, 0},
    };
    for (const ScrollCase& c : cases) {
        Scene scene;
        usePalette(scene);
        for (unsigned block = 0; block < 4; ++block) {
            scene.solidTile4(0, block + 1, block + 1);
            scene.vramHalf(mapBase + block * 0x800, static_cast<std::uint16_t>(block + 1));
        }
        scene.reg(reg::displayControl, bg0On);
        scene.reg(reg::backgroundControl, static_cast<std::uint16_t>(screenBase8 | (c.sizeIndex << 14)));
        scene.reg(reg::scroll, static_cast<std::uint16_t>(c.scrollX));
        scene.reg(reg::scroll + 1, static_cast<std::uint16_t>(c.scrollY));

        EXPECT_EQ(scene.render().at(c.x, c.y), palette[c.expected])
            << "size " << c.sizeIndex << ", scroll " << c.scrollX << "," << c.scrollY << ", pixel " << c.x << ","
            << c.y;
    }
}

TEST(TextBackground, MosaicRepeatsTheTopLeftPixelOfEachBlock)
{
    for (const bool mosaic : {false, true}) {
        Scene scene;
        usePalette(scene);
        scene.solidTile4(0, 1, 2);
        scene.texel4(0, 1, 0, 0, 1);
        scene.vramHalf(mapBase, 1);
        scene.reg(reg::displayControl, bg0On);
        scene.reg(reg::backgroundControl, static_cast<std::uint16_t>(screenBase8 | (mosaic << 6)));
        scene.reg(reg::mosaic, 0x33);  // 4 x 4 blocks for backgrounds

        const auto frame = scene.render();
        EXPECT_EQ(frame.at(0, 0), palette[1]);
        EXPECT_EQ(frame.at(3, 3), palette[mosaic ? 1 : 2]) << mosaic;
        EXPECT_EQ(frame.at(4, 3), palette[2]) << mosaic;
    }
}

struct AffineCase {
    std::int16_t pa, pb, pc, pd;
    std::int32_t refX, refY;
    bool wrap;
    unsigned x, y;
    unsigned expected;
};

TEST(AffineBackground, MatrixReferencePointAndWraparound)
{
    // A 128 x 128 map: tile 1 (colour 1) at map tile (1, 0), tile 2 (colour 2) at (15, 0).
    const AffineCase cases[] = {
        {0x100, 0, 0, 0x100, 0, 0, false, 8, 0, 1},         // identity
        {0x100, 0, 0, 0x100, 0, 0, false, 0, 0, 0},         // empty tile
        {0x100, 0, 0, 0x100, 8 << 8, 0, false, 0, 0, 1},    // reference point moved right
        {0x100, 0, 0, 0x100, -8 * 256, 0, true, 0, 0, 2},   // left of the map, wrapped
        {0x100, 0, 0, 0x100, -8 * 256, 0, false, 0, 0, 0},  // left of the map, not wrapped
        {0x100, 0, 0, 0x100, 0, 0, true, 136, 0, 1},        // past the right edge, wrapped
        {0x100, 0, 0, 0x100, 0, 0, false, 136, 0, 0},
        {0x200, 0, 0, 0x100, 0, 0, false, 4, 0, 1},         // shrunk by half across
        {0x200, 0, 0, 0x100, 0, 0, false, 3, 0, 0},
        {0, 0x100, 0x100, 0, 0, 0, false, 0, 8, 1},         // mirrored along the diagonal
        {0x100, 0, 0, 0x100, 0, 0x80, false, 8, 0, 1},      // half a pixel down: still line 0
        {0x100, 0, 0, 0x100, 0, -0x80, false, 8, 0, 0},     // half a pixel up: line -1
    };
    for (const AffineCase& c : cases) {
        Scene scene;
        usePalette(scene);
        scene.solidTile8(0, 1, 1);
        scene.solidTile8(0, 2, 2);
        scene.vramByte(mapBase + 1, 1);
        scene.vramByte(mapBase + 15, 2);
        scene.reg(reg::displayControl, 2 | bg2On);
        scene.reg(reg::backgroundControl + 2, static_cast<std::uint16_t>(screenBase8 | (c.wrap << 13)));
        scene.backgroundMatrix(reg::affineBg2, c.pa, c.pb, c.pc, c.pd, c.refX, c.refY);

        EXPECT_EQ(scene.render().at(c.x, c.y), palette[c.expected])
            << "matrix " << c.pa << " " << c.pb << " " << c.pc << " " << c.pd << ", reference " << c.refX << ","
            << c.refY << ", wrap " << c.wrap << ", pixel " << c.x << "," << c.y;
    }
}

struct BitmapCase {
    unsigned mode;
    bool secondFrame;
    unsigned x, y;
    std::uint16_t expected;
};

TEST(BitmapBackground, ModesThreeToFiveWithTheirFrames)
{
    constexpr std::uint16_t first = bgr(5, 6, 7), second = bgr(20, 21, 22);
    const BitmapCase cases[] = {
        {3, false, 10, 20, first},     {3, true, 10, 20, first},  // mode 3 has one frame
        {4, false, 10, 20, palette[1]}, {4, true, 10, 20, palette[2]},
        {5, false, 10, 20, first},     {5, true, 10, 20, second},
        {5, false, 170, 20, backdrop}, {5, false, 10, 130, backdrop},  // outside 160 x 128
    };
    for (const BitmapCase& c : cases) {
        Scene scene;
        usePalette(scene);
        scene.vramHalf((20 * 240 + 10) * 2, first);  // mode 3
        scene.vramByte(20 * 240 + 10, 1);            // mode 4, both frames
        scene.vramByte(0xA000 + 20 * 240 + 10, 2);
        if (c.mode == 5) {
            scene.vramHalf((20 * 160 + 10) * 2, first);
            scene.vramHalf(0xA000 + (20 * 160 + 10) * 2, second);
        }
        scene.reg(reg::displayControl, static_cast<std::uint16_t>(c.mode | (c.secondFrame << 4) | bg2On));
        scene.backgroundMatrix(reg::affineBg2, 0x100, 0, 0, 0x100, 0, 0);

        EXPECT_EQ(scene.render().at(c.x, c.y), c.expected)
            << "mode " << c.mode << ", frame " << c.secondFrame << ", pixel " << c.x << "," << c.y;
    }
}

TEST(Backgrounds, ReadsPast64KiBReachIntoTheSpritesArea)
{
    // The emulator lets a background read on past 64 KiB of video memory into the sprites'
    // area. Mode 1; each case's map entry or tile data lies past 0x10000 and nothing else
    // is there, so a background that reads zeros there shows the backdrop instead.
    Scene scene;
    usePalette(scene);
    // BG0: 16 colours from character base 3 (0xC000), map at block 16; tile 512 at (0, 0)
    // has its data at 0xC000 + 512 * 32 = 0x10000.
    scene.reg(reg::backgroundControl, 16 << 8 | 3 << 2);
    scene.vramHalf(0x8000, 512);
    scene.solidTile4(0xC000, 512, 1);
    // BG1: 256 colours from base 3, a 512 x 512 map at block 30, scrolled by (256, 256) so
    // that the screen shows its fourth block, at 0xF000 + 3 * 0x800 = 0x10800. Screen (8, 0)
    // is that block's entry 1 (tile 260, data at 0xC000 + 260 * 64 = 0x10100); screen
    // (100, 100) its entry 12 * 32 + 12 (tile 3, below 64 KiB).
    scene.reg(reg::backgroundControl + 1, 1 | 3 << 2 | 0x80 | 30 << 8 | 3 << 14);
    scene.reg(reg::scroll + 2, 256);
    scene.reg(reg::scroll + 3, 256);
    scene.vramHalf(0x10800 + 1 * 2, 260);
    scene.solidTile8(0xC000, 260, 2);
    scene.vramHalf(0x10800 + (12 * 32 + 12) * 2, 3);
    scene.solidTile8(0xC000, 3, 3);
    // BG2: a 512 x 512 affine map at block 31 (0xF800, 64 bytes a row), tiles from base 1;
    // with the reference point 200 lines down, screen (200, 150) is map tile (25, 43), at
    // 0xF800 + 43 * 64 + 25 = 0x102D9.
    scene.reg(reg::backgroundControl + 2, 2 | 1 << 2 | 31 << 8 | 2 << 14);
    scene.backgroundMatrix(reg::affineBg2, 0x100, 0, 0, 0x100, 0, 200 << 8);
    scene.vramByte(0x102D9, 4);
    scene.solidTile8(0x4000, 4, 4);
    scene.reg(reg::displayControl, 1 | bg0On | 1 << 9 | bg2On);

    struct Case {
        const char* what;
        unsigned x, y;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"16-colour tile 512 from character base 3", 0, 0, palette[1]},
        {"256-colour tile 260 from character base 3", 8, 0, palette[2]},
        {"the fourth block of a 512 x 512 map at block 30", 100, 100, palette[3]},
        {"an affine map's row past 0x10000", 200, 150, palette[4]},
        {"nothing there", 50, 50, backdrop},
    };
    const auto frame = scene.render();
    for (const Case& c : cases) {
        EXPECT_EQ(frame.at(c.x, c.y), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace vantrixer::testing
