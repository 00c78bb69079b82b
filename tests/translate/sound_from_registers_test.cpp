#include "translate/sound_from_registers.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vantrixer {
namespace {

// Register bytes (I/O offset, value) and the sound variables they give (soundVarList position,
// value), each worked out by hand from the emulator's register handler: length 172 x (64 - n)
// (channel 3: 172 x (256 - n)), envelope step 689 x n, sweep step 344 x n, tone skip
// 0x60000000 / (2048 - f), wave skip 0x30000000 / (2048 - f), noise skip (ratio << 8) / 5.
struct SoundCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> registers;
    std::vector<std::pair<std::size_t, std::uint32_t>> words;
};

const SoundCase soundCases[] = {
    {"MasterLevelsAndBalance",
     {{0x80, 0x53}, {0x81, 0xA5}, {0x84, 0x80}},
     {{4, 3}, {5, 5}, {6, 0xA5}, {7, 0x80}, {9, 0}, {23, 0}, {32, 0}, {38, 0}}},
    {"Channel1PlayingWithSweepAndEnvelope",
     {{0x60, 0x2B}, {0x62, 0x81}, {0x63, 0xA3}, {0x64, 0x00}, {0x65, 0xC7}, {0x84, 0x81}},
     {{9, 1}, {10, 10'836}, {11, 6'291'456}, {12, 0}, {13, 0x40}, {14, 10}, {15, 2'067}, {16, 2'067}, {17, 0},
      {18, 688}, {19, 688}, {20, 3}, {21, 8}, {22, 0}}},
    // The same registers, but the note has ended: settings stay, the volume is not set.
    {"Channel1Ended",
     {{0x60, 0x2B}, {0x62, 0x81}, {0x63, 0xA3}, {0x64, 0x00}, {0x65, 0xC7}, {0x84, 0x80}},
     {{9, 0}, {10, 10'836}, {11, 6'291'456}, {14, 0}, {15, 0}, {16, 2'067}, {18, 688}, {20, 3}}},
    {"MasterOffStopsEveryChannel",
     {{0x65, 0x80}, {0x6D, 0x80}, {0x70, 0x80}, {0x7D, 0x80}, {0x84, 0x0F}},
     {{7, 0}, {9, 0}, {23, 0}, {32, 0}, {38, 0}}},
    {"Channel2HighestFrequencyRisingEnvelope",
     {{0x68, 0x3F}, {0x69, 0xF8}, {0x6C, 0xFF}, {0x6D, 0x87}, {0x84, 0x82}},
     {{23, 1}, {24, 172}, {25, 1'610'612'736}, {26, 0}, {27, 0}, {28, 15}, {29, 0}, {30, 0}, {31, 8}}},
    {"Channel3BothBanks",
     {{0x70, 0xE0}, {0x72, 0x00}, {0x73, 0x60}, {0x74, 0x00}, {0x75, 0x44}, {0x84, 0x84}},
     {{32, 1}, {33, 44'032}, {34, 786'432}, {35, 0}, {36, 0x40}, {37, 3}}},
    // Playing needs the channel enabled (bit 7 of its select register).
    {"Channel3Disabled", {{0x70, 0x40}, {0x72, 0xFF}, {0x73, 0x80}, {0x84, 0x84}}, {{32, 0}, {33, 172}, {37, 0}}},
    {"Channel4SevenStepNoise",
     {{0x78, 0x20}, {0x79, 0x71}, {0x7C, 0x3A}, {0x7D, 0xC0}, {0x84, 0x88}},
     {{38, 1}, {39, 5'504}, {40, 13'421'772}, {41, 0}, {42, 3}, {43, 0x7FFF}, {44, 838'860}, {45, 0}, {46, 8},
      {47, 0}, {48, 0x40}, {49, 7}, {50, 689}, {51, 689}, {52, 0}}},
    // Shift clocks 14 and 15 divide by 1; a fifteen-step register starts at 0x7F.
    {"Channel4FastestClock",
     {{0x7C, 0xE0}, {0x84, 0x88}},
     {{38, 1}, {40, 53'687'091}, {42, 14}, {43, 0x7F}, {44, 53'687'091}, {46, 0}}},
    {"DirectSoundControl",
     {{0x82, 0x0E}, {0x83, 0xFB}},
     {{54, 0x730E}}},
    // What runs between register writes, and the emulator's own settings, start afresh.
    {"StartUpValues",
     {},
     {{0, 1}, {1, 0}, {2, 760}, {3, 760}, {8, 0}, {11, 786'432}, {43, 0x7F}, {53, 0x3FF}}},
};

class SoundFromRegisters : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundFromRegisters, GivesTheValuesOfTheEmulatorsRegisterHandler)
{
    const SoundCase& c = GetParam();
    // Whatever the state held before: the result depends on the registers alone.
    for (const bool varied : {false, true}) {
        const auto state = varied ? testing::variedState(5) : testing::freshState();
        ASSERT_TRUE(state);
        std::fill(state->ioMemory.bytes().begin(), state->ioMemory.bytes().end(), std::uint8_t{0});
        for (const auto& [offset, value] : c.registers) {
            state->ioMemory.bytes()[offset] = value;
        }
        soundFromRegisters(*state);
        for (const auto& [position, value] : c.words) {
            EXPECT_EQ(state->soundWord.at(position), value) << "soundWord" << position;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registers, SoundFromRegisters, ::testing::ValuesIn(soundCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundFromRegistersState, WaveBanksFifoBAndWhatTheSv0Carries)
{
    auto rebuilt = testing::variedState(6);
    auto again = testing::variedState(7);
    ASSERT_TRUE(rebuilt && again);
    auto io = rebuilt->ioMemory.bytes();
    ASSERT_EQ(io.size(), ioMemorySize);
    std::fill(io.begin(), io.end(), std::uint8_t{0});
    io[0x70] = 0xE0;  // bank 1 plays, both banks as one wave
    io[0x73] = 0x80;  // forced 75 % output
    io[0x82] = 0x00;
    io[0x83] = 0x70;  // FIFO B on both sides, on timer 1
    for (std::size_t i = 0; i < 16; ++i) {
        io[0x90 + i] = static_cast<std::uint8_t>(0x10 + i);
    }
    std::copy(io.begin(), io.end(), again->ioMemory.bytes().begin());
    // Its Direct Sound A values stand for those a .sv0 carries.
    const auto carried = testing::variedState(6);
    soundFromRegisters(*rebuilt);
    soundFromRegisters(*again);

    EXPECT_EQ(rebuilt->soundExtraWord1, 1u);
    EXPECT_EQ(rebuilt->soundExtraWord2, 1u);
    EXPECT_EQ(rebuilt->soundExtraWord3, 1u);
    for (std::size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(rebuilt->soundExtraBlock0[i], 0x10 + i % 16) << "wave byte " << i;
    }
    // FIFO B starts empty; FIFO A's bytes are in no register either.
    EXPECT_EQ(rebuilt->soundWord62to66, (std::array<std::uint32_t, 5>{0, 0, 0, 1, 1}));
    const auto zero = [](const auto& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(zero(rebuilt->soundBlock67));
    EXPECT_EQ(rebuilt->soundWord68, 0u);
    EXPECT_TRUE(zero(rebuilt->soundBlock60));
    // The mixing buffers, too.
    EXPECT_TRUE(zero(rebuilt->soundBlock69));
    EXPECT_TRUE(zero(rebuilt->soundBlock70));

    EXPECT_EQ(rebuilt->directSoundAWord1, carried->directSoundAWord1);
    EXPECT_EQ(rebuilt->directSoundAWord2, carried->directSoundAWord2);
    EXPECT_EQ(rebuilt->directSoundAWord3, carried->directSoundAWord3);
    EXPECT_EQ(rebuilt->directSoundAOn, carried->directSoundAOn);
    EXPECT_EQ(rebuilt->directSoundATimer, carried->directSoundATimer);
    EXPECT_EQ(rebuilt->directSoundAByte, carried->directSoundAByte);
    // Nothing else of the sound depends on what the state held.
    EXPECT_EQ(rebuilt->soundWord, again->soundWord);
    EXPECT_EQ(rebuilt->soundExtraBlock0, again->soundExtraBlock0);
    EXPECT_FALSE(rebuilt->soundFromSgm);
}

}  // namespace
}  // namespace vantrixer
