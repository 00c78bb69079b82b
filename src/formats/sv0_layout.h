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

#include "state/machine_state.h"

#include <cstddef>

namespace vantrixer {

inline constexpr std::size_t sv0CoreOffsetRegisters = 0;
inline constexpr std::size_t sv0CoreOffsetPsrFlags = 180;
inline constexpr std::size_t sv0CoreOffsetBlockMode = 184;
inline constexpr std::size_t sv0CoreOffsetCpuStateBytes = 192;
inline constexpr std::size_t sv0CoreOffsetIoRegWords = 224;
inline constexpr std::size_t sv0CoreOffsetOpaqueState = 532;
inline constexpr std::size_t sv0CoreOffsetMemoryMap = 848;  // the part a read restores ends here
inline constexpr std::size_t sv0CoreBlockBytes = 2'896;

inline constexpr std::size_t sv0FlashBytes = 65'536;  // only the first half of flashData

inline constexpr std::size_t sv0OffsetWorkRam = sv0CoreBlockBytes;
inline constexpr std::size_t sv0OffsetInternalRam = sv0OffsetWorkRam + workRamSize;
inline constexpr std::size_t sv0OffsetIoMemory = sv0OffsetInternalRam + internalRamSize;
inline constexpr std::size_t sv0OffsetPaletteRam = sv0OffsetIoMemory + ioMemorySize;
inline constexpr std::size_t sv0OffsetVideoRam = sv0OffsetPaletteRam + paletteRamSize;
inline constexpr std::size_t sv0OffsetObjectRam = sv0OffsetVideoRam + videoRamSize;
inline constexpr std::size_t sv0OffsetFlash = sv0OffsetObjectRam + objectRamSize;
inline constexpr std::size_t sv0OffsetEeprom = sv0OffsetFlash + sv0FlashBytes;
inline constexpr std::size_t sv0OffsetTail = sv0OffsetEeprom + eepromDataSize;
inline constexpr std::size_t sv0OffsetSaveType = sv0OffsetTail + 64;
inline constexpr std::size_t sv0OffsetDirectSoundAOn = sv0OffsetTail + 84;
inline constexpr std::size_t sv0TailBytes = 86;
inline constexpr std::size_t sv0FileBytes = sv0OffsetTail + sv0TailBytes;

// Larger files are refused before anything is read.
inline constexpr std::size_t sv0MaximumBytes = 512'000;

static_assert(180 + 4 * 3 + 8 + 4 + 4 + 16 + 4 * ioRegisterCount + opaqueStateSize ==
              sv0CoreOffsetMemoryMap);
static_assert(sv0CoreOffsetMemoryMap + memoryMapEntries * 8 == sv0CoreBlockBytes);
static_assert(sv0OffsetInternalRam == 265'040 && sv0OffsetIoMemory == 297'808 &&
              sv0OffsetPaletteRam == 298'832 && sv0OffsetVideoRam == 299'856 &&
              sv0OffsetObjectRam == 430'928 && sv0OffsetFlash == 431'952 &&
              sv0OffsetEeprom == 497'488 && sv0OffsetTail == 505'680);
static_assert(sv0OffsetSaveType == 505'744 && sv0OffsetDirectSoundAOn == 505'764);
static_assert(sv0FileBytes == 505'766);

}  // namespace vantrixer
