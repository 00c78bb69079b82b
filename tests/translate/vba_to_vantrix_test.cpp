/*
 * Checks the translation from the VBA view to the Vantrix view of the same MachineState. rules()
 * lists the cases, each with VBA fields to set, a Vantrix value to read and the number expected.
 * The parameterised test runs a case on a varied state, so leftovers in the target fields show. A
 * last test compares whole states to find stray writes, and translates a second time to show that
 * the result is stable.
 */
#include "support/test_support.h"
#include "translate/translation_rule.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vantrixer {
namespace {

using Rule = testing::TranslationRule;
using testing::dmaLowHalves;

// Takes the flags in status word order, bit 31 down to bit 28, which is not the order of the
// fields. All four are set each time, since one left over from the varied state would add a bit of
// its own.
void setFlags(MachineState& s, std::uint8_t n, std::uint8_t z, std::uint8_t c, std::uint8_t v)
{
    s.flagN = n;
    s.flagZ = z;
    s.flagC = c;
    s.flagV = v;
}

// The cases fix which bytes are normalised and which are copied raw: armState and the timer flags
// become 0 or 1, while coreByte111, coreByte77 and stopState keep values such as 2 or 200. Flags
// count as set when non-zero, so flagV holding 2 gives 0x10000000; shifting the 2 itself would
// give 0x20000000, which is C.
std::vector<Rule> rules()
{
    // The map cases show that entry 2 has its first word overwritten with a fixed address even
    // when it held 0, while its second word and entries 1 and 8 keep what was arranged.
    std::vector<Rule> all = {
        {"FlagNAlone", [](MachineState& s) { setFlags(s, 1, 0, 0, 0); },
         [](const MachineState& s) { return s.core.psrFlags; }, 0x80000000},
        {"FlagZAlone", [](MachineState& s) { setFlags(s, 0, 1, 0, 0); },
         [](const MachineState& s) { return s.core.psrFlags; }, 0x40000000},
        {"FlagCAlone", [](MachineState& s) { setFlags(s, 0, 0, 1, 0); },
         [](const MachineState& s) { return s.core.psrFlags; }, 0x20000000},
        {"FlagVHolding2", [](MachineState& s) { setFlags(s, 0, 0, 0, 2); },
         [](const MachineState& s) { return s.core.psrFlags; }, 0x10000000},
        {"AllFlagsHolding255", [](MachineState& s) { setFlags(s, 255, 255, 255, 255); },
         [](const MachineState& s) { return s.core.psrFlags; }, 0xF0000000},
        {"NoFlagsClearsEveryBit", [](MachineState& s) { setFlags(s, 0, 0, 0, 0); },
         [](const MachineState& s) { return s.core.psrFlags; }, 0},
        {"CpuModeCopied", [](MachineState& s) { s.cpuMode = 0xDEADBEEF; },
         [](const MachineState& s) { return s.core.blockMode; }, 0xDEADBEEF},
        {"ArmState2Normalised", [](MachineState& s) { s.armState = 2; },
         [](const MachineState& s) { return std::uint32_t{s.core.cpuStateBytes[0]}; }, 1},
        {"ArmState0", [](MachineState& s) { s.armState = 0; },
         [](const MachineState& s) { return std::uint32_t{s.core.cpuStateBytes[0]}; }, 0},
        {"CoreByte111Raw", [](MachineState& s) { s.coreByte111 = 2; },
         [](const MachineState& s) { return std::uint32_t{s.core.cpuStateBytes[1]}; }, 2},
        {"CoreByte77Raw", [](MachineState& s) { s.coreByte77 = 2; },
         [](const MachineState& s) { return std::uint32_t{s.core.cpuStateBytes[2]}; }, 2},
        {"StopStateRaw", [](MachineState& s) { s.stopState = 200; },
         [](const MachineState& s) { return std::uint32_t{s.core.cpuStateBytes[3]}; }, 200},
        {"LcdCyclesCopy", [](MachineState& s) { s.lcdCycles = 0x12345678; },
         [](const MachineState& s) { return s.core.lcdCyclesCopy; }, 0x12345678},
        {"BlockLcdCycles", [](MachineState& s) { s.lcdCycles = 0x12345678; },
         [](const MachineState& s) { return s.core.blockLcdCycles; }, 0x12345678},
        {"BlockReservedCleared", [](MachineState& s) { s.core.blockReserved = 0xFFFFFFFF; },
         [](const MachineState& s) { return s.core.blockReserved; }, 0},
        {"MapEntry2GetsTheWorkRamWord", [](MachineState& s) { s.core.memoryMap[2][0] = 0; },
         [](const MachineState& s) { return s.core.memoryMap[2][0]; }, 0x0200'9000},
        {"MapEntry1Kept", [](MachineState& s) { s.core.memoryMap[1][0] = 0x55; },
         [](const MachineState& s) { return s.core.memoryMap[1][0]; }, 0x55},
        {"MapEntry8Kept", [](MachineState& s) { s.core.memoryMap[8][0] = 0x56; },
         [](const MachineState& s) { return s.core.memoryMap[8][0]; }, 0x56},
        {"MapSecondWordKept", [](MachineState& s) { s.core.memoryMap[2][1] = 0x57; },
         [](const MachineState& s) { return s.core.memoryMap[2][1]; }, 0x57},
        {"ProgramCounterUntouched", [](MachineState& s) { s.core.registers[15] = 0x08000100; },
         [](const MachineState& s) { return s.core.registers[15]; }, 0x08000100},
        {"OpaqueStateUntouched", [](MachineState& s) { s.core.opaqueState[100] = 0x42; },
         [](const MachineState& s) { return std::uint32_t{s.core.opaqueState[100]}; }, 0x42},
    };
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string timer = std::to_string(k);
        // 128 has bit 0 clear, so the expected 1 depends on a test for non-zero.
        all.push_back({"TimerFlag" + timer + "Holding128", [k](MachineState& s) { s.timerFlag[k] = 128; },
                       [k](const MachineState& s) { return std::uint32_t{s.core.cpuStateBytes[4 + k]}; }, 1});
        // A different value for each timer, 0xA0000003 for the last, exposes a mixed-up index.
        all.push_back({"TimerWord1Of" + timer, [k](MachineState& s) { s.timerWord1[k] = 0xA0000000u + static_cast<std::uint32_t>(k); },
                       [k](const MachineState& s) { return s.core.blockTimerWords[k]; }, 0xA0000000u + static_cast<std::uint32_t>(k)});
    }
    // Ordinary positions, including the two after each channel's addresses.
    for (std::size_t i : {0, 38, 40, 45, 46, 51, 52, 57, 58, 63, 64, 65, 76}) {
        // The full 32-bit word must equal 0xFFFF. Stale upper bits from the varied state, or a
        // sign extension to 0xFFFFFFFF, would fail.
        all.push_back({"IoRegister" + std::to_string(i) + "ZeroExtended",
                       [i](MachineState& s) { s.ioRegs[i] = 0xFFFF; },
                       [i](const MachineState& s) { return s.core.ioRegWords[i]; }, 0xFFFF});
    }
    // The crossed DMA words: dmaAddress goes to the ioRegWords pair, the ioRegs pair to
    // dmaRegisterWords.
    for (std::size_t n = 0; n < 8; ++n) {
        // The high half sits at the next position: address 2 uses 47 and 48.
        const std::size_t low = dmaLowHalves[n];
        // Different values in the two sources show where each one goes. dmaAddress 0x12345678 is
        // split into 0x5678 and 0x1234, while the registers 0x1111 and 0x2222 are joined, the
        // second as the upper half, into 0x22221111.
        const auto arrange = [n, low](MachineState& s) {
            s.dmaAddress[n] = 0x12345678;
            s.ioRegs[low] = 0x1111;
            s.ioRegs[low + 1] = 0x2222;
        };
        const std::string address = "DmaAddress" + std::to_string(n);
        all.push_back({address + "LowHalf", arrange,
                       [low](const MachineState& s) { return s.core.ioRegWords[low]; }, 0x5678});
        all.push_back({address + "HighHalf", arrange,
                       [low](const MachineState& s) { return s.core.ioRegWords[low + 1]; }, 0x1234});
        all.push_back({address + "RegisterWord", arrange,
                       [n](const MachineState& s) { return s.dmaRegisterWords[n]; }, 0x22221111});
    }
    return all;
}

class VbaToVantrixRule : public ::testing::TestWithParam<Rule> {};

TEST_P(VbaToVantrixRule, GivesTheVantrixValue)
{
    // A reference is enough, as GoogleTest keeps the parameter for as long as the test runs.
    const Rule& rule = GetParam();
    auto state = testing::variedState(51);
    ASSERT_TRUE(state);
    // Has to come before the translation and after the null check, because it writes through the
    // state.
    rule.arrange(*state);
    translateVbaToVantrix(*state);
    EXPECT_EQ(rule.observe(*state), rule.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, VbaToVantrixRule, ::testing::ValuesIn(rules()),
                         [](const ::testing::TestParamInfo<Rule>& info) { return info.param.name; });

// Only the Vantrix-view fields of the translation change; the VBA view is only read.
TEST(VbaToVantrix, WritesOnlyItsFieldsAndTheMapAddresses)
{
    // Names the fields that are allowed to differ. The memory map is missing because
    // differingFields does not report it; it is compared separately below.
    const std::vector<std::string> written = {
        "core.psrFlags",  "core.blockMode",      "core.blockReserved",   "core.cpuStateBytes",
        "core.lcdCyclesCopy", "core.blockLcdCycles", "core.blockTimerWords", "core.ioRegWords",
        "dmaRegisterWords",
    };
    for (std::uint32_t seed : {52u, 53u, 54u}) {
        auto state = testing::variedState(seed);
        // The same seed gives an equal state, which stands for the values before translation.
        const auto before = testing::variedState(seed);
        ASSERT_TRUE(state && before);
        // Not const: this copy of the old map is turned into the expected one below.
        auto map = state->core.memoryMap;
        translateVbaToVantrix(*state);
        for (const std::string& name : testing::differingFields(*state, *before)) {
            EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name << " changed";
        }
        // Takes over the new first words of these seven entries, so the comparison accepts any
        // address there. Entry 1, the entries from 8 on and the second words must still match the
        // old map.
        for (std::size_t entry : {0, 2, 3, 4, 5, 6, 7}) {
            map[entry][0] = state->core.memoryMap[entry][0];
        }
        EXPECT_EQ(state->core.memoryMap, map) << "only the seven address words are written";

        // Running it again changes nothing.
        const auto core = state->core;
        // Kept from the first run. The second run reads the same VBA fields, so a difference would
        // mean that the translation also depends on its own output.
        const auto words = state->dmaRegisterWords;
        translateVbaToVantrix(*state);
        EXPECT_EQ(state->core.ioRegWords, core.ioRegWords);
        EXPECT_EQ(state->core.psrFlags, core.psrFlags);
        EXPECT_EQ(state->dmaRegisterWords, words);
    }
}

}  // namespace
}  // namespace vantrixer
