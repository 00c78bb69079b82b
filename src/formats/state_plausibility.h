#pragma once

#include "formats/format_detection.h"
#include "state/outcome.h"
#include "state/machine_state.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vantrixer {

// The few values of a save state that the emulators only ever write from a short list. One
// outside it means the file is no save state of theirs, or a damaged one, however well its
// container checks out.
struct TelltaleValues {
    std::uint32_t processorMode = 0;
    std::uint32_t saveType = 0;
    std::optional<std::uint32_t> eepromSize;  // a .sgm only
    std::optional<std::uint32_t> flashSize;   // a .sgm only
};

// Whether a read checks the values before it commits anything to the state.
enum class ReadCheck { none, plausible };

// Success, or a failure that names the first value no emulator writes and says what it may be.
Outcome checkPlausibility(const TelltaleValues& values);

// The values as a state holds them after reading a file of `format`.
TelltaleValues telltaleValues(const MachineState& state, StateFormat format);
// The values in an uncompressed .sgm layout or a .sv0 image, before it is decoded.
TelltaleValues sgmImageTelltales(std::span<const std::uint8_t> image);
TelltaleValues sv0ImageTelltales(std::span<const std::uint8_t> image);

}  // namespace vantrixer
