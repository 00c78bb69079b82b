#pragma once

#include "formats/cartridge.h"
#include "formats/encoded_file.h"
#include "formats/file_bytes.h"
#include "formats/state_plausibility.h"
#include "state/machine_state.h"
#include "state/outcome.h"
#include "state/trace.h"

#include <cstdint>
#include <string>

namespace vantrixer {

// What a `.sgm` read found besides the state: the header values the state does not keep.
struct SgmFileInfo {
    std::uint32_t version = 0;
    std::string title;
    GameTitle titleBytes{};  // all 16, also those after the first zero
    bool compressed = false;  // false: the layout stored without gzip
    bool checksumVerified = false;
    std::uint64_t ignoredTrailingBytes = 0;  // after the gzip stream, no part of it
};

// Decodes a `.sgm` file (gzip, or the same layout uncompressed) into `state` and traces 52
// lines. All or nothing: unless the file yields every byte up to the end of the sound list
// and the stream closes cleanly, the result is a failure and `state` is exactly as before.
// The sound-extra list after it is taken when the file holds it whole; a read marks the
// state's sound variables as come from a `.sgm` (MachineState::soundFromSgm).
// With ReadCheck::plausible a state that no emulator writes is refused the same way.
Outcome decodeVbaFile(MachineState& state, FileBytes file, const TraceSink& trace, SgmFileInfo* info = nullptr,
                      ReadCheck check = ReadCheck::none);

// How much of a file of `size` bytes that begins with `start` (its first bytes) the decoder
// looks at: all of a compressed one that is not refused for its size (of one that is, only
// the gzip magic), the layout of an uncompressed one.
std::size_t vbaFileReadBytes(std::uint64_t size, std::span<const std::uint8_t> start);

// The same trace lines for a file that could not even be opened.
void traceUnreadVbaFile(const MachineState& state, const TraceSink& trace);

// The VBA view of `state` as the layout of a `.sgm` titled `title`, without gzip (the reader
// takes that form too), in a buffer the calling thread keeps until its next call.
std::span<const std::uint8_t> encodeVbaLayout(const MachineState& state, const GameTitle& title);

// The VBA view of `state` as a `.sgm` file titled `title`: its layout in one gzip member;
// traces the title.
void encodeVbaFile(const MachineState& state, const GameTitle& title, const TraceSink& trace, EncodedFile& file);

}  // namespace vantrixer
