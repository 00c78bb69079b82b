#pragma once

// The mGBA emulator's state files at the file edge: reading one into the VBA view of a
// state, and writing the VBA view (from a `.sgm` or `.sv0`) as one, for a given cartridge.

#include "formats/mgba_file.h"
#include "state/machine_state.h"
#include "state/outcome.h"
#include "state/trace.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantrixer {

// Whether the file is one of the mGBA emulator's state files, told by its content.
bool isMgbaStateFile(const std::filesystem::path& fileName);

struct MgbaRead {
    MgbaFile file;
    std::vector<std::string> notCarried;  // what the VBA view cannot hold, one sentence each
};

// Reads an mGBA state file whole and brings it into the VBA view of `state`; all or nothing.
Outcome readMgbaState(const std::filesystem::path& fileName, MachineState& state, MgbaRead& read);

struct MgbaWriteResult {
    Outcome outcome = Outcome::success();
    std::vector<std::string> notCarried;
};

// Writes a state read by readMgbaState as a `.sgm` (its sound rebuilt from the sound
// registers, titled from the record) or as a `.sv0`.
Outcome writeMgbaStateAs(MachineState& state, const MgbaRead& read, const std::filesystem::path& output, bool toSgm);

// Reads a `.sgm` or `.sv0` (told by its content) and the cartridge image, and writes the
// state as mGBA's PNG state file with the battery save as an extra item.
MgbaWriteResult convertToMgba(MachineState& state, const std::filesystem::path& input,
                              const std::filesystem::path& cartridge, const std::filesystem::path& output,
                              const TraceSink& trace);

// The default output name: the cartridge's name with `.ssN` (slot N), in its folder, where
// the emulator looks for it.
std::filesystem::path mgbaOutputName(const std::filesystem::path& cartridge, int slot = 1);

}  // namespace vantrixer
