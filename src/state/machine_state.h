#pragma once

#include "state/memory_area.h"
#include "state/scratch_buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vantrixer {

inline constexpr std::size_t registerCount = 45;
inline constexpr std::size_t ioRegisterCount = 77;
inline constexpr std::size_t timerCount = 4;
inline constexpr std::size_t dmaAddressCount = 8;
inline constexpr std::size_t memoryMapEntries = 256;

inline constexpr std::size_t systemRomSize = 16'384;
inline constexpr std::size_t workRamSize = 262'144;
inline constexpr std::size_t internalRamSize = 32'768;
inline constexpr std::size_t ioMemorySize = 1'024;
inline constexpr std::size_t paletteRamSize = 1'024;
inline constexpr std::size_t videoRamSize = 131'072;
inline constexpr std::size_t objectRamSize = 1'024;
inline constexpr std::size_t pixelBufferSize = 156'168;
inline constexpr std::size_t eepromDataSize = 8'192;
inline constexpr std::size_t flashDataSize = 131'072;
inline constexpr std::size_t opaqueStateSize = 316;

// The processor and I/O state as the Vantrix emulator saves it. The byte layout lives with
// the `.sv0` format; this is the in-memory record.
struct VantrixCoreBlock {
    // Shared with the VBA view: index 15 is the program counter.
    std::array<std::uint32_t, registerCount> registers{};
    std::uint32_t psrFlags = 0;  // N, Z, C, V in bits 31, 30, 29, 28
    std::uint32_t blockMode = 0;
    std::uint32_t blockReserved = 0;
    // armState, coreByte111, coreByte77, stopState, timerFlag[0..3]
    std::array<std::uint8_t, 8> cpuStateBytes{};
    std::uint32_t lcdCyclesCopy = 0;
    std::uint32_t blockLcdCycles = 0;
    std::array<std::uint32_t, timerCount> blockTimerWords{};
    std::array<std::uint32_t, ioRegisterCount> ioRegWords{};
    std::array<std::uint8_t, opaqueStateSize> opaqueState{};
    // Entry n: the address word and a second word for the region whose top byte is n.
    std::array<std::array<std::uint32_t, 2>, memoryMapEntries> memoryMap{};
};

// Every value that either save-state file carries. It holds two views of the processor and
// I/O state side by side (the VBA view: the variable-list fields; the Vantrix view: `core`
// and `dmaRegisterWords`); what both emulators keep alike is stored once. Nothing is ever
// reset: a read overwrites what its file carries and everything else carries over.
struct MachineState {
    MachineState();

    // --- VBA view: coreVarList, in list order ---
    std::array<std::uint16_t, ioRegisterCount> ioRegs{};  // ioRegs[0]: display control
    std::uint8_t coreByte77 = 0;
    std::uint32_t coreWord78 = 0;
    std::uint32_t lcdCycles = 960;
    std::array<std::uint8_t, timerCount> timerFlag{};
    std::array<std::uint32_t, timerCount> timerWord1{};
    std::array<std::uint32_t, timerCount> timerWord2{};  // also in the `.sv0` tail
    std::array<std::uint32_t, timerCount> timerWord3{};  // also in the `.sv0` tail
    // Channel k: source at 2k, destination at 2k + 1.
    std::array<std::uint32_t, dmaAddressCount> dmaAddress{};
    std::uint8_t blendActive = 0;
    std::uint8_t windowActive = 0;
    std::uint8_t flagN = 0;
    std::uint8_t flagC = 0;
    std::uint8_t flagZ = 0;
    std::uint8_t flagV = 0;
    std::uint8_t armState = 1;  // 1 ARM, 0 Thumb
    std::uint8_t coreByte111 = 1;
    std::uint32_t nextPc = 0;
    std::uint32_t cpuMode = 0x1F;
    std::uint32_t saveType = 0;  // also in the `.sv0` tail

    std::uint8_t stopState = 0;
    // The emulator keeps a count here (cycles until a pending interrupt is taken), so the
    // whole word is kept rather than whether it is zero.
    std::uint32_t intState = 0;

    // --- save memory ---
    std::uint32_t eepromWord0 = 0;
    std::uint32_t eepromWord1 = 0;
    std::uint32_t eepromWord2 = 0;
    std::uint32_t eepromWord3 = 0;
    std::uint8_t eepromByte4 = 0;
    std::array<std::uint8_t, 16> eepromBlock6{};
    std::uint32_t eepromSize = 512;
    std::array<std::uint8_t, eepromDataSize> eepromData{};

    std::uint32_t flashWord0 = 0;
    std::uint32_t flashWord1 = 0;
    std::uint32_t flashSize = 0x10000;
    std::uint32_t flashWord3 = 0;
    // A memory area like those below (a .sgm read views it in the file's image rather than
    // copying 128 KiB out of it); created by createMemoryAreas.
    MemoryArea flashData{flashDataSize};

    // --- sound: soundVarList ---
    std::array<std::uint32_t, 55> soundWord{};  // positions 0 to 54
    std::uint32_t directSoundAWord1 = 0;
    std::uint32_t directSoundAWord2 = 0;
    std::uint32_t directSoundAWord3 = 0;
    std::uint8_t directSoundAOn = 0;
    std::uint32_t directSoundATimer = 0;
    std::array<std::uint8_t, 32> soundBlock60{};
    std::uint8_t directSoundAByte = 0;
    std::array<std::uint32_t, 5> soundWord62to66{};  // positions 62 to 66
    std::array<std::uint8_t, 32> soundBlock67{};
    std::uint32_t soundWord68 = 0;
    std::array<std::uint8_t, 4'410> soundBlock69{};
    std::array<std::uint8_t, 1'470> soundBlock70{};

    // --- soundExtraVarList: channel 3's two wave banks, its bank, size and forced output ---
    std::array<std::uint8_t, 32> soundExtraBlock0{};
    std::uint32_t soundExtraWord1 = 0;
    std::uint32_t soundExtraWord2 = 0;
    std::uint32_t soundExtraWord3 = 0;
    std::uint32_t soundScale = 2;  // never changed
    // Whether the sound variables (both lists) came from a `.sgm`; otherwise a `.sgm` written
    // from this state rebuilds them from the sound registers.
    bool soundFromSgm = false;

    // --- Vantrix view ---
    VantrixCoreBlock core;
    std::array<std::uint32_t, dmaAddressCount> dmaRegisterWords{};

    // --- memory areas, created by createMemoryAreas ---
    MemoryArea systemRom{systemRomSize};
    MemoryArea workRam{workRamSize};
    MemoryArea internalRam{internalRamSize};
    MemoryArea ioMemory{ioMemorySize};
    MemoryArea paletteRam{paletteRamSize};
    MemoryArea videoRam{videoRamSize};
    MemoryArea objectRam{objectRamSize};
    MemoryArea pixelBuffer{pixelBufferSize};
    // The file image that the areas a read carried view (a read hands its image over instead
    // of copying the areas out of it). Every area that views a read's image views this one.
    ScratchBuffer areaImage;
    // One zero-filled block for every area at once, which createMemoryAreas makes and each
    // area views until a read gives it other bytes: the blocks of the areas a read carries
    // would be freed unused, and what a read does not carry stays here. Kept as long as the
    // state.
    MemoryArea firstImage{0};

    bool hasMemoryAreas() const;
    // Whether `area` views a place in areaImage.
    bool viewsAreaImage(const MemoryArea& area) const;
};

// Every memory area of the state, once: in the order the emulator's own start-up allocates
// them, each with the entry of the `.sv0` memory map that records it (none for the pixel
// buffer, which has no address of the console's), then the flash memory, which has none
// either.
struct MemoryAreaRow {
    MemoryArea MachineState::* area;
    int memoryMapEntry;  // -1: none
};
inline constexpr std::array<MemoryAreaRow, 9> memoryAreaRows{{
    {&MachineState::internalRam, 3},
    {&MachineState::paletteRam, 5},
    {&MachineState::workRam, 2},
    {&MachineState::videoRam, 6},
    {&MachineState::objectRam, 7},
    {&MachineState::pixelBuffer, -1},
    {&MachineState::ioMemory, 4},
    {&MachineState::systemRom, 0},
    {&MachineState::flashData, -1},
}};

// Before a read hands over an image: every area that views the state's image but that the
// read does not carry (`carried(row)` false) gets a block of its own with the same bytes, so
// that the earlier image can be let go. False when memory runs out; the state's content is
// the same either way.
template <class Carried>
bool ownAreasNotCarried(MachineState& state, Carried carried)
{
    for (const MemoryAreaRow& row : memoryAreaRows) {
        MemoryArea& area = state.*row.area;
        if (state.viewsAreaImage(area) && !carried(row) && !area.makeOwn()) {
            return false;
        }
    }
    return true;
}

// Creates the memory areas, zero-filled (views of firstImage), and records their addresses in
// the memory map. False when memory runs out; no conversion may run on a state without its
// areas.
bool createMemoryAreas(MachineState& state);

// The first words of memory-map entries 0 to 7, by entry. The emulator keeps its own
// process's addresses of systemRom, workRam, internalRam, ioMemory, paletteRam, videoRam and
// objectRam there and no reader uses them; fixed words of that shape (non-zero, distinct,
// page-aligned, as if the areas lay one after another in the order they are allocated) keep
// written files the same from run to run, thread to thread and machine to machine, and say
// nothing about this process's memory. Entry 1 has no area.
inline constexpr std::array<std::uint32_t, 8> memoryMapAddressWords = [] {
    constexpr std::uint32_t base = 0x0200'0000;
    constexpr std::uint32_t page = 0x1000;
    // Entries in the order the areas are allocated, with their sizes; 8 is the pixel
    // buffer, which has no entry but takes its place.
    constexpr std::pair<std::size_t, std::size_t> inOrder[] = {
        {3, internalRamSize}, {5, paletteRamSize}, {2, workRamSize}, {6, videoRamSize},
        {7, objectRamSize},   {8, pixelBufferSize}, {4, ioMemorySize}, {0, systemRomSize}};
    std::array<std::uint32_t, 8> words{};
    std::uint32_t next = base;
    for (const auto& [entry, size] : inOrder) {
        if (entry < words.size()) {
            words[entry] = next;
        }
        next += static_cast<std::uint32_t>((size + page - 1) / page * page);
    }
    return words;
}();

// Stores memoryMapAddressWords in the first words of memory-map entries 0 and 2 to 7.
void storeMemoryMapAddresses(MachineState& state);

// A state with its initial values and its memory areas; null when memory runs out.
std::unique_ptr<MachineState> makeMachineState();

// Gives every field its initial value again and zero-fills the memory areas, keeping their
// memory: a state as makeMachineState makes it, without allocating.
void resetMachineState(MachineState& state);

// The same but for the areas' content (the flash memory's too), which stays as it is: for a
// caller that is about to overwrite the areas whole.
void resetMachineFields(MachineState& state);

}  // namespace vantrixer
