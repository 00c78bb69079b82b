#pragma once

#include "state/scratch_buffer.h"
#include "formats/encoded_file.h"
#include "formats/file_bytes.h"
#include "formats/state_plausibility.h"
#include "state/machine_state.h"
#include "state/outcome.h"
#include "state/trace.h"

#include <span>

namespace vantrixer {

// Decodes a `.sv0` file into `state`. Files larger than 512,000 bytes or shorter than the
// 505,766 bytes of the layout are refused for their size; on any failure `state` is
// unchanged. The memory map of the file is skipped. Traces nothing. With
// ReadCheck::plausible a state that no emulator writes is refused the same way.
Outcome decodeVantrixFile(MachineState& state, FileBytes file, ReadCheck check = ReadCheck::none);
// The same, for bytes read into `owner` from its start: the state takes that buffer, its
// memory areas viewing their bytes in it, and gives `owner` its earlier image (if any) instead
// of copying the areas out.
Outcome decodeVantrixFile(MachineState& state, FileBytes file, ReadCheck check, ScratchBuffer& owner);

// How much of a file of `size` bytes the decoder looks at: none of one refused for its size.
std::size_t vantrixFileReadBytes(std::uint64_t size, std::span<const std::uint8_t> start);

// `state` as a 505,766-byte `.sv0` file; traces two lines.
void encodeVantrixFile(const MachineState& state, const TraceSink& trace, EncodedFile& file);

}  // namespace vantrixer
