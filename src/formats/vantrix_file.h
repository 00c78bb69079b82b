#pragma once

#include "state/outcome.h"
#include "formats/state_plausibility.h"
#include "state/machine_state.h"
#include "state/trace.h"

#include <filesystem>

namespace vantrixer {

// Reads a `.sv0` file into `state`. Files larger than 512,000 bytes or shorter than the
// 505,766 bytes of the layout are refused before anything is read; on any failure `state`
// is unchanged. The memory map of the file is skipped. Traces nothing. With
// ReadCheck::plausible a state that no emulator writes is refused the same way.
Outcome readVantrixFile(MachineState& state, const std::filesystem::path& fileName,
                        ReadCheck check = ReadCheck::none);

// Writes `state` as a 505,766-byte `.sv0` file and traces two lines. The output is replaced
// only by a complete file; on failure any earlier file is untouched.
Outcome writeVantrixFile(const MachineState& state, const std::filesystem::path& outputName,
                         const TraceSink& trace);

}  // namespace vantrixer
