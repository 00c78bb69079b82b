/*
 * Carries a state through both translations, in each order, and checks what survives the round
 * trip. Each test builds two equal states from one seed, translates the first in place and keeps
 * the second as the reference. Most values must return unchanged, while flag bytes come back as 0
 * or 1, words that pass through 16-bit registers lose their upper half, and some fields are
 * derived anew.
 */
#include "support/test_support.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

namespace vantrixer {
namespace {

std::uint8_t asBit(std::uint8_t value)
{
    return value != 0 ? 1 : 0;
}

// Varied states hold mostly non-zero bytes; some zeros make the 0-or-1 rule show both ways.
std::unique_ptr<MachineState> preparedState(std::uint32_t seed)
{
    auto state = testing::variedState(seed);
    if (state) {
        state->flagZ = 0;
        // Odd seeds give 2 and even seeds 0, so seeds 71 to 74 cover both processor states, and
        // the 2 has to come back as 1.
        state->armState = seed % 2 == 0 ? 0 : 2;
        state->timerFlag[1] = 0;
        // Bytes 2 and 5 are the Vantrix-side places of coreByte77 and timerFlag[1], so both
        // directions meet zeros.
        state->core.cpuStateBytes[2] = 0;
        state->core.cpuStateBytes[5] = 0;
    }
    return state;
}

class ThereAndBack : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ThereAndBack, VbaViewComesBackThroughTheVantrixView)
{
    auto state = preparedState(GetParam());
    const auto before = preparedState(GetParam());
    ASSERT_TRUE(state && before);
    translateVbaToVantrix(*state);
    translateVantrixToVba(*state, TraceSink());

    EXPECT_EQ(state->cpuMode, before->cpuMode);
    EXPECT_EQ(state->lcdCycles, before->lcdCycles);
    EXPECT_EQ(state->timerWord1, before->timerWord1);
    EXPECT_EQ(state->ioRegs, before->ioRegs) << "all 77, the DMA positions included";
    EXPECT_EQ(state->dmaAddress, before->dmaAddress);

    EXPECT_EQ(state->flagN, asBit(before->flagN));
    EXPECT_EQ(state->flagC, asBit(before->flagC));
    EXPECT_EQ(state->flagZ, asBit(before->flagZ));
    EXPECT_EQ(state->flagV, asBit(before->flagV));
    EXPECT_EQ(state->armState, asBit(before->armState));
    // This byte crosses raw on the way out and is reduced to 0 or 1 only on the way back.
    EXPECT_EQ(state->coreByte111, asBit(before->coreByte111));
    EXPECT_EQ(state->coreByte77, asBit(before->coreByte77));
    EXPECT_EQ(state->stopState, asBit(before->stopState));
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(state->timerFlag[k], asBit(before->timerFlag[k])) << "timer " << k;
    }

    // Derived afresh from the program counter and the two control registers.
    const std::uint32_t pc = before->core.registers[15];
    EXPECT_EQ(state->nextPc, before->armState != 0 ? pc - 4 : pc - 2);
    EXPECT_EQ(state->blendActive, (before->ioRegs[38] & 0xC0) != 0 ? 1 : 0);
    EXPECT_EQ(state->windowActive, (before->ioRegs[0] & 0x6000) != 0 ? 1 : 0);

    // Neither translation carries these two, so they simply stay in place.
    EXPECT_EQ(state->intState, before->intState);
    EXPECT_EQ(state->coreWord78, before->coreWord78);
}

TEST_P(ThereAndBack, VantrixViewComesBackThroughTheVbaView)
{
    auto state = preparedState(GetParam());
    const auto before = preparedState(GetParam());
    ASSERT_TRUE(state && before);
    translateVantrixToVba(*state, TraceSink());
    translateVbaToVantrix(*state);

    const VantrixCoreBlock& core = state->core;
    const VantrixCoreBlock& was = before->core;
    EXPECT_EQ(core.blockMode, was.blockMode);
    EXPECT_EQ(core.blockLcdCycles, was.blockLcdCycles);
    EXPECT_EQ(core.blockTimerWords, was.blockTimerWords);
    EXPECT_EQ(state->dmaRegisterWords, before->dmaRegisterWords);
    for (std::size_t i = 0; i < core.ioRegWords.size(); ++i) {
        // The VBA view keeps 16 bits per position. DMA addresses travel by way of dmaAddress, yet
        // lose their upper halves just the same.
        EXPECT_EQ(core.ioRegWords[i], was.ioRegWords[i] & 0xFFFF) << "position " << i;
    }
    // Only bits 31 to 28 have a counterpart in the VBA flags; the others come back as zero.
    EXPECT_EQ(core.psrFlags, was.psrFlags & 0xF0000000);
    for (std::size_t i = 0; i < core.cpuStateBytes.size(); ++i) {
        EXPECT_EQ(core.cpuStateBytes[i], asBit(was.cpuStateBytes[i])) << "byte " << i;
    }
    // The copy takes the block's value, because the way to the VBA view reads only blockLcdCycles.
    EXPECT_EQ(core.lcdCyclesCopy, was.blockLcdCycles);
    EXPECT_EQ(core.blockReserved, 0u);
    EXPECT_EQ(core.registers, was.registers);
    EXPECT_EQ(core.opaqueState, was.opaqueState);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ThereAndBack, ::testing::Values(71u, 72u, 73u, 74u));

}  // namespace
}  // namespace vantrixer
