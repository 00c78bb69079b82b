#pragma once

#include "formats/format_detection.h"
#include "formats/outcome.h"
#include "formats/vba_file.h"
#include "state/machine_state.h"

#include <filesystem>
#include <memory>

namespace vantrixer::cli {

// A save state of either format, read and brought into the VBA view, so that commands that
// look at a state need not care which emulator made it.
struct LoadedState {
    std::unique_ptr<MachineState> state;
    DetectedFormat detected;
    SgmFileInfo sgm;  // for a .sgm only

    bool isSgm() const { return detected.format == StateFormat::vba; }
};

Outcome loadState(const std::filesystem::path& fileName, LoadedState& loaded);

}  // namespace vantrixer::cli
