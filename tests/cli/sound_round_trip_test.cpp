// A game's sound through a round trip, through the real binary: without a base the sound
// variables are rebuilt from the registers a `.sv0` carries, with one they come from the base.
#include "convert/state_files.h"
#include "cli/cli_fixtures.h"

#include "formats/vba_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vantrixer {
namespace {

using testing::runCli;
using testing::TempDir;

const std::string rebuiltWarning = "a .sv0 file does not hold the VBA emulator's own sound state: it is rebuilt "
                                   "from the sound registers";

// A game playing: master on, both Direct Sound FIFOs, channel 1 with sweep and envelope, channel 3
// on bank 1, channel 4 silent after its note.
std::unique_ptr<MachineState> stateWithSound()
{
    auto state = testing::freshState();
    state->core.registers[15] = 0x08000200;
    state->nextPc = 0x08000200 - 4;
    state->cpuMode = 0x12;
    const std::pair<std::size_t, std::uint8_t> registers[] = {
        {0x60, 0x15}, {0x62, 0x40}, {0x63, 0xF2}, {0x64, 0x00}, {0x65, 0x86},  // channel 1
        {0x70, 0xC0}, {0x72, 0x10}, {0x73, 0x20}, {0x74, 0x00}, {0x75, 0x87},  // channel 3
        {0x79, 0xF1}, {0x7C, 0x21}, {0x7D, 0xC0},                              // channel 4
        {0x80, 0x77}, {0x81, 0xFF}, {0x82, 0x0E}, {0x83, 0x3B}, {0x84, 0x85},  // mixer
    };
    for (const auto& [offset, value] : registers) {
        state->ioMemory.bytes()[offset] = value;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        state->ioMemory.bytes()[0x90 + i] = static_cast<std::uint8_t>(0xF0 - i);
    }
    state->directSoundAWord2 = 12;  // FIFO A's count, which the .sv0 carries
    state->directSoundAOn = 1;
    return state;
}

class SoundRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = stateWithSound();
        testing::writeSv0(*state, folder / "game.sv0");
        testing::writeCartridge(folder / "game.gba", "SOUND");
    }

    std::unique_ptr<MachineState> readBack(const std::string& name)
    {
        auto state = testing::freshState();
        const Outcome read = readVbaFile(*state, folder / name, TraceSink());
        EXPECT_TRUE(read) << read.reason();
        return state;
    }

    TempDir folder;
};

TEST_F(SoundRoundTrip, WithoutABaseTheSoundIsRebuiltFromTheRegisters)
{
    const auto result = runCli({"to-sgm", "game.sv0", "--rom", "game.gba"}, folder.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("warning: game.sv0: " + rebuiltWarning), std::string::npos) << result.err;

    const auto back = readBack("game1.sgm");
    const auto& w = back->soundWord;
    EXPECT_EQ(w[7], 0x80u);                   // master enable
    EXPECT_EQ(w[4], 7u);                      // right level
    EXPECT_EQ(w[5], 7u);                      // left level
    EXPECT_EQ(w[6], 0xFFu);                   // every channel on both sides
    EXPECT_EQ(w[54], 0x330Eu);                // Direct Sound control
    EXPECT_EQ(back->soundWord62to66[3], 1u);  // FIFO B plays
    // Channel 1 plays at frequency 0x600 with the envelope from 15, its sweep set.
    EXPECT_EQ(w[9], 1u);
    EXPECT_EQ(w[11], 0x60000000u / (2048 - 0x600));
    EXPECT_EQ(w[10], 172u * (64 - 0));
    EXPECT_EQ(w[14], 15u);
    EXPECT_EQ(w[16], 689u * 2);
    EXPECT_EQ(w[19], 344u * 1);
    EXPECT_EQ(w[20], 5u);
    // Channel 3 plays bank 1 at frequency 0x700, half volume, the visible samples in both banks.
    EXPECT_EQ(w[32], 1u);
    EXPECT_EQ(w[34], 0x30000000u / (2048 - 0x700));
    EXPECT_EQ(w[37], 1u);
    EXPECT_EQ(back->soundExtraWord1, 1u);
    EXPECT_EQ(back->soundExtraBlock0[0], 0xF0);
    EXPECT_EQ(back->soundExtraBlock0[16 + 15], 0xF0 - 15);
    // Channel 4's note has ended (its status bit is clear): set up, not playing.
    EXPECT_EQ(w[38], 0u);
    EXPECT_EQ(w[42], 2u);
    EXPECT_EQ(w[48], 0x40u);
    // What the .sv0 carries stays.
    EXPECT_EQ(back->directSoundAWord2, 12u);
    EXPECT_EQ(back->directSoundAOn, 1);

    // --strict takes the warning as a refusal; convert warns alike.
    const auto strict = runCli({"to-sgm", "--strict", "game.sv0", "--rom", "game.gba", "-o", "strict1.sgm"},
                               folder.path());
    EXPECT_EQ(strict.exitStatus, 1);
    EXPECT_NE(strict.err.find("not converted (--strict): game.sv0: " + rebuiltWarning), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "strict1.sgm"));
    const auto detected = runCli({"convert", "game.sv0", "--rom", "game.gba", "-o", "auto1.sgm"}, folder.path());
    EXPECT_EQ(detected.exitStatus, 0);
    EXPECT_NE(detected.err.find(rebuiltWarning), std::string::npos);
    EXPECT_EQ(readBack("auto1.sgm")->soundWord, w);
}

TEST_F(SoundRoundTrip, ABaseKeepsItsSoundAndItsInterruptCount)
{
    auto base = testing::variedState(30);
    base->intState = 6;  // cycles until a pending interrupt is taken
    base->soundExtraWord1 = 1;
    base->soundExtraWord2 = 0;
    base->soundExtraWord3 = 1;
    testing::writeSgm(*base, folder / "base1.sgm", "SOUND");

    const auto result =
        runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "--base", "base1.sgm", "-o", "back1.sgm"}, folder.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err.find(rebuiltWarning), std::string::npos) << result.err;

    const auto back = readBack("back1.sgm");
    EXPECT_EQ(back->intState, 6u);
    EXPECT_EQ(back->soundExtraBlock0, base->soundExtraBlock0);
    EXPECT_EQ(back->soundExtraWord1, 1u);
    EXPECT_EQ(back->soundExtraWord2, 0u);
    EXPECT_EQ(back->soundExtraWord3, 1u);
    EXPECT_EQ(back->soundWord, base->soundWord);
    EXPECT_EQ(back->soundBlock69, base->soundBlock69);
    // Direct Sound A as the .sv0 has it.
    EXPECT_EQ(back->directSoundAWord2, 12u);
}

TEST_F(SoundRoundTrip, SoundOffIsRebuiltWithoutAWarning)
{
    auto state = stateWithSound();
    state->ioMemory.bytes()[0x84] = 0x0F;  // master enable off, status bits left set
    testing::writeSv0(*state, folder / "quiet.sv0");
    const auto result = runCli({"to-sgm", "quiet.sv0", "--rom", "game.gba", "--strict", "-o", "quiet1.sgm"}, folder.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto back = readBack("quiet1.sgm");
    EXPECT_EQ(back->soundWord[7], 0u);
    EXPECT_EQ(back->soundWord[9], 0u);
    EXPECT_EQ(back->soundWord[4], 7u);  // the levels are set all the same
}

}  // namespace
}  // namespace vantrixer
