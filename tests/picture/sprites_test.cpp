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
        // A sprite switched off, and one of the shape that does not exist.
        Scene scene = spriteScene();
        scene.solidTile4(objectTiles, 0, 1);
        scene.sprite(0, 10 | 0x200, 10, 0);
        scene.sprite(1, 10 | (3 << 14), 30, 0);
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(10, 10), backdrop);
        EXPECT_EQ(frame.at(30, 10), backdrop);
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

}  // namespace
}  // namespace vantrixer::testing
