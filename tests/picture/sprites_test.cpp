// Sprites on hand-made states: sizes and shapes, flips, both tile layouts, the affine
// matrix with and without double size, wrapping at the screen's edges, and the order
// among sprites. Expected pixels are worked out by hand.
#include "scene.h"

#include <gtest/gtest.h>

namespace vantrixer::testing {
namespace {

namespace reg = picture::reg;

constexpr std::uint16_t backdrop = bgr(1, 2, 3);
constexpr std::uint16_t palette[] = {backdrop, bgr(31, 0, 0), bgr(0, 31, 0), bgr(0, 0, 31), bgr(31, 31, 0)};
constexpr std::uint32_t objectTiles = 0x10000;
constexpr std::uint16_t objOn = 1 << 12;
constexpr std::uint16_t mapping1D = 1 << 6;

Scene spriteScene()
{
    Scene scene;
    scene.hideAllSprites();
    scene.colour(0, backdrop);
    for (unsigned i = 1; i < 5; ++i) {
        scene.objectColour(i, palette[i]);
    }
    scene.reg(reg::displayControl, objOn);
    return scene;
}

// Tile 0 of the sprites: colours 1 to 4 in its corners, transparent elsewhere.
void cornerTile(Scene& scene)
{
    scene.texel4(objectTiles, 0, 0, 0, 1);
    scene.texel4(objectTiles, 0, 7, 0, 2);
    scene.texel4(objectTiles, 0, 0, 7, 3);
    scene.texel4(objectTiles, 0, 7, 7, 4);
}

TEST(Sprites, FlipsSwapTheCorners)
{
    struct Case {
        bool flipX, flipY;
        unsigned topLeft, bottomRight;
    };
    const Case cases[] = {{false, false, 1, 4}, {true, false, 2, 3}, {false, true, 3, 2}, {true, true, 4, 1}};
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        cornerTile(scene);
        scene.sprite(0, 24, static_cast<std::uint16_t>(16 | (c.flipX << 12) | (c.flipY << 13)), 0);
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(16, 24), palette[c.topLeft]) << c.flipX << c.flipY;
        EXPECT_EQ(frame.at(23, 31), palette[c.bottomRight]) << c.flipX << c.flipY;
        EXPECT_EQ(frame.at(17, 24), backdrop);
    }
}

TEST(Sprites, EveryShapeAndSizeCoversItsRectangle)
{
    struct Case {
        unsigned shape, size, width, height;
    };
    const Case cases[] = {
        {0, 0, 8, 8},   {0, 1, 16, 16}, {0, 2, 32, 32}, {0, 3, 64, 64}, {1, 0, 16, 8},  {1, 1, 32, 8},
        {1, 2, 32, 16}, {1, 3, 64, 32}, {2, 0, 8, 16},  {2, 1, 8, 32},  {2, 2, 16, 32}, {2, 3, 32, 64},
    };
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        for (unsigned tile = 0; tile < 1024; ++tile) {
            scene.solidTile4(objectTiles, tile, 1);
        }
        scene.sprite(0, static_cast<std::uint16_t>(30 | (c.shape << 14)), static_cast<std::uint16_t>(40 | (c.size << 14)),
                     0);
        const auto frame = scene.render();
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " size " << c.size);
        EXPECT_EQ(frame.at(40, 30), palette[1]);
        EXPECT_EQ(frame.at(40 + c.width - 1, 30 + c.height - 1), palette[1]);
        EXPECT_EQ(frame.at(40 + c.width, 30), backdrop);
        EXPECT_EQ(frame.at(40, 30 + c.height), backdrop);
        EXPECT_EQ(frame.at(39, 30), backdrop);
        EXPECT_EQ(frame.at(40, 29), backdrop);
    }
}

TEST(Sprites, TheMappingBitChoosesWhereTheSecondRowOfTilesIs)
{
    // A 16 x 16 sprite from tile 4: its second row of tiles follows the first row in the
    // one-dimensional layout, and lies 32 tiles further in the two-dimensional one.
    struct Case {
        bool colours256, oneDimensional;
        unsigned rightTile, wrongTile;  // in 32-byte units
    };
    const Case cases[] = {{false, true, 6, 36}, {false, false, 36, 6}, {true, true, 8, 36}, {true, false, 36, 8}};
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        if (c.colours256) {
            scene.solidTile8(objectTiles + c.rightTile * 32, 0, 2);
            scene.solidTile8(objectTiles + c.wrongTile * 32, 0, 3);
        } else {
            scene.solidTile4(objectTiles, c.rightTile, 2);
            scene.solidTile4(objectTiles, c.wrongTile, 3);
        }
        scene.reg(reg::displayControl, static_cast<std::uint16_t>(objOn | (c.oneDimensional ? mapping1D : 0)));
        scene.sprite(0, static_cast<std::uint16_t>(50 | (c.colours256 << 13)), 1 << 14 | 60, 4);
        EXPECT_EQ(scene.render().at(60, 58), palette[2]) << "256 colours " << c.colours256 << ", 1D " << c.oneDimensional;
    }
}

TEST(Sprites, AffineSpritesFollowTheirMatrixAndDoubleSizeWidensTheBox)
{
    // Tile 0 with its corner colours; the sprite at (40, 40). Matrix 0 scales by 256 / p.
    struct Case {
        bool doubleSize;
        std::int16_t p;
        unsigned x, y, expected;
    };
    const Case cases[] = {
        {false, 0x100, 40, 40, 1}, {false, 0x100, 47, 47, 4},  // identity: as drawn
        {true, 0x100, 44, 44, 1},  {true, 0x100, 43, 44, 0},   // centred in a 16 x 16 box
        {true, 0x100, 51, 51, 4},  {true, 0x80, 40, 40, 1},    // twice as large
        {true, 0x80, 41, 41, 1},   {true, 0x80, 55, 55, 4},  {true, 0x80, 54, 40, 2},
        {false, 0x80, 40, 40, 0},  // twice as large but cut to its 8 x 8 box: the centre only
        {false, -0x100, 41, 41, 4},  // turned by half a circle: about the centre, one pixel on
    };
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        cornerTile(scene);
        scene.spriteMatrix(0, c.p, 0, 0, c.p);
        scene.sprite(0, static_cast<std::uint16_t>(40 | 0x100 | (c.doubleSize << 9)), 40, 0);
        EXPECT_EQ(scene.render().at(c.x, c.y), palette[c.expected])
            << "double " << c.doubleSize << ", p " << c.p << ", pixel " << c.x << "," << c.y;
    }
}

TEST(Sprites, WrapAtTheEdgesAndTakeTheirOrderFromPriorityThenIndex)
{
    {
        Scene scene = spriteScene();
        scene.solidTile4(objectTiles, 0, 1);
        scene.sprite(0, 252, 508, 0);  // 4 lines above and 4 columns left of the screen
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(3, 3), palette[1]);
        EXPECT_EQ(frame.at(4, 3), backdrop);
        EXPECT_EQ(frame.at(3, 4), backdrop);
    }
    struct Case {
        unsigned priority0, priority1, expected;
    };
    // Sprite 0 in colour 1, sprite 1 in colour 2, on top of each other.
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {0, 3, 1}};
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        scene.solidTile4(objectTiles, 0, 1);
        scene.solidTile4(objectTiles, 1, 2);
        scene.sprite(0, 10, 10, static_cast<std::uint16_t>(c.priority0 << 10));
        scene.sprite(1, 10, 10, static_cast<std::uint16_t>(1 | (c.priority1 << 10)));
        EXPECT_EQ(scene.render().at(12, 12), palette[c.expected]) << c.priority0 << " " << c.priority1;
    }
    {
        // In the bitmap modes the first 512 tiles hold the bitmap, not sprites.
        Scene scene = spriteScene();
        scene.solidTile4(objectTiles, 0, 1);
        scene.solidTile4(objectTiles, 512, 2);
        scene.reg(reg::displayControl, 3 | objOn);
        scene.sprite(0, 10, 10, 0);
        scene.sprite(1, 10, 30, 512);
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(10, 10), backdrop);
        EXPECT_EQ(frame.at(30, 10), palette[2]);
    }
    {
        // A sprite switched off.
        Scene scene = spriteScene();
        scene.solidTile4(objectTiles, 0, 1);
        scene.sprite(0, 10 | 0x200, 10, 0);
        EXPECT_EQ(scene.render().at(10, 10), backdrop);
    }
}

TEST(Sprites, ShapeThreeIsAnEightByEightSquareAndModeThreeANormalSprite)
{
    // Every tile solid colour 1. Shape 3 at (10, 10) with the largest size bits; mode 3 at
    // (40, 10), square, 16 x 16.
    Scene scene = spriteScene();
    for (unsigned tile = 0; tile < 1024; ++tile) {
        scene.solidTile4(objectTiles, tile, 1);
    }
    scene.sprite(0, 10 | 3 << 14, 10 | 3 << 14, 0);
    scene.sprite(1, 10 | 3 << 10, 40 | 1 << 14, 0);
    struct Case {
        unsigned x, y;
        std::uint16_t expected;
    };
    const Case cases[] = {{10, 10, palette[1]}, {17, 17, palette[1]}, {18, 10, backdrop}, {10, 18, backdrop},
                          {40, 10, palette[1]}, {55, 25, palette[1]}, {56, 10, backdrop}};
    const auto frame = scene.render();
    for (const Case& c : cases) {
        EXPECT_EQ(frame.at(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST(Sprites, BitmapModesHideASpriteByItsFirstTileAndWrapItsTilesToTheBitmap)
{
    // Mode 3; 16 x 16 sprites in the one-dimensional layout, tiles 512 on solid colour 2.
    // From tile 510 the sprite's lower half (tiles 512, 513) would be usable, but the first
    // tile decides for the whole sprite. From tile 1022 its lower half runs on to tiles 1024
    // and 1025, which wrap round to 0 and 1: bitmap memory at 0x10000, here a byte 0x11.
    Scene scene = spriteScene();
    for (unsigned tile = 512; tile < 1024; ++tile) {
        scene.solidTile4(objectTiles, tile, 2);
    }
    scene.vramByte(objectTiles, 0x11);
    scene.reg(picture::reg::displayControl, 3 | objOn | mapping1D);
    scene.sprite(0, 20, 10 | 1 << 14, 510);
    scene.sprite(1, 20, 50 | 1 << 14, 1022);
    struct Case {
        const char* what;
        unsigned x, y;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"first tile 510, upper half", 10, 20, backdrop},
        {"first tile 510, lower half on tile 512", 10, 28, backdrop},
        {"first tile 1022", 50, 20, palette[2]},
        {"tile 1024 is tile 0: the bitmap's byte", 50, 28, palette[1]},
        {"tile 1024 is tile 0: its second texel", 51, 28, palette[1]},
        {"tile 1024 is tile 0: the rest see-through", 52, 28, backdrop},
    };
    const auto frame = scene.render();
    for (const Case& c : cases) {
        EXPECT_EQ(frame.at(c.x, c.y), c.expected) << c.what;
    }
}

TEST(Sprites, ADoubleSizeSpriteRunningPastLine255ShowsOnlyItsWrappedPart)
{
    // A 64 x 64 affine sprite, double size (a 128-line box), magnified twice so that the
    // whole box is solid colour 1, at x 50. From y 129 on, the box is counted from above
    // the screen: y 140 shows on lines 0-11 only, not on lines 140-159.
    struct Case {
        unsigned y, line;
        bool shown;
    };
    const Case cases[] = {{140, 150, false}, {140, 159, false}, {140, 0, true}, {140, 11, true}, {140, 12, false},
                          {129, 159, false}, {129, 0, true},    {128, 128, true}, {128, 159, true}, {128, 0, false}};
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        for (unsigned tile = 0; tile < 64; ++tile) {
            scene.solidTile4(objectTiles, tile, 1);
        }
        scene.reg(picture::reg::displayControl, objOn | mapping1D);
        scene.spriteMatrix(0, 0x80, 0, 0, 0x80);
        scene.sprite(0, static_cast<std::uint16_t>(c.y | 3 << 8), 50 | 3 << 14, 0);
        EXPECT_EQ(scene.render().at(60, c.line), c.shown ? palette[1] : backdrop) << "y " << c.y << ", line " << c.line;
    }
}

TEST(Sprites, ASeeThroughSemiTransparentTexelMakesAnEarlierSpritesPixelSemiTransparent)
{
    // BG0 (priority 1, a second target) solid (9, 9, 9) under an opaque sprite in colour 1
    // (31, 0, 0); a later, wholly see-through sprite of a better priority on top. When that
    // one is semi-transparent the pixel takes its mode too and blends half and half:
    // (31 + 9) / 2, 9 / 2, 9 / 2.
    struct Case {
        const char* what;
        unsigned opaquePriority, clearPriority;
        bool clearSemiTransparent;
        std::uint16_t expected;
    };
    const std::uint16_t layer = bgr(9, 9, 9);
    const Case cases[] = {
        {"raised in front of BG0 and semi-transparent", 2, 0, true, bgr(20, 4, 4)},
        {"already in front, made semi-transparent", 1, 0, true, bgr(20, 4, 4)},
        {"a normal see-through sprite only raises it", 2, 0, false, palette[1]},
        {"no better priority, nothing changes", 1, 1, true, palette[1]},
    };
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        scene.colour(4, layer);
        scene.solidTile4(0, 0, 4);
        scene.reg(picture::reg::backgroundControl, 1 | 31 << 8);
        scene.reg(picture::reg::displayControl, objOn | 1 << 8);
        scene.reg(picture::reg::blendControl, 1 << 8);
        scene.reg(picture::reg::blendAlpha, 8 | 8 << 8);
        scene.solidTile4(objectTiles, 0, 1);
        scene.sprite(0, 10, 10, static_cast<std::uint16_t>(c.opaquePriority << 10));
        scene.sprite(1, static_cast<std::uint16_t>(10 | c.clearSemiTransparent << 10), 10,
                     static_cast<std::uint16_t>(1 | c.clearPriority << 10));
        EXPECT_EQ(scene.render().at(12, 12), c.expected) << c.what;
    }
}

TEST(Sprites, MosaicAsTheEmulatorDrawsIt)
{
    // Tile 0's texels: rows 0, 3, 4 and 7 in colours 1 to 4 (columns 0 to 7 alike); tile 1's
    // columns 1 2 3 4 1 2 3 4 (rows alike). Sprite mosaic 3 wide and 4 high.
    Scene scene = spriteScene();
    for (unsigned x = 0; x < 8; ++x) {
        scene.texel4(objectTiles, 0, x, 0, 1);
        scene.texel4(objectTiles, 0, x, 3, 2);
        scene.texel4(objectTiles, 0, x, 4, 3);
        scene.texel4(objectTiles, 0, x, 7, 4);
        for (unsigned y = 0; y < 8; ++y) {
            scene.texel4(objectTiles, 1, x, y, x % 4 + 1);
        }
    }
    scene.reg(picture::reg::mosaic, 2 << 8 | 3 << 12);
    constexpr std::uint16_t mosaicOn = 1 << 12;
    // Flipped upside down, then the mosaic: screen rows 0-3 show texel row 7 - 0 = 7 taken
    // down to 4, rows 4-7 row 3 taken down to 0.
    scene.sprite(0, 10 | mosaicOn, 10 | 1 << 13, 0);
    // Two sprites on line 40 share one counter: the first, at x 10, leaves it at 2 after its
    // 8 columns, so the second, at x 30, copies the pixel left of it (nothing) at once, and
    // then takes texel 1 for 3 columns, texel 4 for 3, texel 7.
    scene.sprite(1, 40 | mosaicOn, 10, 1);
    scene.sprite(2, 40 | mosaicOn, 30, 1);
    // A 16-colour affine sprite alone on its line gets no horizontal mosaic.
    scene.spriteMatrix(0, 0x100, 0, 0, 0x100);
    scene.sprite(3, 60 | mosaicOn | 1 << 8, 50, 1);
    struct Case {
        const char* what;
        unsigned x, y;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"flipped, mosaic row 0", 10, 10, palette[3]},     {"flipped, mosaic row 3", 10, 13, palette[3]},
        {"flipped, mosaic row 4", 10, 14, palette[1]},     {"flipped, mosaic row 7", 10, 17, palette[1]},
        {"first sprite, columns 0-2", 12, 40, palette[1]}, {"first sprite, columns 3-5", 13, 40, palette[4]},
        {"first sprite, column 6", 16, 40, palette[3]},    {"second sprite, column 0", 30, 40, backdrop},
        {"second sprite, column 1", 31, 40, palette[2]},   {"second sprite, column 3", 33, 40, palette[2]},
        {"second sprite, column 4", 34, 40, palette[1]},   {"second sprite, column 6", 36, 40, palette[1]},
        {"second sprite, column 7", 37, 40, palette[4]},   {"affine, column 1", 51, 60, palette[2]},
        {"affine, column 2", 52, 60, palette[3]},          {"affine, column 5", 55, 60, palette[2]},
    };
    const auto frame = scene.render();
    for (const Case& c : cases) {
        EXPECT_EQ(frame.at(c.x, c.y), c.expected) << c.what;
    }
}

TEST(Sprites, ASeeThroughTexelLendsItsPriorityToAnEarlierSpritesPixel)
{
    // BG0 (priority 1) is solid colour 4 everywhere; an opaque sprite in colour 1 and a
    // wholly see-through one (tile 1 is empty) lie on top of each other at (10, 10).
    struct Case {
        unsigned opaquePriority, clearPriority;
        bool clearFirst;
        std::uint16_t expected;
    };
    const std::uint16_t layer = bgr(9, 9, 9);
    const Case cases[] = {
        {2, 0, false, palette[1]},  // the later see-through sprite brings it in front of BG0
        {2, 1, false, palette[1]},  // as far as BG0's own priority
        {2, 2, false, layer},       // no better priority, nothing changes
        {2, 3, false, layer},
        {2, 0, true, layer},        // an earlier see-through sprite has no pixel to lend to
        {0, 3, false, palette[1]},  // a worse priority does not push the pixel back
    };
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        scene.colour(4, layer);
        scene.solidTile4(0, 0, 4);
        scene.reg(reg::backgroundControl, 1 | 31 << 8);
        scene.reg(reg::displayControl, objOn | 1 << 8);
        scene.solidTile4(objectTiles, 0, 1);
        const auto opaque = static_cast<std::uint16_t>(0 | c.opaquePriority << 10);
        const auto clear = static_cast<std::uint16_t>(1 | c.clearPriority << 10);
        scene.sprite(0, 10, 10, c.clearFirst ? clear : opaque);
        scene.sprite(1, 10, 10, c.clearFirst ? opaque : clear);
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(12, 12), c.expected) << c.opaquePriority << " " << c.clearPriority << " " << c.clearFirst;
        EXPECT_EQ(frame.at(30, 30), layer);
    }
}

TEST(Sprites, ALineDrawsOnlyAsManySpritePixelsAsTheSpriteUnitHasTimeFor)
{
    // `clear` see-through 64 x 64 sprites at (0, 0) take time without showing; then a solid
    // 64 x 64 sprite at (100, 0) in colour 1 and an 8 x 8 one at (200, 10) in colour 2, both on
    // line 10, and one more at (150, 70), alone on its line. A line has 1226 cycles (954 with
    // the H-blank interval free); each entry costs 2, a plain sprite 1 a pixel instead of its
    // entry, an affine one 8 more and 2 a pixel. So 19 plain sprites leave 1226 - 19 * 64 = 10
    // pixels, 14 with the H-blank free 954 - 14 * 64 = 58; 8 affine ones 1226 - 8 * 138 = 122,
    // enough for the rest, and 9 more than the whole line.
    struct Case {
        unsigned clear;
        bool affine, hblankFree;
        unsigned solidPixels;
        bool laterShown;
    };
    const Case cases[] = {
        {10, false, false, 64, true}, {19, false, false, 10, false}, {14, false, true, 58, false},
        {9, true, false, 0, false},   {8, true, false, 64, true},
    };
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        scene.reg(reg::displayControl, static_cast<std::uint16_t>(objOn | mapping1D | (c.hblankFree << 5)));
        for (unsigned tile = 64; tile < 128; ++tile) {
            scene.solidTile4(objectTiles, tile, 1);
        }
        scene.solidTile4(objectTiles, 128, 2);
        scene.spriteMatrix(0, 0x100, 0, 0, 0x100);
        unsigned n = 0;
        for (; n < c.clear; ++n) {
            scene.sprite(n, static_cast<std::uint16_t>(c.affine << 8), 3 << 14, 0);
        }
        scene.sprite(n, 0, 100 | 3 << 14, 64);
        scene.sprite(n + 1, 10, 200, 128 | 1 << 12);
        scene.sprite(n + 2, 70, 150, 128 | 1 << 12);
        scene.objectColour(16 + 2, palette[2]);
        const auto frame = scene.render();
        const auto what = ::testing::Message() << c.clear << (c.affine ? " affine" : "") << (c.hblankFree ? " free" : "");
        if (c.solidPixels > 0) {
            EXPECT_EQ(frame.at(100 + c.solidPixels - 1, 10), palette[1]) << what;
        }
        if (c.solidPixels < 64) {
            EXPECT_EQ(frame.at(100 + c.solidPixels, 10), backdrop) << what;
        }
        EXPECT_EQ(frame.at(200, 10), c.laterShown ? palette[2] : backdrop) << what;
        EXPECT_EQ(frame.at(150, 70), palette[2]) << what;
    }
}

TEST(Sprites, LineTimeLeftForLaterSpritesInTheBitmapModesAndForTheObjectWindow)
{
    // 64 x 64 sprites at (0, 0) take a line's time as in the test above: 19 see-through plain
    // ones leave 10 cycles. Then a 64-wide sprite at (100, 0), solid colour 1 (tiles 576 on).
    // In mode 3 a sprite whose first tile is below 512 is not drawn, and costs nothing.
    // As the object window (showing BG0, solid colour 4; outside nothing), it stops where
    // the time left at its entry runs out: 10 cycles, and 2 back for a plain sprite's entry.
    struct Case {
        const char* what;
        unsigned mode, spentBefore, spentTile;
        bool objectWindow;
        unsigned pixels;  // how many of the 64 columns show it
    };
    const Case cases[] = {
        {"mode 3, 19 see-through sprites above tile 512", 3, 19, 640, false, 10},
        {"mode 3, 19 sprites below tile 512 cost nothing", 3, 19, 0, false, 64},
        {"the object window after 19 sprites", 0, 19, 640, true, 12},
        {"the object window after 18 sprites", 0, 18, 640, true, 64},
    };
    const std::uint16_t layer = bgr(9, 9, 9);
    for (const Case& c : cases) {
        Scene scene = spriteScene();
        scene.colour(4, layer);
        scene.solidTile4(0, 0, 4);
        for (unsigned tile = 576; tile < 640; ++tile) {
            scene.solidTile4(objectTiles, tile, 1);
        }
        scene.reg(picture::reg::backgroundControl, 31 << 8);
        std::uint16_t control = static_cast<std::uint16_t>(c.mode | objOn | mapping1D);
        if (c.objectWindow) {
            control |= 1 << 8 | 1 << 15;
            scene.reg(picture::reg::windowOutside, 0x01 << 8);
        }
        scene.reg(picture::reg::displayControl, control);
        unsigned n = 0;
        for (; n < c.spentBefore; ++n) {
            scene.sprite(n, 0, 3 << 14, static_cast<std::uint16_t>(c.spentTile));
        }
        scene.sprite(n, static_cast<std::uint16_t>(c.objectWindow ? 2 << 10 : 0), 100 | 3 << 14, 576);
        const std::uint16_t shown = c.objectWindow ? layer : palette[1];
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(100 + c.pixels - 1, 10), shown) << c.what;
        if (c.pixels < 64) {
            EXPECT_EQ(frame.at(100 + c.pixels, 10), backdrop) << c.what;
        }
    }
}

}  // namespace
}  // namespace vantrixer::testing
