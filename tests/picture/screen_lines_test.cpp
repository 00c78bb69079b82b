// A band of lines drawn alone is the same as those lines of the whole frame, in every mode:
// on the benchmark's game-like screens and on states of random memory and registers (mosaic,
// windows, sprites that run out of line time, all at random), for bands at the edges, in the
// middle of a mosaic block and cut by the screen's bottom. Lines outside the band are left
// untouched.
#include "picture/render_frame.h"
#include "picture_scenes.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>

namespace vantrixer::testing {
namespace {

using picture::Frame;
using picture::ScreenLines;
using picture::screenHeight;
using picture::screenWidth;

constexpr std::uint16_t untouched = 0xFFFF;  // no 15-bit colour

// Random memory and registers, shown in `mode` with every layer and every window on. The
// matrices stay near the identity and the brightness effect weak, so that the screen keeps
// its detail.
std::unique_ptr<MachineState> randomScene(unsigned mode, std::uint32_t seed)
{
    auto state = variedState(seed);
    std::mt19937 random(seed);
    const auto near = [&](int centre, int spread) {
        return static_cast<std::uint16_t>(centre + static_cast<int>(random() % (2 * spread + 1)) - spread);
    };
    auto& io = state->ioRegs;
    io[picture::reg::displayControl] = static_cast<std::uint16_t>(mode | 0x40 | 0x1F00 | 0xE000);
    for (const std::size_t first : {picture::reg::affineBg2, picture::reg::affineBg3}) {
        io[first] = near(0x100, 0x40);
        io[first + 1] = near(0, 0x40);
        io[first + 2] = near(0, 0x40);
        io[first + 3] = near(0x100, 0x40);
        io[first + 4] = static_cast<std::uint16_t>(random() % 0x2000);  // up to 32 pixels in
        io[first + 5] = 0;
        io[first + 6] = static_cast<std::uint16_t>(random() % 0x2000);
        io[first + 7] = 0;
    }
    io[picture::reg::brightness] = static_cast<std::uint16_t>(random() % 8);
    // Mosaic blocks at least two lines high, on BG0 and BG2 (and on the sprites that ask).
    io[picture::reg::mosaic] = static_cast<std::uint16_t>((random() & 0xEFEF) | 0x1010);
    io[picture::reg::backgroundControl] |= 0x40;
    io[picture::reg::backgroundControl + 2] |= 0x40;
    return state;
}

std::unique_ptr<MachineState> forcedBlankScene()
{
    auto state = randomScene(0, 7);
    state->ioRegs[picture::reg::displayControl] |= 0x80;
    return state;
}

struct SceneCase {
    std::string name;
    std::function<std::unique_ptr<MachineState>()> make;
};
void PrintTo(const SceneCase& scene, std::ostream* out)
{
    *out << scene.name;
}

std::vector<SceneCase> sceneCases()
{
    std::vector<SceneCase> cases{
        {"tiled", bench::tiledScene},
        {"busyTiled", bench::busyTiledScene},
        {"affine", bench::affineScene},
        {"bitmap", bench::bitmapScene},
        {"forcedBlank", forcedBlankScene},
    };
    for (unsigned mode = 0; mode < 8; ++mode) {
        cases.push_back({"randomMode" + std::to_string(mode), [mode] { return randomScene(mode, 100 + mode); }});
    }
    return cases;
}

class ScreenLinesTest : public ::testing::TestWithParam<SceneCase> {
protected:
    void SetUp() override
    {
        state_ = GetParam().make();
        ASSERT_TRUE(state_);
        whole_ = std::make_unique<Frame>(picture::renderFrame(*state_));
        if (!whole_->forcedBlank) {
            // A flat screen would make any band look right.
            const std::set<std::uint16_t> colours(whole_->pixels.begin(), whole_->pixels.end());
            ASSERT_GE(colours.size(), 16u);
        }
    }

    std::unique_ptr<Frame> band(ScreenLines lines) const
    {
        auto frame = std::make_unique<Frame>();
        frame->pixels.fill(untouched);
        frame->shownLayers = 0xFF;
        picture::renderLines(*state_, lines, *frame);
        return frame;
    }

    std::unique_ptr<MachineState> state_;
    std::unique_ptr<Frame> whole_;
};

TEST_P(ScreenLinesTest, aBandIsTheSameLinesOfTheWholeFrameAndLeavesTheOthers)
{
    const ScreenLines bands[] = {{0, 1}, {159, 160}, {37, 41}, {3, 5}, {80, 160}, {0, 160}, {150, 400}};
    for (const ScreenLines lines : bands) {
        SCOPED_TRACE("lines " + std::to_string(lines.first) + " to " + std::to_string(lines.end));
        const auto frame = band(lines);
        EXPECT_EQ(frame->mode, whole_->mode);
        EXPECT_EQ(frame->forcedBlank, whole_->forcedBlank);
        EXPECT_EQ(frame->shownLayers & ~whole_->shownLayers, 0u);
        const unsigned end = std::min(lines.end, screenHeight);
        unsigned differing = 0, touchedOutside = 0;
        for (unsigned y = 0; y < screenHeight; ++y) {
            for (unsigned x = 0; x < screenWidth; ++x) {
                if (y >= lines.first && y < end) {
                    differing += frame->at(x, y) != whole_->at(x, y);
                } else {
                    touchedOutside += frame->at(x, y) != untouched;
                }
            }
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(touchedOutside, 0u);
    }
}

TEST_P(ScreenLinesTest, theLinesDrawnOneByOneMakeTheWholeFrame)
{
    Frame lineByLine;
    lineByLine.pixels.fill(untouched);
    unsigned shownLayers = 0;
    for (unsigned y = 0; y < screenHeight; ++y) {
        picture::renderLines(*state_, {y, y + 1}, lineByLine);
        shownLayers |= lineByLine.shownLayers;
    }
    EXPECT_TRUE(lineByLine.pixels == whole_->pixels);
    EXPECT_EQ(shownLayers, whole_->shownLayers);
}

TEST_P(ScreenLinesTest, anEmptyBandDrawsNothing)
{
    const auto frame = band({90, 90});
    EXPECT_EQ(frame->shownLayers, 0u);
    EXPECT_EQ(std::count(frame->pixels.begin(), frame->pixels.end(), untouched),
              static_cast<std::ptrdiff_t>(picture::screenPixels));
}

INSTANTIATE_TEST_SUITE_P(Scenes, ScreenLinesTest, ::testing::ValuesIn(sceneCases()),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vantrixer::testing
