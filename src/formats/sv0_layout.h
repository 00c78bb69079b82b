/*
 * Fixes the .sv0 layout in two forms that are compared at compile time: a table of named sections
 * with offsets and sizes, and a traversal that visits the state's fields in file order. Code that
 * needs a single value takes its offset from the table, while the decoder and encoder run the
 * traversal. A change that makes the total sizes of the two disagree stops the build. The shape
 * types at the end take the place of a machine state, so that the traversal can run without real
 * memory.
 */
#pragma once

// A `.sv0` file: no header, no checksum, every field at a fixed offset.
//
//   offset   bytes    content
//        0    2,896   VantrixCoreBlock
//                       0  registers (45 x u32)      192  cpuStateBytes (8 x u8)
//                     180  psrFlags                  200  lcdCyclesCopy
//                     184  blockMode                 204  blockLcdCycles
//                     188  blockReserved             208  blockTimerWords (4 x u32)
//                                                    224  ioRegWords (77 x u32)
//                                                    532  opaqueState (316 bytes)
//                                                    848  memoryMap (256 x 2 x u32)
//    2,896  262,144   workRam
//  265,040   32,768   internalRam
//  297,808    1,024   ioMemory
//  298,832    1,024   paletteRam
//  299,856  131,072   videoRam
//  430,928    1,024   objectRam
//  431,952   65,536   flashData, first half
//  497,488    8,192   eepromData
//  505,680       86   tail: timerWord2/3 pairs, dmaRegisterWords, saveType, direct sound A
//                     -> 505,766 bytes

#include "formats/layout_table.h"
#include "state/machine_state.h"

#include <array>
#include <cstddef>

namespace vantrixer {

// The traversal passes this as the leading byte count, so bytes from 65,536 on are neither written
// nor restored.
inline constexpr std::size_t sv0FlashBytes = 65'536;  // only the first half of flashData

// Rows stand in file order, and each offset is the previous offset plus the previous size:
// saveType at 505,744 takes 4 bytes, so directSoundAWord1 starts at 505,748. Resizing one row
// means moving all rows after it.
inline constexpr std::array<LayoutSection, 28> sv0Sections{{
    {"registers", 0, 180},
    {"psrFlags", 180, 4},
    {"blockMode", 184, 4},
    {"blockReserved", 188, 4},
    {"cpuStateBytes", 192, 8},
    {"lcdCyclesCopy", 200, 4},
    {"blockLcdCycles", 204, 4},
    {"blockTimerWords", 208, 16},
    {"ioRegWords", 224, 4 * ioRegisterCount},
    {"opaqueState", 532, opaqueStateSize},
    {"memoryMap", 848, memoryMapEntries * 8},
    {"workRam", 2'896, workRamSize},
    {"internalRam", 265'040, internalRamSize},
    {"ioMemory", 297'808, ioMemorySize},
    {"paletteRam", 298'832, paletteRamSize},
    {"videoRam", 299'856, videoRamSize},
    {"objectRam", 430'928, objectRamSize},
    {"flashData", 431'952, sv0FlashBytes},
    {"eepromData", 497'488, eepromDataSize},
    {"timerWords", 505'680, 8 * timerCount},  // timerWord2[k], timerWord3[k] for each timer
    {"dmaRegisterWords", 505'712, 4 * dmaAddressCount},
    {"saveType", 505'744, 4},
    {"directSoundAWord1", 505'748, 4},
    {"directSoundAWord2", 505'752, 4},
    {"directSoundAWord3", 505'756, 4},
    {"directSoundATimer", 505'760, 4},
    {"directSoundAOn", 505'764, 1},
    {"directSoundAByte", 505'765, 1},
}};
static_assert(sectionsAreContiguous(sv0Sections));

// Runs only at compile time, so the name lookups below leave nothing but constants in the program.
consteval std::size_t sv0Offset(std::string_view name)
{
    return sectionNamed(sv0Sections, name).offset;
}

// The core block opens the file, so these offsets count equally from the block's start and from
// the file's.
inline constexpr std::size_t sv0CoreOffsetRegisters = sv0Offset("registers");
inline constexpr std::size_t sv0CoreOffsetPsrFlags = sv0Offset("psrFlags");
inline constexpr std::size_t sv0CoreOffsetBlockMode = sv0Offset("blockMode");
inline constexpr std::size_t sv0CoreOffsetCpuStateBytes = sv0Offset("cpuStateBytes");
inline constexpr std::size_t sv0CoreOffsetIoRegWords = sv0Offset("ioRegWords");
inline constexpr std::size_t sv0CoreOffsetOpaqueState = sv0Offset("opaqueState");
inline constexpr std::size_t sv0CoreOffsetMemoryMap = sv0Offset("memoryMap");  // a read restores up to here
// workRam follows the block directly, so its offset is also the block's size.
inline constexpr std::size_t sv0CoreBlockBytes = sv0Offset("workRam");

inline constexpr std::size_t sv0OffsetWorkRam = sv0Offset("workRam");
inline constexpr std::size_t sv0OffsetInternalRam = sv0Offset("internalRam");
inline constexpr std::size_t sv0OffsetIoMemory = sv0Offset("ioMemory");
inline constexpr std::size_t sv0OffsetPaletteRam = sv0Offset("paletteRam");
inline constexpr std::size_t sv0OffsetVideoRam = sv0Offset("videoRam");
inline constexpr std::size_t sv0OffsetObjectRam = sv0Offset("objectRam");
inline constexpr std::size_t sv0OffsetFlash = sv0Offset("flashData");
inline constexpr std::size_t sv0OffsetEeprom = sv0Offset("eepromData");
inline constexpr std::size_t sv0OffsetTail = sv0Offset("timerWords");
inline constexpr std::size_t sv0OffsetSaveType = sv0Offset("saveType");
inline constexpr std::size_t sv0OffsetDirectSoundAOn = sv0Offset("directSoundAOn");
// The last section starts at 505,765 and holds one byte, which gives 505,766.
inline constexpr std::size_t sv0FileBytes = sv0Sections.back().offset + sv0Sections.back().size;
inline constexpr std::size_t sv0TailBytes = sv0FileBytes - sv0OffsetTail;

// Larger files are refused before anything is read.
inline constexpr std::size_t sv0MaximumBytes = 512'000;

// Written out as numbers so that a changed count constant elsewhere cannot quietly alter the file
// format. The tail is 505,766 less 505,680.
static_assert(sv0CoreBlockBytes == 2'896 && sv0TailBytes == 86 && sv0FileBytes == 505'766);

// The whole file in order, walked by the decoder, the encoder and the layout check alike.
template <class Io, class State>
constexpr void traverseSv0(Io& io, State& state)
{
    // State is deduced, so the same body serves a state to fill, a const state to write and the
    // sizes-only shape of the layout check.
    auto& core = state.core;
    io.words("registers", core.registers);
    io.word("psrFlags", core.psrFlags);
    io.word("blockMode", core.blockMode);
    io.word("blockReserved", core.blockReserved);
    io.bytes("cpuStateBytes", core.cpuStateBytes);
    io.word("lcdCyclesCopy", core.lcdCyclesCopy);
    io.word("blockLcdCycles", core.blockLcdCycles);
    io.words("blockTimerWords", core.blockTimerWords);
    io.words("ioRegWords", core.ioRegWords);
    io.bytes("opaqueState", core.opaqueState);
    // Has a method of its own because the decoder passes over these bytes while the encoder writes
    // them.
    io.memoryMap("memoryMap", core.memoryMap);
    io.area("workRam", state.workRam);
    io.area("internalRam", state.internalRam);
    io.area("ioMemory", state.ioMemory);
    io.area("paletteRam", state.paletteRam);
    io.area("videoRam", state.videoRam);
    io.area("objectRam", state.objectRam);
    // The extra count selects the overload for part of an area, here the first half.
    io.area("flashData", state.flashData, sv0FlashBytes);
    io.bytes("eepromData", state.eepromData);
    // Both arrays go in one call because the file pairs them: timerWord2[0] at 505,680,
    // timerWord3[0] at 505,684, timerWord2[1] at 505,688.
    io.timerWords("timerWords", state.timerWord2, state.timerWord3);
    io.words("dmaRegisterWords", state.dmaRegisterWords);
    io.word("saveType", state.saveType);
    io.word("directSoundAWord1", state.directSoundAWord1);
    io.word("directSoundAWord2", state.directSoundAWord2);
    io.word("directSoundAWord3", state.directSoundAWord3);
    io.word("directSoundATimer", state.directSoundATimer);
    // Kept apart from byte because the encoder turns this value into 0 or 1.
    io.onOffByte("directSoundAOn", state.directSoundAOn);
    io.byte("directSoundAByte", state.directSoundAByte);
}

namespace layout_check {

// The fields the `.sv0` traversal touches, as sizes.
struct Sv0StateShape {
    // Member names must match the state's, since the traversal reaches the fields by name.
    struct {
        Sized<std::array<std::uint32_t, registerCount>> registers;
        Sized<std::uint32_t> psrFlags, blockMode, blockReserved, lcdCyclesCopy, blockLcdCycles;
        Sized<std::array<std::uint8_t, 8>> cpuStateBytes;
        Sized<std::array<std::uint32_t, timerCount>> blockTimerWords;
        Sized<std::array<std::uint32_t, ioRegisterCount>> ioRegWords;
        Sized<std::array<std::uint8_t, opaqueStateSize>> opaqueState;
        Sized<std::array<std::array<std::uint32_t, 2>, memoryMapEntries>> memoryMap;
    } core;
    AreaShape workRam{workRamSize}, internalRam{internalRamSize}, ioMemory{ioMemorySize};
    AreaShape paletteRam{paletteRamSize}, videoRam{videoRamSize}, objectRam{objectRamSize};
    // The full size, as in the state: the traversal itself asks for the first half.
    AreaShape flashData{flashDataSize};
    Sized<std::array<std::uint8_t, eepromDataSize>> eepromData;
    Sized<std::array<std::uint32_t, timerCount>> timerWord2, timerWord3;
    Sized<std::array<std::uint32_t, dmaAddressCount>> dmaRegisterWords;
    Sized<std::uint32_t> saveType, directSoundAWord1, directSoundAWord2, directSoundAWord3, directSoundATimer;
    Sized<std::uint8_t> directSoundAOn, directSoundAByte;
};

// The timer pairs are one section: the check counts both arrays.
template <const auto& sections>
class Sv0Check : public Check<sections> {
public:
    template <class T>
    constexpr void timerWords(std::string_view name, const Sized<T>&, const Sized<T>&)
    {
        // Two arrays of four words make 32 bytes, the size the table gives the timerWords section.
        this->bytes(name, Sized<std::array<T, 2>>{});
    }
};

consteval bool sv0TraversalMatchesTheTable()
{
    Sv0Check<sv0Sections> check;
    Sv0StateShape state;
    traverseSv0(check, state);
    // The walk must end exactly at the file's size, so a field left out at the end is caught too.
    return check.position == sv0FileBytes;
}

static_assert(sv0TraversalMatchesTheTable());

}  // namespace layout_check

}  // namespace vantrixer
