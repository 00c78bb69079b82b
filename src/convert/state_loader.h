#pragma once

#include "formats/format_detection.h"
#include "state/outcome.h"
#include "formats/mgba_file.h"
#include "formats/vba_file.h"
#include "state/machine_state.h"

#include <filesystem>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vantrixer {

// A save state of either format, read and brought into the VBA view, so that commands that
// look at a state need not care which emulator made it.
struct LoadedState {
    std::unique_ptr<MachineState> state;
    DetectedFormat detected;
    SgmFileInfo sgm;  // for a .sgm only
    struct Mgba {
        MgbaContainer container = MgbaContainer::png;
        std::uint32_t version = 0;   // of the record
        std::uint32_t romCrc32 = 0;  // of the cartridge it was saved with
        GameTitle title{};           // the cartridge header's title and game code
        std::vector<std::string> notCarried;
    } mgba;  // for an mGBA state only

    bool isSgm() const { return detected.format == StateFormat::vba; }
    bool isMgba() const { return detected.format == StateFormat::mgba; }
};

// `check` decides whether a state that no emulator writes is refused: `info` and `diff` show
// any state as it is, commands that act on one refuse such a state. A `loaded` that holds a
// state already is read into again: its state is reset, not made anew.
Outcome loadState(const std::filesystem::path& fileName, LoadedState& loaded,
                  ReadCheck check = ReadCheck::none);
// The same for a file's bytes that the front end holds.
Outcome loadState(FileBytes file, LoadedState& loaded, ReadCheck check = ReadCheck::none);
// The same for a file whose bytes the front end holds (a file chosen on a web page).
Outcome loadState(std::span<const std::uint8_t> content, LoadedState& loaded, ReadCheck check = ReadCheck::none);

// Which kind of save state the bytes are, told by their content as `convert` tells a file's.
Outcome detectStateFormat(std::span<const std::uint8_t> content, DetectedFormat& detected);

}  // namespace vantrixer
