#pragma once

#include "formats/file_bytes.h"
#include "state/outcome.h"

#include <cstdint>

namespace vantrixer {

enum class StateFormat { vba, vantrix, mgba };

struct DetectedFormat {
    StateFormat format = StateFormat::vba;
    bool compressed = false;  // a gzip stream rather than the bare layout
    std::uint64_t size = 0;   // of the file, in bytes
};

// Tells the two kinds of save state apart by their content, not their names: a gzip stream,
// or a file of at least the `.sgm` layout's size that starts with a plausible version word,
// is a VBA state; a PNG, or a file of at least 0x61000 bytes outside the `.sv0` sizes that
// starts with the mGBA emulator's record magic, is an mGBA state; a file of 505,766 to
// 512,000 bytes is a Vantrix state. Anything else fails
// with a reason that says what the file is not.
Outcome detectStateFormat(FileBytes file, DetectedFormat& detected);

}  // namespace vantrixer
