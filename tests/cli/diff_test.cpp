// `diff` compares two save states field by field in the VBA view.
#include "cli_fixtures.h"
#include "translate/translate.h"

#include <gtest/gtest.h>
#include <sstream>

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
        state->flashData.bytes()[i] = static_cast<std::uint8_t>(i * 7);
    }
    return state;
}

// The two lines that name the files.
std::string header(const std::string& a, const std::string& b)
{
    const auto kind = [](const std::string& file) {
        return file.ends_with(".sv0") ? ", a Vantrix save state (.sv0)\n" : ", a VBA save state (.sgm)\n";
    };
    return "A: " + a + kind(a) + "B: " + b + kind(b);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(Diff, EqualStatesSaySoAndExitZero)
{
    TempDir folder;
    auto state = variedState(21);
    writeSgm(*state, folder / "a1.sgm");
    writeUncompressedSgm(*state, folder / "b1.sgm");

    const auto result = runCli({"diff", "a1.sgm", "b1.sgm"}, folder.path());
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.out, header("a1.sgm", "b1.sgm") + "no differences\n");
    EXPECT_EQ(result.err, "");

    const auto quiet = runCli({"diff", "-q", "a1.sgm", "b1.sgm"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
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
                  "A: before1.sgm, a VBA save state (.sgm)\n"
                  "B: after1.sgm, a VBA save state (.sgm)\n"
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
    for (std::string line; std::getline(lines, line) && line.find("fields differ") == std::string::npos;) {
        if (line.empty() || line.starts_with("A: ") || line.starts_with("B: ")) {
            continue;  // the header naming the two files
        }
        EXPECT_TRUE(line.starts_with("soundWord")) << line;
    }
    // The .sv0 itself is compared in the VBA view too.
    const auto mixed = runCli({"diff", "game1.sgm", "game.sv0"}, folder.path());
    EXPECT_EQ(mixed.exitStatus, 0) << mixed.out;
}

TEST(Diff, MarksWhatASv0DoesNotHoldAndSignificantLeavesItOut)
{
    TempDir folder;
    auto state = portableState();
    state->pixelBuffer.bytes()[500] = 9;
    state->soundWord[3] = 77;
    state->flashData.bytes()[70'000] = 1;  // past the half that a .sv0 holds
    state->flashData.bytes()[10] ^= 0xFF;  // in it
    writeSgm(*state, folder / "full1.sgm");
    writeSv0(*state, folder / "full.sv0");
    state->workRam.bytes()[5] ^= 0x01;
    writeSv0(*state, folder / "other.sv0");

    const auto all = runCli({"diff", "full1.sgm", "other.sv0"}, folder.path());
    EXPECT_EQ(all.exitStatus, 1);
    EXPECT_EQ(all.out,
              header("full1.sgm", "other.sv0") +
                  "workRam            1 of 262,144 bytes differ, the first at offset 5 (0x5): 0x00  0x01\n"
                  "pixelBuffer        1 of 156,168 bytes differ, the first at offset 500 (0x1F4): 0x09  0x00"
                  "  (not in a .sv0)\n"
                  "flashData 2nd half 1 of 65,536 bytes differ, the first at offset 70000 (0x11170): 0x01  0x00"
                  "  (not in a .sv0)\n"
                  // a .sv0 read into a new state leaves the sound words at their initial values
                  "soundWord3         0x0000004D  0x000002F8  (not in a .sv0)\n"
                  "4 fields differ, 3 of them not in a .sv0 (--significant leaves them out)\n");

    const auto significant = runCli({"diff", "--significant", "full1.sgm", "other.sv0"}, folder.path());
    EXPECT_EQ(significant.exitStatus, 1);
    EXPECT_EQ(significant.out,
              header("full1.sgm", "other.sv0") +
                  "workRam            1 of 262,144 bytes differ, the first at offset 5 (0x5): 0x00  0x01\n"
                  "1 field differs (--significant left out 3 fields not in a .sv0)\n");

    // Only what a .sv0 does not hold differs: equal as far as it matters.
    const auto same = runCli({"diff", "--significant", "full1.sgm", "full.sv0"}, folder.path());
    EXPECT_EQ(same.exitStatus, 0) << same.out;
    EXPECT_EQ(same.out, header("full1.sgm", "full.sv0") +
                            "no differences (--significant left out 3 fields not in a .sv0)\n");
    EXPECT_EQ(runCli({"diff", "-q", "--significant", "full1.sgm", "full.sv0"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(runCli({"diff", "-q", "full1.sgm", "full.sv0"}, folder.path()).exitStatus, 1);
}

// Every field of the VBA view holds something other than its initial value: a round trip
// without --base changes only fields marked as not in a .sv0, among them one of each kind.
TEST(Diff, ARoundTripLosesExactlyTheMarkedFields)
{
    TempDir folder;
    auto state = variedState(23);
    // What a .sv0 derives (the flags as bits, nextPc, blendActive, ...) made to agree, as in
    // any state an emulator writes.
    translateVbaToVantrix(*state);
    translateVantrixToVba(*state, TraceSink());
    state->directSoundAOn = 1;  // a .sv0 holds it as a byte of 0 or 1
    state->flashSize = 131'072;
    state->eepromSize = 8'192;  // the initial value is 512
    writeSgmWithVersion(*state, folder / "game1.sgm", 9);
    writeCartridge(folder / "game.gba", "FIXTURE GAME");
    ASSERT_EQ(runCli({"to-sv0", "game1.sgm"}, folder.path()).exitStatus, 0);
    ASSERT_EQ(runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "back1.sgm"}, folder.path()).exitStatus, 0);

    const auto result = runCli({"diff", "game1.sgm", "back1.sgm"}, folder.path());
    EXPECT_EQ(result.exitStatus, 1);
    const auto lines = linesOf(result.out);
    ASSERT_GE(lines.size(), 3u) << result.out;
    std::vector<std::string> names;
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].ends_with("  (not in a .sv0)")) << lines[i];
        names.push_back(lines[i].substr(0, lines[i].find(' ')));
    }
    // One of each kind that the VBA emulator keeps and a .sv0 does not.
    for (const char* lost : {"version", "intState", "coreWord78", "pixelBuffer", "eepromByte4", "eepromSize",
                             "flashSize", "flashData", "soundWord0", "soundBlock69"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), lost), names.end()) << lost << "\n" << result.out;
    }
    EXPECT_TRUE(contains(result.out, "flashData 2nd half ")) << result.out;

    const auto significant = runCli({"diff", "--significant", "game1.sgm", "back1.sgm"}, folder.path());
    EXPECT_EQ(significant.exitStatus, 0) << significant.out;
    EXPECT_TRUE(significant.out.ends_with("\nno differences (--significant left out " +
                                          std::to_string(names.size()) + " fields not in a .sv0)\n"))
        << significant.out;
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
    EXPECT_EQ(result.out, header("eight1.sgm", "nine1.sgm") +
                              "version            8  9  (not in a .sv0)\n"
                              "romName            \"FIXTURE GAME\"  \"OTHER NAME\"\n"
                              "2 fields differ, 1 of them not in a .sv0 (--significant leaves it out)\n");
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
    EXPECT_EQ(differ.out, header("a1.sgm", "b1.sgm") +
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
