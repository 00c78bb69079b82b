/*
 * Checks what a machine state holds right after creation, how its memory areas are sized and laid
 * out, and what a reset leaves behind. Expected values are written out as literals or taken from a
 * second fresh state, so a deliberate change of a default checked here needs a change here too.
 * The states mostly come from freshState and variedState, which may return null, so the pointer is
 * asserted before the first dereference. Where separation or sameness between states matters, a
 * test keeps two alive at once and compares them.
 */
#include "state/machine_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrixer {
namespace {

// An empty span passes too, so a caller that needs the bytes to be there must check that
// separately, as the area loop below does with exists().
bool allZero(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

TEST(MachineState, StartsWithTheSpecifiedNonZeroValuesOnly)
{
    const auto state = testing::freshState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->lcdCycles, 960u);
    EXPECT_EQ(state->armState, 1);
    EXPECT_EQ(state->coreByte111, 1);
    EXPECT_EQ(state->cpuMode, 0x1Fu);
    EXPECT_EQ(state->eepromSize, 512u);
    EXPECT_EQ(state->flashSize, 0x10000u);
    EXPECT_EQ(state->soundScale, 2u);

    // The sound words: only positions 0, 2, 3, 43 and 53 start non-zero.
    for (std::size_t i = 0; i < state->soundWord.size(); ++i) {
        // The chain is read left to right and ends in 0: index 1 falls through each case and must
        // be zero, while 2 and 3 share 760.
        const std::uint32_t expected = i == 0 ? 1 : (i == 2 || i == 3) ? 760 : i == 43 ? 0x7F : i == 53 ? 0x3FF : 0;
        EXPECT_EQ(state->soundWord[i], expected) << "soundWord" << i;
    }
    // Generic because the arrays checked with it need not hold bytes, which is what allZero takes.
    const auto zeroWords = [](const auto& values) {
        return std::all_of(values.begin(), values.end(), [](auto v) { return v == 0; });
    };
    EXPECT_TRUE(zeroWords(state->ioRegs));
    EXPECT_TRUE(zeroWords(state->timerFlag));
    EXPECT_TRUE(zeroWords(state->dmaAddress));
    EXPECT_TRUE(zeroWords(state->core.registers));
    EXPECT_TRUE(zeroWords(state->core.ioRegWords));
    EXPECT_TRUE(zeroWords(state->dmaRegisterWords));
    EXPECT_EQ(state->stopState, 0);
    EXPECT_EQ(state->intState, 0);
    EXPECT_EQ(state->nextPc, 0u);
    EXPECT_EQ(state->core.psrFlags, 0u);
    EXPECT_TRUE(allZero(state->eepromData));
    EXPECT_TRUE(allZero(state->flashData.bytes()));
    EXPECT_TRUE(allZero(state->core.opaqueState));
    for (const MemoryArea* area : {&state->systemRom, &state->workRam, &state->internalRam, &state->ioMemory,
                                   &state->paletteRam, &state->videoRam, &state->objectRam, &state->pixelBuffer}) {
        EXPECT_TRUE(area->exists());
        EXPECT_TRUE(allZero(area->bytes()));
    }
}

TEST(MachineState, MemoryAreasHaveTheirSizes)
{
    const auto state = testing::freshState();
    ASSERT_TRUE(state);
    // Literals rather than named constants such as workRamSize, so a changed constant shows up
    // here as a failure.
    EXPECT_EQ(state->systemRom.bytes().size(), 16'384u);
    EXPECT_EQ(state->workRam.bytes().size(), 262'144u);
    EXPECT_EQ(state->internalRam.bytes().size(), 32'768u);
    EXPECT_EQ(state->ioMemory.bytes().size(), 1'024u);
    EXPECT_EQ(state->paletteRam.bytes().size(), 1'024u);
    EXPECT_EQ(state->videoRam.bytes().size(), 131'072u);
    EXPECT_EQ(state->objectRam.bytes().size(), 1'024u);
    EXPECT_EQ(state->pixelBuffer.bytes().size(), 156'168u);
}

// A fresh state's areas lie side by side in one block: writing each whole reaches no other,
// nor another state's.
TEST(MachineState, AFreshStatesAreasShareNoByte)
{
    const auto state = testing::freshState();
    const auto other = testing::freshState();
    ASSERT_TRUE(state && other);
    // All areas are filled before the first is checked; with an overlap, a later fill would have
    // destroyed an earlier area's mark.
    for (const MemoryAreaRow& row : memoryAreaRows) {
        const auto bytes = ((*state).*row.area).bytes();
        // The mark is the row's index plus one: the first row writes 1, the second 2. Starting at
        // 1 keeps it apart from the zeros of an untouched area.
        std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(&row - memoryAreaRows.data() + 1));
    }
    for (const MemoryAreaRow& row : memoryAreaRows) {
        const auto bytes = ((*state).*row.area).bytes();
        const auto mark = static_cast<std::uint8_t>(&row - memoryAreaRows.data() + 1);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [mark](std::uint8_t b) { return b == mark; }))
            << "area " << static_cast<int>(mark);
        EXPECT_TRUE(allZero(((*other).*row.area).bytes())) << "area " << static_cast<int>(mark);
    }
}

// Fixed words of the shape the emulator's own addresses have, the same in every state:
// non-zero, distinct, page-aligned, far enough apart for each area, entries 0 and 2 to 7 only.
TEST(MachineState, MemoryMapHoldsSevenFixedAreaWordsAndNothingElse)
{
    const auto state = testing::freshState();
    const auto other = testing::freshState();
    ASSERT_TRUE(state && other);
    const auto& map = state->core.memoryMap;
    // Both states are alive, so their areas sit at different addresses; equal maps show that the
    // words do not depend on those addresses.
    EXPECT_EQ(map, other->core.memoryMap);
    const std::pair<std::size_t, std::size_t> areas[] = {{0, systemRomSize}, {2, workRamSize},
                                                         {3, internalRamSize}, {4, ioMemorySize},
                                                         {5, paletteRamSize}, {6, videoRamSize},
                                                         {7, objectRamSize}};
    for (const auto& [entry, size] : areas) {
        EXPECT_NE(map[entry][0], 0u) << "entry " << entry;
        EXPECT_EQ(map[entry][0] % 0x1000, 0u) << "entry " << entry;
        for (const auto& [otherEntry, otherSize] : areas) {
            // The subtraction is unsigned, so only the pair with the other word higher is
            // measured. With words 0x3000 and 0x1000, the difference 0x2000 is held against the
            // size of the lower area; the swapped pair is skipped.
            if (otherEntry != entry && map[otherEntry][0] > map[entry][0]) {
                EXPECT_GE(map[otherEntry][0] - map[entry][0], size) << "entries " << entry << " and " << otherEntry;
            }
            // Equal words slip past the greater-than test above, so they need this check of their
            // own.
            if (otherEntry != entry) {
                EXPECT_NE(map[otherEntry][0], map[entry][0]) << "entries " << entry << " and " << otherEntry;
            }
        }
    }
    for (std::size_t n = 0; n < map.size(); ++n) {
        EXPECT_EQ(map[n][1], 0u) << "second word of entry " << n;
        if (n == 1 || n >= 8) {
            EXPECT_EQ(map[n][0], 0u) << "entry " << n;
        }
    }
}

TEST(MachineState, AStateWithoutAreasSaysSo)
{
    // A default-constructed state has no area memory until createMemoryAreas gives it some; until
    // then bytes() is an empty span.
    MachineState bare;
    EXPECT_FALSE(bare.hasMemoryAreas());
    EXPECT_TRUE(bare.workRam.bytes().empty());
    ASSERT_TRUE(createMemoryAreas(bare));
    EXPECT_TRUE(bare.hasMemoryAreas());
}

// A batch worker reuses one state: reset, it must be a fresh state in every field and area,
// the memory map included, and keep the memory it had.
TEST(MachineState, ResetGivesAFreshStateInTheSameMemory)
{
    auto state = testing::variedState(31);
    const auto fresh = testing::freshState();
    ASSERT_TRUE(state && fresh);
    // Taken before the reset, so that the comparison below can tell reused memory from newly
    // allocated memory.
    const std::uint8_t* workRam = state->workRam.bytes().data();
    const std::uint8_t* pixels = state->pixelBuffer.bytes().data();
    resetMachineState(*state);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // names of the fields that differ.
    EXPECT_EQ(testing::differingFields(*state, *fresh), std::vector<std::string>{});
    EXPECT_EQ(state->workRam.bytes().data(), workRam);
    EXPECT_EQ(state->pixelBuffer.bytes().data(), pixels);
    EXPECT_TRUE(state->hasMemoryAreas());
    // differingFields does not look at the memory map, so it is compared here.
    EXPECT_EQ(state->core.memoryMap, fresh->core.memoryMap);
    const auto systemRom = state->systemRom.bytes();
    EXPECT_TRUE(std::all_of(systemRom.begin(), systemRom.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace vantrixer
