#pragma once

#include "formats/format_detection.h"
#include "formats/outcome.h"
#include "state/machine_state.h"
#include "state/trace.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrixer {

// Something a conversion cannot carry or cannot vouch for. The text is complete and meant
// for people, so that the window and the command line say the same thing.
struct ConversionWarning {
    enum class Kind { flashSecondHalfDropped, unknownSgmVersion, implausibleState, soundRebuilt };
    Kind kind;
    std::string text;
};

struct ConversionResult {
    enum class Stage { none, read, check, beforeWrite, write };
    Outcome outcome = Outcome::success();
    Stage failedAt = Stage::none;
    std::vector<ConversionWarning> warnings;

    explicit operator bool() const { return static_cast<bool>(outcome); }
};

struct ConversionOptions {
    bool strict = false;     // a warning stops the conversion before anything is written
    bool unchecked = false;  // a state that no emulator writes is converted, with a warning
    // Asked once the input has been read and judged, before anything is written: a failure
    // stops the conversion (the command line refuses an existing output here, so that what is
    // wrong with an input is said first). Its reason is a whole sentence.
    std::function<Outcome()> beforeWrite = {};
};

// The VBA emulator writes these versions of the layout.
bool isKnownSgmVersion(std::uint32_t version);

// What a `.sv0` written from this state would lose: the second half of a 128 KiB flash
// save that holds data. Empty when nothing is lost.
std::vector<ConversionWarning> sv0CarryWarnings(const MachineState& state, const std::string& source);
ConversionWarning unknownVersionWarning(const std::string& source, std::uint32_t version);
// For a state read without its plausibility check: the warning that it failed it, if it did.
std::optional<ConversionWarning> implausibleStateWarning(const MachineState& state, StateFormat format,
                                                         const std::string& source);

// For a `.sgm` written from a state whose sound variables came from no `.sgm`
// (MachineState::soundFromSgm false) and whose registers have the sound on: they are rebuilt
// from the sound registers.
ConversionWarning soundRebuiltWarning(const std::string& source);

// Everything a `.sv0` written after reading `source` into `state` would warn about.
std::vector<ConversionWarning> towardsSv0Warnings(const MachineState& state, std::uint32_t sgmVersion,
                                                  const std::string& source);

// `.sgm` to `.sv0`: readVbaFile, translateVbaToVantrix, writeVantrixFile.
ConversionResult convertVbaToVantrix(MachineState& state, const std::filesystem::path& sgm,
                                     const std::filesystem::path& sv0, const TraceSink& trace,
                                     const ConversionOptions& options = {});

// `.sv0` to `.sgm`: readVantrixFile, translateVantrixToVba, writeVbaFile.
ConversionResult convertVantrixToVba(MachineState& state, const std::filesystem::path& sv0,
                                     const std::filesystem::path& cartridge,
                                     const std::filesystem::path& sgm, const TraceSink& trace,
                                     const ConversionOptions& options = {});

}  // namespace vantrixer
