#include "cli/cli_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace vantrixer {
namespace {

using testing::runCli;
using testing::TempDir;

// Where a written `.sgm` holds what the emulator's loader looks at, in the inflated content.
constexpr std::size_t coreListAt = 204;
constexpr std::size_t timerCounterAt(std::size_t k) { return coreListAt + 2 * (65 + 2 * k); }
constexpr std::size_t timerControlAt(std::size_t k) { return coreListAt + 2 * (66 + 2 * k); }
constexpr std::size_t timerCountAt(std::size_t k) { return coreListAt + 164 + 13 * k; }

std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

// What the emulator does to each count when it loads a file older than version 9.
std::array<std::uint32_t, 4> countsAsTheEmulatorLoadsThem(const std::vector<std::uint8_t>& content)
{
    constexpr unsigned cyclesShift[] = {0, 6, 8, 10};
    std::array<std::uint32_t, 4> counts{};
    const std::uint32_t version = le(content, 0, 4);
    for (std::size_t k = 0; k < 4; ++k) {
        counts[k] = le(content, timerCountAt(k), 4);
        if (version <= 8) {
            const std::uint32_t counter = le(content, timerCounterAt(k), 2);
            const std::uint32_t control = le(content, timerControlAt(k), 2);
            counts[k] = ((0x10000 - counter) << cyclesShift[control & 3]) - counts[k];
        }
    }
    return counts;
}

// A running game's four timers as a version-9 file counts them: cycles left to the next step.
std::unique_ptr<MachineState> stateWithTimers()
{
    auto state = testing::freshState();
    state->core.registers[15] = 0x08000200;
    state->nextPc = 0x08000200 - 4;
    state->cpuMode = 0x12;
    const std::array<std::uint16_t, 4> counters{0xFF00, 0x0000, 0xFFFF, 0x8000};
    const std::array<std::uint16_t, 4> controls{0x00C0, 0x00C1, 0x0083, 0x0002};
    const std::array<std::uint32_t, 4> cyclesLeft{56, 4'000'000, 5'000, 100};
    for (std::size_t k = 0; k < 4; ++k) {
        state->timerFlag[k] = k == 3 ? 0 : 1;
        state->ioRegs[65 + 2 * k] = counters[k];
        state->ioRegs[66 + 2 * k] = controls[k];
        state->timerWord1[k] = cyclesLeft[k];
        state->timerWord3[k] = std::array<std::uint32_t, 4>{0, 6, 10, 8}[k];  // the prescaler as a shift
    }
    return state;
}

std::vector<std::string> timerLines(const std::string& infoText)
{
    std::vector<std::string> lines;
    std::istringstream in(infoText);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("  timer")) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A version-9 state carried to a .sv0 and back must make the emulator resume its timers
// where they were: the counts written (as version 8) turn back into the original ones when
// the emulator loads them.
TEST(TimerRoundTrip, Version9CountsComeBackAfterTheEmulatorsLoadTimeConversion)
{
    TempDir folder;
    const auto state = stateWithTimers();
    testing::writeSgmWithVersion(*state, folder / "game1.sgm", 9);
    testing::writeCartridge(folder / "game.gba", "TIMERS");
    const auto original = countsAsTheEmulatorLoadsThem(testing::gunzipFile(folder / "game1.sgm"));
    ASSERT_EQ(original, (std::array<std::uint32_t, 4>{56, 4'000'000, 5'000, 100}));

    ASSERT_EQ(runCli({"to-sv0", "game1.sgm"}, folder.path()).exitStatus, 0);
    const std::vector<std::vector<std::string>> backWays = {
        {"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "plain1.sgm"},
        {"to-sgm", "game.sv0", "--rom", "game.gba", "--base", "game1.sgm", "-o", "based1.sgm"},
    };
    for (const auto& arguments : backWays) {
        const std::string output = arguments.back();
        SCOPED_TRACE(output);
        const auto converted = runCli(arguments, folder.path());
        ASSERT_EQ(converted.exitStatus, 0) << converted.err;
        const auto content = testing::gunzipFile(folder / output);
        EXPECT_EQ(le(content, 0, 4), 8u);
        EXPECT_EQ(countsAsTheEmulatorLoadsThem(content), original);
        // Emulators older than version 9 take the prescaler word as cycles per step.
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(le(content, timerCountAt(k) + 8, 4), (std::array<std::uint32_t, 4>{1, 64, 1'024, 256}[k]));
        }

        // Shown and compared by what they mean, the timers of the two files agree.
        const auto diff = runCli({"diff", "game1.sgm", output}, folder.path());
        EXPECT_EQ(diff.out.find("timer"), std::string::npos) << diff.out;
        const auto before = runCli({"info", "game1.sgm"}, folder.path());
        const auto after = runCli({"info", output}, folder.path());
        EXPECT_EQ(timerLines(before.out), timerLines(after.out));
    }
}

TEST(TimerRoundTrip, InfoShowsCountsAsCyclesGoneBy)
{
    TempDir folder;
    const auto state = stateWithTimers();
    testing::writeSgmWithVersion(*state, folder / "v9.sgm", 9);

    const auto text = runCli({"info", "v9.sgm"}, folder.path());
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    // 256 - 56 cycles gone by of a step of one cycle; the stopped timer 3 is converted too,
    // but only the running ones are shown in text.
    EXPECT_EQ(timerLines(text.out),
              (std::vector<std::string>{
                  "  timers           0 1 2 running",
                  "  timer 0          counter 0xFF00, steps every 1 cycle, 200 cycles gone by",
                  "  timer 1          counter 0x0000, steps every 64 cycles, 194,304 cycles gone by",
                  "  timer 2          counter 0xFFFF, steps every 1,024 cycles, 4,294,963,320 cycles gone by"}));

    const auto json = runCli({"info", "--json", "v9.sgm"}, folder.path());
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const auto object = nlohmann::json::parse(json.out);
    EXPECT_NE(object.at("timerCountMeaning").get<std::string>().find("version 8"), std::string::npos);
    EXPECT_EQ(object.at("timers").at(1).at("cyclesGoneBy"), 194'304);
    EXPECT_EQ(object.at("timers").at(1).at("cyclesPerStep"), 64);
    EXPECT_EQ(object.at("timers").at(3).at("on"), false);
    EXPECT_EQ(object.at("timers").at(3).at("cyclesGoneBy"), 8'388'508);
}

}  // namespace
}  // namespace vantrixer
