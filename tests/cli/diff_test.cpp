// `diff` compares two save states field by field in the VBA view.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantrixer::testing {
namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Values that a trip through a .sv0 keeps as they are: flags and state bytes of 0 or 1, a
// program counter that agrees with nextPc, display and blend registers that agree with
// windowActive and blendActive.
std::unique_ptr<MachineState> portableState()
{
    auto state = freshState();
    state->core.registers[15] = 0x08000200;
    state->nextPc = 0x08000200 - 4;
    state->flagZ = 1;
    state->cpuMode = 0x13;
    state->saveType = 2;
    for (std::size_t i = 0; i < 4'096; ++i) {
        state->workRam.bytes()[i * 64] = static_cast<std::uint8_t>(i);
        state->flashData[i] = static_cast<std::uint8_t>(i * 7);
    }
    return state;
}

TEST(Diff, EqualStatesPrintNothingAndExitZero)
{
    TempDir folder;
    auto state = variedState(21);
    writeSgm(*state, folder / "a1.sgm");
    writeUncompressedSgm(*state, folder / "b1.sgm");

    const auto result = runCli({"diff", "a1.sgm", "b1.sgm"}, folder.path());

    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.out + result.err, "");
}

TEST(Diff, ListsOneRegisterAndOneMemoryByte)
{
    TempDir folder;
    auto state = variedState(22);
    writeSgm(*state, folder / "before1.sgm");
    state->core.registers[3] = 0x12345678;
    state->workRam.bytes()[1'000] ^= 0xFF;
    const std::uint8_t changed = state->workRam.bytes()[1'000];
    writeSgm(*state, folder / "after1.sgm");
    state->workRam.bytes()[1'000] ^= 0xFF;

    const auto result = runCli({"diff", "before1.sgm", "after1.sgm"}, folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "registers[3]       0x%08X  0x12345678\n"
                  "workRam            1 of 262,144 bytes differ, the first at offset 1000 (0x3E8): "
                  "0x%02X  0x%02X\n"
                  "2 fields differ\n",
                  // the register before the change, as the first file holds it
                  static_cast<unsigned>(variedState(22)->core.registers[3]),
                  static_cast<unsigned>(state->workRam.bytes()[1'000]), static_cast<unsigned>(changed));
    EXPECT_EQ(result.out, expected);

    const auto quiet = runCli({"diff", "-q", "before1.sgm", "after1.sgm"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 1);
    EXPECT_EQ(quiet.out, "");
}

TEST(Diff, ARoundTripThroughSv0KeepsEveryField)
{
    TempDir folder;
    auto state = portableState();
    writeSgm(*state, folder / "game1.sgm", "ROUND TRIP");
    writeCartridge(folder / "game.gba", "ROUND TRIP");

    ASSERT_EQ(runCli({"to-sv0", "game1.sgm"}, folder.path()).exitStatus, 0);
    ASSERT_EQ(runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "--base", "game1.sgm", "-o", "back1.sgm"},
                     folder.path())
                  .exitStatus,
              0);
    const auto roundTrip = runCli({"diff", "game1.sgm", "back1.sgm"}, folder.path());
    EXPECT_EQ(roundTrip.exitStatus, 0) << roundTrip.out;

    // Without the base, the sound variables are rebuilt from the registers (all zero here: the
    // channels' rates are worked out from them), and nothing else differs.
    ASSERT_EQ(runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "plain1.sgm"}, folder.path()).exitStatus, 0);
    const auto plain = runCli({"diff", "game1.sgm", "plain1.sgm"}, folder.path());
    EXPECT_EQ(plain.exitStatus, 1);
    std::istringstream lines(plain.out);
    for (std::string line; std::getline(lines, line) && !line.ends_with("fields differ");) {
        EXPECT_TRUE(line.starts_with("soundWord")) << line;
    }
    // The .sv0 itself is compared in the VBA view too.
    const auto mixed = runCli({"diff", "game1.sgm", "game.sv0"}, folder.path());
    EXPECT_EQ(mixed.exitStatus, 0) << mixed.out;
}

TEST(Diff, ShowsWhatASv0DoesNotCarry)
{
    TempDir folder;
    auto state = portableState();
    state->pixelBuffer.bytes()[500] = 9;
    state->soundWord[3] = 77;
    state->flashData[70'000] = 1;  // past the half that a .sv0 holds
    writeSgm(*state, folder / "full1.sgm");
    writeSv0(*state, folder / "full.sv0");

    const auto result = runCli({"diff", "full1.sgm", "full.sv0"}, folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out,
              "pixelBuffer        1 of 156,168 bytes differ, the first at offset 500 (0x1F4): 0x09  0x00\n"
              "flashData          1 of 131,072 bytes differ, the first at offset 70000 (0x11170): 0x01  0x00\n"
              // a .sv0 read into a new state leaves the sound words at their initial values
              "soundWord3         0x0000004D  0x000002F8\n"
              "3 fields differ\n");
}

TEST(Diff, ComparesTheHeadersOfTwoSgmFiles)
{
    TempDir folder;
    auto state = portableState();
    state->timerWord3.fill(1);  // prescaler 1, as version 8 holds it: cycles per step
    writeSgmWithVersion(*state, folder / "eight1.sgm", 8);
    TempDir other;
    writeSgm(*state, other / "titled1.sgm", "OTHER NAME");
    const auto plain = gunzipFile(other / "titled1.sgm");
    auto nine = plain;
    nine[0] = 9;
    // Version 9 counts the cycles left to a timer's step and holds the prescaler as a shift:
    // for these stopped timers (counter 0, prescaler 1) 0x10000 left and shift 0 are the 0
    // gone by and the 1 cycle per step that the version-8 file holds.
    for (std::size_t k = 0; k < 4; ++k) {
        nine[204 + 164 + 13 * k + 2] = 1;
        nine[204 + 172 + 13 * k] = 0;
    }
    writeBytes(folder / "nine1.sgm", gzipBytes(nine));

    const auto result = runCli({"diff", "eight1.sgm", "nine1.sgm"}, folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out,
              "version            8  9\n"
              "romName            \"FIXTURE GAME\"  \"OTHER NAME\"\n"
              "2 fields differ\n");
}

TEST(Diff, ComparesAllSixteenTitleBytes)
{
    using namespace std::string_literals;
    TempDir folder;
    auto state = portableState();
    writeSgm(*state, folder / "a1.sgm", "SHORT\0\0\0\0\0\0\0RCT2"s);
    writeSgm(*state, folder / "b1.sgm", "SHORT\0\0\0\0\0\0\0RCT3"s);
    writeSgm(*state, folder / "c1.sgm", "SHORT\0\0\0\0\0\0\0RCT2"s);

    const auto differ = runCli({"diff", "a1.sgm", "b1.sgm"}, folder.path());
    EXPECT_EQ(differ.exitStatus, 1);
    EXPECT_EQ(differ.out,
              "romName            \"SHORT\", game code RCT2  \"SHORT\", game code RCT3\n"
              "1 field differs\n");
    EXPECT_EQ(runCli({"diff", "a1.sgm", "c1.sgm"}, folder.path()).exitStatus, 0);
}

TEST(Diff, TroubleIsExitStatusTwo)
{
    TempDir folder;
    writeSgm(*portableState(), folder / "good1.sgm");
    writeBytes(folder / "junk.bin", {1, 2, 3});
    const std::vector<std::vector<std::string>> cases{
        {"diff", "good1.sgm", "junk.bin"},
        {"diff", "good1.sgm", "missing.sgm"},
        {"diff", "good1.sgm"},
        {"diff", "good1.sgm", "good1.sgm", "good1.sgm"},
        {"diff", "--nonsense", "good1.sgm", "good1.sgm"},
    };
    for (const auto& arguments : cases) {
        const auto result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 2) << arguments[2];
        EXPECT_TRUE(contains(result.err, "vantrixer-cli: ")) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace vantrixer::testing
