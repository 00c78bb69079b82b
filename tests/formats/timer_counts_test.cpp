#include "convert/state_files.h"
#include "formats/vba_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrixer {
namespace {

using testing::TempDir;

// One timer as a file holds it. `expected` is the count the state must hold after a read
// of a version-9 or later file: the cycles from the counter to its overflow, less the count
// (worked out by hand for each row); the prescaler word turns from a shift into cycles.
struct TimerCase {
    const char* what;
    std::uint8_t on;
    std::uint16_t counter;
    std::uint16_t control;
    std::uint32_t count;
    std::uint32_t expected;
    std::uint32_t prescalerWord;          // as a version-9 file holds it: a shift
    std::uint32_t expectedPrescalerWord;  // cycles per step, as version 8 holds it
};

const std::array<TimerCase, 4> timerCases = {{
    // 0x10000 - 0xFF00 = 256 cycles at prescaler 1; 256 - 56 = 200.
    {"running at 1, near overflow", 1, 0xFF00, 0x0080, 56, 200, 0, 1},
    // A counter of 0: 0x10000 << 6 = 4,194,304; less 4,000,000.
    {"counter of 0 at 64", 1, 0x0000, 0x00C1, 4'000'000, 194'304, 6, 64},
    // 1 step of 1,024 cycles left, a count above it: wraps in 32 bits, 1,024 - 5,000.
    {"count above the period at 1024", 1, 0xFFFF, 0x0083, 5'000, 0xFFFF'F078, 10, 1'024},
    // Stopped timers are converted too (the emulator converts all four): 0x8000 << 8.
    // A prescaler word that is no shift has no version-8 form and stays.
    {"stopped, at 256", 0, 0x8000, 0x0002, 100, 8'388'508, 3, 3},
}};

class TimerCounts : public ::testing::TestWithParam<std::uint32_t> {
protected:
    // A state whose four timers are the four cases, stored as a file of `version`.
    std::filesystem::path fileWithTimers(std::uint32_t version)
    {
        auto state = testing::freshState();
        for (std::size_t k = 0; k < timerCases.size(); ++k) {
            state->timerFlag[k] = timerCases[k].on;
            state->ioRegs[65 + 2 * k] = timerCases[k].counter;
            state->ioRegs[66 + 2 * k] = timerCases[k].control;
            state->timerWord1[k] = timerCases[k].count;
            state->timerWord2[k] = 0x1234 + static_cast<std::uint32_t>(k);
            state->timerWord3[k] = timerCases[k].prescalerWord;
        }
        testing::writeCartridge(dir / "game.gba", "TIMERS");
        const Outcome written = writeVbaFile(*state, dir / "plain.sgm", dir / "game.gba", TraceSink());
        EXPECT_TRUE(written) << written.reason();
        std::vector<std::uint8_t> image = testing::gunzipFile(dir / "plain.sgm");
        for (int i = 0; i < 4; ++i) {
            image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version >> (8 * i));
        }
        testing::writeBytes(dir / "timers.sgm", testing::gzipBytes(image));
        return dir / "timers.sgm";
    }

    TempDir dir;
};

TEST_P(TimerCounts, CountsOfLaterVersionsAreHeldAsCyclesGoneBy)
{
    const std::uint32_t version = GetParam();
    auto state = testing::freshState();
    SgmFileInfo info;
    const Outcome read = readVbaFile(*state, fileWithTimers(version), TraceSink(), &info);
    ASSERT_TRUE(read) << read.reason();
    ASSERT_EQ(info.version, version);
    for (std::size_t k = 0; k < timerCases.size(); ++k) {
        const TimerCase& c = timerCases[k];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(state->timerWord1[k], version >= 9 ? c.expected : c.count);
        // Nothing else of the timer changes.
        EXPECT_EQ(state->timerFlag[k], c.on);
        EXPECT_EQ(state->ioRegs[65 + 2 * k], c.counter);
        EXPECT_EQ(state->ioRegs[66 + 2 * k], c.control);
        EXPECT_EQ(state->timerWord2[k], 0x1234 + k);
        EXPECT_EQ(state->timerWord3[k], version >= 9 ? c.expectedPrescalerWord : c.prescalerWord);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, TimerCounts, ::testing::Values(7u, 8u, 9u, 10u),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace
}  // namespace vantrixer
