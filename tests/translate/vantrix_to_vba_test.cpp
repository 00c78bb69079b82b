/*
 * Checks the translation from the Vantrix view to the VBA view, which share one MachineState.
 * rules() builds a table in which each entry sets some Vantrix fields and names the VBA value
 * expected from them. The parameterised test applies one entry to a varied state, translates and
 * compares. Two further tests cover the trace line for display control and the set of fields that
 * may change.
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

// The four flags as one number, in list order: N, C, Z, V from bit 3 down.
std::uint32_t flagNibble(const MachineState& s)
{
    // C and Z trade places against the status word, where Z is bit 30 and C bit 29: 0x40000000
    // gives 0b0010. Each flag has to be exactly 0 or 1, as a flagV of 2 would land in Z's bit.
    return std::uint32_t{s.flagN} << 3 | std::uint32_t{s.flagC} << 2 | std::uint32_t{s.flagZ} << 1 | s.flagV;
}

// Any non-zero state byte selects ARM and pc - 4, zero selects Thumb and pc - 2. The subtraction
// wraps in 32 bits: 0 - 2 and 2 - 4 both give 0xFFFFFFFE. The lambdas capture by value because
// they run long after this call has returned.
Rule nextPcRule(const char* name, std::uint8_t stateByte, std::uint32_t pc, std::uint32_t expected)
{
    return {name,
            [=](MachineState& s) {
                s.core.cpuStateBytes[0] = stateByte;
                s.core.registers[15] = pc;
            },
            [](const MachineState& s) { return s.nextPc; }, expected};
}

// The member pointer lets one helper serve both blendActive and windowActive. The first depends on
// bits 6 and 7 of position 38, the second on bits 13 and 14 of position 0. Words such as
// 0x00C00000, which is 0xC0 moved up 16 bits, show that the upper half is cut off before the test.
Rule ioWordRule(const std::string& name, std::size_t position, std::uint32_t word,
                std::uint8_t MachineState::*derived, std::uint32_t expected)
{
    return {name, [=](MachineState& s) { s.core.ioRegWords[position] = word; },
            [=](const MachineState& s) { return std::uint32_t{s.*derived}; }, expected};
}

std::vector<Rule> rules()
{
    const auto psr = [](std::uint32_t value) { return [value](MachineState& s) { s.core.psrFlags = value; }; };
    std::vector<Rule> all = {
        {"FlagBitsAllSet", psr(0xF0000000), flagNibble, 0b1111},
        {"LowPsrBitsIgnored", psr(0x0FFFFFFF), flagNibble, 0},
        {"Bit31IsN", psr(0x80000000), flagNibble, 0b1000},
        {"Bit30IsZ", psr(0x40000000), flagNibble, 0b0010},
        {"Bit29IsC", psr(0x20000000), flagNibble, 0b0100},
        {"Bit28IsV", psr(0x10000000), flagNibble, 0b0001},
        {"BlockModeCopied", [](MachineState& s) { s.core.blockMode = 0xCAFEF00D; },
         [](const MachineState& s) { return s.cpuMode; }, 0xCAFEF00D},
        {"CoreByte77Holding2", [](MachineState& s) { s.core.cpuStateBytes[2] = 2; },
         [](const MachineState& s) { return std::uint32_t{s.coreByte77}; }, 1},
        {"CoreByte77Zero", [](MachineState& s) { s.core.cpuStateBytes[2] = 0; },
         [](const MachineState& s) { return std::uint32_t{s.coreByte77}; }, 0},
        {"LcdCyclesFromTheBlockCopyAlone",
         [](MachineState& s) {
             // Two different values reveal the source: 0x9999 in the result would mean that the
             // copy had been read.
             s.core.blockLcdCycles = 0x1234;
             s.core.lcdCyclesCopy = 0x9999;
         },
         [](const MachineState& s) { return s.lcdCycles; }, 0x1234},
        nextPcRule("NextPcArm", 1, 0x08000010, 0x0800000C),
        nextPcRule("NextPcThumb", 0, 0x08000010, 0x0800000E),
        nextPcRule("NextPcThumbWrapsBelowZero", 0, 0, 0xFFFFFFFE),
        nextPcRule("NextPcArmWrapsBelowZero", 1, 2, 0xFFFFFFFE),
        nextPcRule("NextPcStateByte7CountsAsArm", 7, 0x100, 0xFC),
        ioWordRule("BlendBit6", 38, 0x0040, &MachineState::blendActive, 1),
        ioWordRule("BlendBit7", 38, 0x0080, &MachineState::blendActive, 1),
        ioWordRule("BlendOtherBitsOnly", 38, 0xFF3F, &MachineState::blendActive, 0),
        ioWordRule("BlendBitsAbove15Dropped", 38, 0x00C00000, &MachineState::blendActive, 0),
        ioWordRule("WindowBit13", 0, 0x2000, &MachineState::windowActive, 1),
        ioWordRule("WindowBit14", 0, 0x4000, &MachineState::windowActive, 1),
        ioWordRule("WindowBit15Alone", 0, 0x8000, &MachineState::windowActive, 0),
        ioWordRule("WindowOtherBitsOnly", 0, 0x9FFF, &MachineState::windowActive, 0),
        ioWordRule("WindowBitsAbove15Dropped", 0, 0x60000000, &MachineState::windowActive, 0),
        // Not carried by the Vantrix view: kept as they were.
        {"IntStateKept", [](MachineState& s) { s.intState = 0x5A; },
         [](const MachineState& s) { return std::uint32_t{s.intState}; }, 0x5A},
        {"CoreWord78Kept", [](MachineState& s) { s.coreWord78 = 0x12345; },
         [](const MachineState& s) { return s.coreWord78; }, 0x12345},
    };
    // The order must match cpuStateBytes 0 to 3, because the loop below uses one index for both
    // the byte and the field.
    const std::pair<const char*, std::uint8_t MachineState::*> stateBytes[] = {
        {"ArmState", &MachineState::armState},   {"CoreByte111", &MachineState::coreByte111},
        {"CoreByte77", &MachineState::coreByte77}, {"StopState", &MachineState::stopState},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // Copied out of the local table so that the lambda holds the member pointer itself; the
        // table is gone when the rule runs.
        const auto field = stateBytes[i].second;
        // 0x80 has bit 0 clear, so a result of 1 shows a test for non-zero rather than a masked
        // low bit.
        all.push_back({std::string(stateBytes[i].first) + "Normalised",
                       [i](MachineState& s) { s.core.cpuStateBytes[i] = 0x80; },
                       [field](const MachineState& s) { return std::uint32_t{s.*field}; }, 1});
    }
    // Timer k has its flag in state byte 4 + k, after the four processor bytes.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string timer = std::to_string(k);
        all.push_back({"TimerFlag" + timer + "Normalised", [k](MachineState& s) { s.core.cpuStateBytes[4 + k] = 255; },
                       [k](const MachineState& s) { return std::uint32_t{s.timerFlag[k]}; }, 1});
        all.push_back({"TimerFlag" + timer + "Zero", [k](MachineState& s) { s.core.cpuStateBytes[4 + k] = 0; },
                       [k](const MachineState& s) { return std::uint32_t{s.timerFlag[k]}; }, 0});
        // Adding k gives each timer its own value, 0xB0000002 for timer 2, so that swapped timers
        // show.
        all.push_back({"TimerWord1Of" + timer, [k](MachineState& s) { s.core.blockTimerWords[k] = 0xB0000000u + static_cast<std::uint32_t>(k); },
                       [k](const MachineState& s) { return s.timerWord1[k]; }, 0xB0000000u + static_cast<std::uint32_t>(k)});
    }
    // Positions outside the DMA address pairs, including the two that follow each channel's
    // addresses. Their words are cut to 16 bits: 0xABCD1234 becomes 0x1234.
    for (std::size_t i : {1, 38, 40, 45, 46, 51, 52, 57, 58, 63, 64, 65, 76}) {
        all.push_back({"IoRegister" + std::to_string(i) + "Truncated",
                       [i](MachineState& s) { s.core.ioRegWords[i] = 0xABCD1234; },
                       [i](const MachineState& s) { return std::uint32_t{s.ioRegs[i]}; }, 0x1234});
    }
    // The crossed DMA words: dmaRegisterWords goes to the ioRegs pair, the low 16 bits of
    // the ioRegWords pair to dmaAddress.
    for (std::size_t n = 0; n < 8; ++n) {
        const std::size_t low = dmaLowHalves[n];
        // Sets both sources at once so that the three rules below can tell them apart. 0x12345678
        // splits into 0x5678 at the low position and 0x1234 at the next. The words 0xFFFF1111 and
        // 0xEEEE2222 lose their upper halves and join as 0x22221111.
        const auto arrange = [n, low](MachineState& s) {
            s.dmaRegisterWords[n] = 0x12345678;
            s.core.ioRegWords[low] = 0xFFFF1111;
            s.core.ioRegWords[low + 1] = 0xEEEE2222;
        };
        const std::string address = "DmaAddress" + std::to_string(n);
        all.push_back({address + "LowHalf", arrange,
                       [low](const MachineState& s) { return std::uint32_t{s.ioRegs[low]}; }, 0x5678});
        all.push_back({address + "HighHalf", arrange,
                       [low](const MachineState& s) { return std::uint32_t{s.ioRegs[low + 1]}; }, 0x1234});
        all.push_back({address + "Address", arrange, [n](const MachineState& s) { return s.dmaAddress[n]; },
                       0x22221111});
    }
    return all;
}

class VantrixToVbaRule : public ::testing::TestWithParam<Rule> {};

// The varied state fills the target fields beforehand, so a translation that merely adds bits or
// skips a field is likely to show. The fixed seed makes a failure repeatable.
TEST_P(VantrixToVbaRule, GivesTheVbaValue)
{
    const Rule& rule = GetParam();
    auto state = testing::variedState(61);
    ASSERT_TRUE(state);
    rule.arrange(*state);
    translateVantrixToVba(*state, TraceSink());
    EXPECT_EQ(rule.observe(*state), rule.expected);
}

// rules() runs while tests are being registered, before any test body. GoogleTest needs the names
// to be unique and made of letters, digits and underscores, which a new rule's name must respect.
INSTANTIATE_TEST_SUITE_P(Rules, VantrixToVbaRule, ::testing::ValuesIn(rules()),
                         [](const ::testing::TestParamInfo<Rule>& info) { return info.param.name; });

// The traced number is the low 16 bits in capitals, without prefix or leading zeros: 0x12340403
// gives 403.
TEST(VantrixToVba, TracesTheDisplayControlInHexadecimal)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, ">> display control = 0\n"},
        {0xBEEF, ">> display control = BEEF\n"},
        {0x12340403, ">> display control = 403\n"},
        {0xFFFF0000, ">> display control = 0\n"},
    };
    for (const auto& [word, line] : cases) {
        auto state = testing::variedState(62);
        ASSERT_TRUE(state);
        state->core.ioRegWords[0] = word;
        std::string trace;
        translateVantrixToVba(*state, TraceSink(&trace));
        // Compares the whole text, so an additional trace line would fail as well.
        EXPECT_EQ(trace, line) << std::hex << word;
    }
}

// Only the VBA-view fields of the translation change; the Vantrix view is only read.
TEST(VantrixToVba, WritesOnlyItsFields)
{
    // An upper limit, not a list of required changes: a listed field that happens to stay the same
    // passes. A field newly written by the translation has to be added here.
    const std::vector<std::string> written = {
        "ioRegs", "lcdCycles", "timerFlag", "timerWord1", "dmaAddress", "blendActive", "windowActive",
        "flagN",  "flagC",     "flagZ",     "flagV",      "armState",   "coreByte111", "nextPc",
        "cpuMode", "coreByte77", "stopState",
    };
    for (std::uint32_t seed : {63u, 64u, 65u}) {
        auto state = testing::variedState(seed);
        const auto before = testing::variedState(seed);
        ASSERT_TRUE(state && before);
        // Saved separately because differingFields leaves the memory map out, and the twin state
        // holds addresses of its own areas.
        const auto map = state->core.memoryMap;
        translateVantrixToVba(*state, TraceSink());
        for (const std::string& name : testing::differingFields(*state, *before)) {
            EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name << " changed";
        }
        EXPECT_EQ(state->core.memoryMap, map);
    }
}

}  // namespace
}  // namespace vantrixer
