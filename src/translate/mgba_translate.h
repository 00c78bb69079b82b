#pragma once

// Moving a running game between the mGBA emulator's record and the VBA view of the state.
// Registers, memories and I/O registers travel one to one; the timing each emulator keeps
// for what happens next (the display's line phase, the timers, a pending interrupt, halting)
// is derived from each one's own meaning; what one of them keeps and the other has no place
// for is named in the notes. Pure: no files, no cartridge reading.

#include "state/machine_state.h"
#include "state/mgba_record.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrixer {

// What the mGBA emulator checks a record against: the cartridge it is loaded with.
struct MgbaCartridgeIdentity {
    std::array<std::uint8_t, 12> title{};
    std::array<std::uint8_t, 4> gameCode{};
    std::uint32_t crc32 = 0;
};

// The checksum mGBA 0.10 keeps for its own built-in BIOS, the one it runs without a BIOS file;
// a record with another one and a program counter inside the BIOS is refused by it.
inline constexpr std::uint32_t mgbaBuiltInBiosChecksum = 0x5A262303;

// Fills the VBA view (and the memory areas) from `record` and the battery save item (empty
// when the file has none). Returns what could not be carried, one sentence each.
std::vector<std::string> translateMgbaToVba(const MgbaRecord& record, std::span<const std::uint8_t> batterySave,
                                            MachineState& state);

// Fills `record` from the VBA view of `state` for the cartridge `cartridge`, and
// `batterySave` with the save chip's content as mGBA keeps it (empty for none). Returns
// what could not be carried.
std::vector<std::string> translateVbaToMgba(const MachineState& state, const MgbaCartridgeIdentity& cartridge,
                                            MgbaRecord& record, std::vector<std::uint8_t>& batterySave);

// The byte address in I/O memory of each register the VBA view keeps in `ioRegs`.
std::uint32_t ioRegisterAddress(std::size_t position);

}  // namespace vantrixer
