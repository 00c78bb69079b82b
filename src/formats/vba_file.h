#pragma once

#include "formats/cartridge.h"
#include "formats/outcome.h"
#include "formats/state_plausibility.h"
#include "state/machine_state.h"
#include "state/trace.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrixer {

// What a `.sgm` read found besides the state: the header values the state does not keep.
struct SgmFileInfo {
    std::uint32_t version = 0;
    std::string title;
    GameTitle titleBytes{};  // all 16, also those after the first zero
    bool compressed = false;  // false: the layout stored without gzip
    bool checksumVerified = false;
};

// Reads a `.sgm` file (gzip, or the same layout uncompressed) into `state` and traces 53
// lines. All or nothing: unless the file yields every byte up to the end of the sound list
// and the stream closes cleanly, the result is a failure and `state` is exactly as before.
// The sound-extra list after it is taken when the file holds it whole; a read marks the
// state's sound variables as come from a `.sgm` (MachineState::soundFromSgm).
// With ReadCheck::plausible a state that no emulator writes is refused the same way.
Outcome readVbaFile(MachineState& state, const std::filesystem::path& fileName,
                    const TraceSink& trace, SgmFileInfo* info = nullptr,
                    ReadCheck check = ReadCheck::none);

// Writes the VBA view of `state` as a `.sgm` file titled from the cartridge image. The
// output is replaced only by a complete file; on failure any earlier file is untouched.
Outcome writeVbaFile(const MachineState& state, const std::filesystem::path& outputName,
                     const std::filesystem::path& cartridgeName, const TraceSink& trace);

}  // namespace vantrixer
