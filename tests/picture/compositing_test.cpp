// Putting the layers together: priorities, windows, colour effects and forced blank, on
// hand-made states with solid layers of known colours. Blended colours are worked out by
// hand from the coefficients.
#include "scene.h"

#include <gtest/gtest.h>

namespace vantrixer::testing {
namespace {

namespace reg = picture::reg;
using picture::layerBit;

// The four colours differ in every pair, so one pixel is enough to tell which layer won. Channels
// at 0 and 31 also push blends to both ends of the 5-bit range, where clamping shows.
constexpr std::uint16_t backdrop = bgr(0, 0, 31);
constexpr std::uint16_t colourA = bgr(31, 0, 10);   // BG0
constexpr std::uint16_t colourB = bgr(0, 31, 20);   // BG1
constexpr std::uint16_t colourC = bgr(20, 10, 0);   // the sprite
// Display control switches BG0 to BG3 on with bits 8 to 11, so bgOn(1) is 0x200; sprites follow at
// bit 12 and the three window bits at 13 to 15.
constexpr std::uint16_t bgOn(unsigned bg) { return static_cast<std::uint16_t>(1 << (8 + bg)); }
constexpr std::uint16_t objOn = 1 << 12;
constexpr std::uint32_t objectTiles = 0x10000;

// BG0 all colour A and BG1 all colour B, mode 0, both on; sprite 0 (colour C) ready in
// tile 0 but off screen until placed.
Scene solidLayers(unsigned priority0 = 0, unsigned priority1 = 1)
{
    Scene scene;
    // This has to come before any sprite is placed. An all-zero attribute entry is a visible 8 x 8
    // sprite at (0, 0) using tile 0, which is made solid below, so leftover entries would show
    // once sprites are switched on.
    scene.hideAllSprites();
    scene.colour(0, backdrop);
    scene.colour(1, colourA);
    scene.colour(2, colourB);
    scene.objectColour(1, colourC);
    scene.solidTile4(0, 1, 1);
    scene.solidTile4(0, 2, 2);
    // A 32 x 32 map has 1024 entries of two bytes, 0x800 in all, so BG0's map ends exactly where
    // BG1's begins at 0x4800. Filling both completely leaves no backdrop visible while either
    // layer is on.
    for (unsigned entry = 0; entry < 1024; ++entry) {
        scene.vramHalf(0x4000 + entry * 2, 1);  // BG0's map, screen base 8
        scene.vramHalf(0x4800 + entry * 2, 2);  // BG1's map, screen base 9
    }
    // The screen base counts in steps of 0x800, so 8 gives 0x4000 and 9 gives 0x4800. The priority
    // sits in the two lowest bits and must stay within 0 to 3, or it would spill into the
    // character base.
    scene.reg(reg::backgroundControl, static_cast<std::uint16_t>(8 << 8 | priority0));
    scene.reg(reg::backgroundControl + 1, static_cast<std::uint16_t>(9 << 8 | priority1));
    // Sprites and windows stay off here. A test that needs them writes the whole register again,
    // so it must repeat the background bits it wants to keep.
    scene.reg(reg::displayControl, bgOn(0) | bgOn(1));
    scene.solidTile4(objectTiles, 0, 1);
    scene.sprite(0, 160, 0, 0);  // below the screen
    return scene;
}

TEST(Compositing, PriorityDecidesAndTiesGoToTheSpriteThenTheLowerBackground)
{
    struct Case {
        unsigned priority0, priority1;
        int spritePriority;  // -1: no sprite
        std::uint16_t expected;
    };
    // In {2, 1, 1} BG0 drops out with the highest number, then BG1 and the sprite tie at 1 and the
    // sprite is seen. In {0, 0, 1} the sprite loses to both backgrounds, and their own tie goes to
    // BG0.
    const Case cases[] = {
        {0, 1, -1, colourA}, {1, 0, -1, colourB}, {1, 1, -1, colourA}, {3, 3, -1, colourA},
        {0, 1, 1, colourA},  {2, 1, 1, colourC},  {2, 2, 2, colourC},  {0, 0, 1, colourA},
        {1, 2, 3, colourA},
    };
    for (const Case& c : cases) {
        Scene scene = solidLayers(c.priority0, c.priority1);
        if (c.spritePriority >= 0) {
            scene.reg(reg::displayControl, bgOn(0) | bgOn(1) | objOn);
            // The sprite's priority is in bits 10 and 11 of its third attribute, and the tile
            // number below them stays 0. At (20, 20) its 8 x 8 pixels reach to 27, so the pixel
            // checked at (21, 21) is inside.
            scene.sprite(0, 20, 20, static_cast<std::uint16_t>(c.spritePriority << 10));
        }
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(21, 21), c.expected) << c.priority0 << " " << c.priority1 << " " << c.spritePriority;
    }
}

TEST(Compositing, WindowsShowTheirLayersUpToTheirEdges)
{
    Scene scene = solidLayers();
    // Window 0 over x 10-19, y 5-14 shows BG1 only; window 1 over x 15-29 shows nothing
    // (backdrop); the object window (sprite 1's 8 x 8 at (100, 100)) shows BG1; outside BG0.
    scene.reg(reg::displayControl, bgOn(0) | bgOn(1) | objOn | (1 << 13) | (1 << 14) | (1 << 15));
    // The start is in the high byte and the end in the low byte, and the end is exclusive: 10 and
    // 20 cover columns 10 to 19.
    scene.reg(reg::window0Horizontal, 10 << 8 | 20);
    scene.reg(reg::window0Vertical, 5 << 8 | 15);
    scene.reg(reg::window1Horizontal, 15 << 8 | 30);
    scene.reg(reg::window1Vertical, 5 << 8 | 15);
    // The low byte is for window 0 and the high byte for window 1, with one bit per layer: bit 0
    // for BG0 up to bit 4 for sprites, then bit 5 for colour effects.
    scene.reg(reg::windowInside, 0x02 | 0x00 << 8);
    // Here the low byte is the area outside all windows and the high byte the object window.
    scene.reg(reg::windowOutside, 0x01 | 0x02 << 8);
    // Mode 2 in bits 10 and 11 makes the sprite a mask: its solid pixels mark the object window
    // and are not drawn, so colour C is expected nowhere.
    scene.sprite(1, 100 | 2 << 10, 100, 0);

    struct Case {
        unsigned x, y;
        std::uint16_t expected;
    };
    // Columns 15 to 19 lie in both windows, and (19, 14) expects colour B because window 0 goes
    // before window 1. Window 1's empty set only shows from column 20 on. The other points sit on
    // either side of each edge.
    const Case cases[] = {
        {9, 5, colourA},    {10, 5, colourB},  {19, 14, colourB}, {10, 4, colourA},  {10, 15, colourA},
        {20, 10, backdrop}, {29, 10, backdrop}, {30, 10, colourA}, {100, 100, colourB}, {107, 107, colourB},
        {108, 100, colourA}, {100, 108, colourA},
    };
    const auto frame = scene.render();
    for (const Case& c : cases) {
        EXPECT_EQ(frame.at(c.x, c.y), c.expected) << c.x << "," << c.y;
    }

    // An end past the screen means the screen's edge; an end before the start wraps around
    // it: window 0 covers columns 200-239 and 0-99, and lines 150-159 and 0-9; window 1
    // (below it) columns 100-199 of lines 20-159.
    Scene odd = solidLayers();
    odd.reg(reg::displayControl, bgOn(0) | bgOn(1) | (1 << 13) | (1 << 14));
    odd.reg(reg::window0Horizontal, 200 << 8 | 100);
    odd.reg(reg::window0Vertical, 150 << 8 | 10);
    odd.reg(reg::window1Horizontal, 100 << 8 | 250);
    odd.reg(reg::window1Vertical, 20 << 8 | 250);
    odd.reg(reg::windowInside, 0x02 | 0x00 << 8);
    odd.reg(reg::windowOutside, 0x01);
    // A pixel must be inside both the column and the line range. (50, 10) is in window 0's wrapped
    // columns but one line past its wrapped lines, and (99, 20) is on window 1's first line but
    // one column left of it, so both show the outside area.
    const Case oddCases[] = {
        {200, 0, colourB},   {239, 9, colourB},   {0, 150, colourB},   {99, 159, colourB},
        {199, 0, colourA},   {100, 9, colourA},   {50, 10, colourA},   {50, 149, colourA},
        {100, 20, backdrop}, {150, 159, backdrop}, {99, 20, colourA},  {150, 19, colourA},
    };
    const auto oddFrame = odd.render();
    for (const Case& c : oddCases) {
        EXPECT_EQ(oddFrame.at(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST(Compositing, BlendingAndBrightnessMixKnownColours)
{
    struct Case {
        const char* what;
        std::uint16_t blendControl, alpha, brightness;
        bool bg1Shown;
        bool effectsInWindow;
        std::uint16_t expected;
    };
    // Bits 6 and 7 choose the effect. Bits 0 to 5 name the first targets and bits 8 to 13 the
    // second targets, in the order BG0 to BG3, sprites, backdrop.
    constexpr std::uint16_t alphaMode = 1 << 6, brightenMode = 2 << 6, darkenMode = 3 << 6;
    constexpr std::uint16_t first0 = 1, second1 = 1 << 9, second2 = 1 << 10, secondBackdrop = 1 << 13;
    // Blended sums are cut to whole numbers after dividing by 16: a quarter over three quarters
    // gives 31 * 4 / 16 = 7, 31 * 12 / 16 = 23 and (10 * 4 + 20 * 12) / 16 = 17. For brightness
    // the change itself is cut before it is applied, so darkening 31 by a quarter takes away 7 and
    // leaves 24, not 23.
    const Case cases[] = {
        {"half and half", alphaMode | first0 | second1, 8 | 8 << 8, 0, true, true, bgr(15, 15, 15)},
        {"sums clamp at 31", alphaMode | first0 | second1, 16 | 16 << 8, 0, true, true, bgr(31, 31, 30)},
        {"coefficients above 16 count as 16", alphaMode | first0 | second1, 31 | 31 << 8, 0, true, true,
         bgr(31, 31, 30)},
        {"a quarter over three quarters", alphaMode | first0 | second1, 4 | 12 << 8, 0, true, true, bgr(7, 23, 17)},
        {"the layer below is no second target", alphaMode | first0 | second2, 8 | 8 << 8, 0, true, true, colourA},
        {"the top layer is no first target", alphaMode | 2 | second1, 8 | 8 << 8, 0, true, true, colourA},
        {"the backdrop as second target", alphaMode | first0 | secondBackdrop, 8 | 8 << 8, 0, false, true,
         bgr(15, 0, 20)},
        {"brighter by half", brightenMode | first0, 0, 8, true, true, bgr(31, 15, 20)},
        {"brighter by 20/16 is white", brightenMode | first0, 0, 20, true, true, bgr(31, 31, 31)},
        {"darker by a quarter", darkenMode | first0, 0, 4, true, true, bgr(24, 0, 8)},
        {"the window switches effects off", alphaMode | first0 | second1, 8 | 8 << 8, 0, true, false, colourA},
    };
    for (const Case& c : cases) {
        Scene scene = solidLayers();
        // With BG1 off the backdrop lies directly below BG0. Only the layer immediately below the
        // top one can be the second target, so this is how the backdrop gets blended.
        std::uint16_t control = bgOn(0) | (c.bg1Shown ? bgOn(1) : 0);
        // Effects can only be switched off through a window, so window 0 is stretched over the
        // whole screen and its set leaves out bit 5. Without any window the effects apply
        // everywhere.
        if (!c.effectsInWindow) {
            control |= 1 << 13;
            scene.reg(reg::window0Horizontal, 0 << 8 | 240);
            scene.reg(reg::window0Vertical, 0 << 8 | 160);
            scene.reg(reg::windowInside, 0x03);  // BG0 and BG1, no effects
        }
        scene.reg(reg::displayControl, control);
        scene.reg(reg::blendControl, c.blendControl);
        scene.reg(reg::blendAlpha, c.alpha);
        scene.reg(reg::brightness, c.brightness);
        EXPECT_EQ(scene.render().at(50, 50), c.expected) << c.what;
    }
}

TEST(Compositing, SemiTransparentSpritesBlendWithWhateverEffectIsChosen)
{
    struct Case {
        const char* what;
        std::uint16_t blendControl;
        std::uint16_t expected;
    };
    // None of the cases makes sprites a first target (bit 4), so the blending comes from the
    // sprite's own mode. In the last case there is nothing to blend with, and brightening does not
    // apply either because it does need that bit.
    const Case cases[] = {
        // (20 * 8 + 31 * 8) / 16, (10 * 8 + 0) / 16, (0 + 10 * 8) / 16
        {"no effect chosen, BG0 a second target", 1 << 8, bgr(25, 5, 5)},
        {"brightness chosen, BG0 a second target", 2 << 6 | 1 << 8, bgr(25, 5, 5)},
        {"BG0 no second target", 2 << 6, colourC},
    };
    for (const Case& c : cases) {
        Scene scene = solidLayers();
        // BG1 stays off so that BG0 is directly below the sprite; both have priority 0, and the
        // tie puts the sprite on top.
        scene.reg(reg::displayControl, bgOn(0) | objOn);
        scene.sprite(0, 20 | 1 << 10, 20, 0);
        scene.reg(reg::blendControl, c.blendControl);
        scene.reg(reg::blendAlpha, 8 | 8 << 8);
        // The brightness is not zero, so brightening applied by mistake would give bgr(25, 20, 15)
        // and fail the cases.
        scene.reg(reg::brightness, 8);
        EXPECT_EQ(scene.render().at(22, 22), c.expected) << c.what;
    }
}

TEST(Compositing, ASemiTransparentSpriteBlendsWhereverAWindowShowsIt)
{
    // A semi-transparent sprite over BG0 (a second target) in each window area, all with the
    // effect bit off, blends as (20 * 8 + 31 * 8) / 16, (10 * 8) / 16, (10 * 8) / 16; with
    // brightening chosen and BG0 no second target it is brightened by half instead. An
    // opaque sprite stays as it is.
    struct Case {
        const char* what;
        unsigned x, y;
        std::uint16_t blendControl;
        bool semiTransparent;
        std::uint16_t expected;
    };
    constexpr std::uint16_t blended = bgr(25, 5, 5);
    constexpr std::uint16_t brightened = bgr(25, 20, 15);  // 20 + 11 / 2, 10 + 21 / 2, 0 + 31 / 2
    const Case cases[] = {
        {"window 0", 10, 10, 1 << 8, true, blended},
        {"window 1", 110, 10, 1 << 8, true, blended},
        {"outside", 200, 10, 1 << 8, true, blended},
        {"object window", 10, 100, 1 << 8, true, blended},
        {"window 0, brightening", 10, 10, 2 << 6 | 1 << 4, true, brightened},
        {"outside, BG0 no second target, no effect", 200, 10, 1 << 4, true, colourC},
        {"an opaque sprite in window 0", 10, 10, 1 << 8, false, colourC},
    };
    for (const Case& c : cases) {
        Scene scene = solidLayers();
        scene.reg(reg::displayControl, bgOn(0) | objOn | 1 << 13 | 1 << 14 | 1 << 15);
        scene.reg(reg::window0Horizontal, 0 << 8 | 100);
        scene.reg(reg::window0Vertical, 0 << 8 | 80);
        scene.reg(reg::window1Horizontal, 100 << 8 | 180);
        scene.reg(reg::window1Vertical, 0 << 8 | 80);
        scene.reg(reg::windowInside, 0x11 | 0x11 << 8);  // BG0 and OBJ, no effects
        scene.reg(reg::windowOutside, 0x11 | 0x11 << 8);
        // The flag lands in bit 10 and gives mode 1, semi-transparent, or mode 0, opaque.
        scene.sprite(0, static_cast<std::uint16_t>(c.y | c.semiTransparent << 10), static_cast<std::uint16_t>(c.x), 0);
        // The object window: a 16 x 16 sprite at (5, 95) of tile 0 (32-tile rows: only the
        // top left 8 x 8 of it is solid, which covers (10, 100)).
        scene.sprite(5, 95 | 2 << 10 | 0 << 14, 5 | 1 << 14, 0);
        scene.reg(reg::blendControl, c.blendControl);
        scene.reg(reg::blendAlpha, 8 | 8 << 8);
        scene.reg(reg::brightness, 8);
        // Two pixels in from the sprite's corner is (12, 102) in the object window case, the last
        // solid pixel of the mask, which spans 5 to 12 across and 95 to 102 down. A larger offset
        // would leave the object window.
        EXPECT_EQ(scene.render().at(c.x + 2, c.y + 2), c.expected) << c.what;
    }
}

TEST(Compositing, AWindowWithTopAndBottomEqualFrom0xE8OnCoversEveryLine)
{
    struct Case {
        unsigned top, bottom;
        bool everyLine;  // else no line (top == bottom), or as the range says
    };
    const Case cases[] = {{0xE8, 0xE8, true}, {0xFF, 0xFF, true}, {0xE7, 0xE7, false}, {0, 0, false},
                          {0xE8, 0xE9, false}};
    for (const Case& c : cases) {
        Scene scene = solidLayers();
        // Window 0 over columns 20-59 shows BG1; outside BG0.
        scene.reg(reg::displayControl, bgOn(0) | bgOn(1) | 1 << 13);
        scene.reg(reg::window0Horizontal, 20 << 8 | 60);
        scene.reg(reg::window0Vertical, static_cast<std::uint16_t>(c.top << 8 | c.bottom));
        scene.reg(reg::windowInside, 0x02);
        scene.reg(reg::windowOutside, 0x01);
        const auto frame = scene.render();
        const std::uint16_t inside = c.everyLine ? colourB : colourA;
        const auto what = ::testing::Message() << std::hex << c.top << " " << c.bottom;
        // The first two points are opposite corners of the window when it covers every line. The
        // third, one column past its right edge, shows that the columns still limit it.
        EXPECT_EQ(frame.at(20, 0), inside) << what;
        EXPECT_EQ(frame.at(59, 159), inside) << what;
        EXPECT_EQ(frame.at(60, 80), colourA) << what;
    }
}

TEST(Compositing, TheObjectWindowBitWithSpritesOffLeavesTheOutsideAreaEverywhere)
{
    struct Case {
        const char* what;
        std::uint16_t displayControl;
        std::uint16_t at10, at50;  // window 0 covers column 10, not column 50
    };
    // The object window bit counts as a window being in use even with sprites off, so the outside
    // set applies and BG0 disappears. With no window bit at all the window registers are ignored,
    // and BG0 wins by its priority.
    const Case cases[] = {
        {"object window bit alone: the outside area", bgOn(0) | bgOn(1) | 1 << 15, colourB, colourB},
        {"with window 0", bgOn(0) | bgOn(1) | 1 << 13 | 1 << 15, colourA, colourB},
        {"no window bit: every layer", bgOn(0) | bgOn(1), colourA, colourA},
    };
    for (const Case& c : cases) {
        Scene scene = solidLayers();
        scene.reg(reg::displayControl, c.displayControl);
        scene.reg(reg::window0Horizontal, 0 << 8 | 20);
        scene.reg(reg::window0Vertical, 0 << 8 | 160);
        // Both backgrounds are allowed inside window 0, and BG0 shows there because its priority
        // of 0 goes before BG1's 1.
        scene.reg(reg::windowInside, 0x03);
        scene.reg(reg::windowOutside, 0x02 | 0x01 << 8);  // outside BG1; the object window BG0
        const auto frame = scene.render();
        EXPECT_EQ(frame.at(10, 10), c.at10) << c.what;
        EXPECT_EQ(frame.at(50, 10), c.at50) << c.what;
    }
}

TEST(Compositing, ForcedBlankIsWhiteAndTheFrameSaysWhichLayersItShows)
{
    Scene blank = solidLayers();
    // Bit 7 is forced blank. BG0 is left on to show that white replaces the layers and not just
    // the backdrop.
    blank.reg(reg::displayControl, bgOn(0) | 1 << 7);
    const auto white = blank.render();
    EXPECT_TRUE(white.forcedBlank);
    EXPECT_EQ(white.at(0, 0), 0x7FFF);
    EXPECT_EQ(white.at(239, 159), 0x7FFF);
    // Each 5-bit channel is multiplied by 8, so full white becomes 248 and not 255; 16 becomes 128
    // and 1 becomes 8.
    EXPECT_EQ(picture::toRgb(white.at(0, 0)), (picture::Rgb{248, 248, 248}));
    EXPECT_EQ(picture::toRgb(bgr(31, 16, 1)), (picture::Rgb{248, 128, 8}));

    // The priorities are swapped so that BG1 hides BG0 on every pixel.
    Scene shown = solidLayers(1, 0);
    shown.reg(reg::displayControl, bgOn(0) | bgOn(1) | bgOn(2) | objOn);  // BG2 has no map: transparent
    shown.sprite(0, 20, 20, 0);
    const auto frame = shown.render();
    EXPECT_FALSE(frame.forcedBlank);
    // Being switched on is not enough to be listed: BG0 is fully covered and BG2 transparent, so
    // neither appears. The backdrop is missing too, since BG1 leaves none of it visible.
    EXPECT_EQ(frame.shownLayers, layerBit(picture::bg1) | layerBit(picture::obj));

    // Mode 2 has no BG0: switched on, it still shows nothing.
    Scene mode2 = solidLayers();
    // The mode is in the lowest three bits, and mode 2 has only the affine backgrounds BG2 and
    // BG3. Both are off here, so nothing covers the backdrop and it is listed as the one layer
    // shown.
    mode2.reg(reg::displayControl, 2 | bgOn(0));
    const auto backdropOnly = mode2.render();
    EXPECT_EQ(backdropOnly.mode, 2u);
    EXPECT_EQ(backdropOnly.at(5, 5), backdrop);
    EXPECT_EQ(backdropOnly.shownLayers, layerBit(picture::backdrop));
}

}  // namespace
}  // namespace vantrixer::testing
