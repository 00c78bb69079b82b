#pragma once

// What the fuzz targets share: states made once and given their initial values again for
// each input, the codecs' bytes in memory (no file per input), and the pieces of the
// structure-aware mutators.

#include "formats/cartridge.h"
#include "formats/encoded_file.h"
#include "formats/format_detection.h"
#include "state/machine_state.h"
#include "state/scratch_buffer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrixer::fuzzing {

// One of a few states made at start-up (index 0 to 3), reset to the initial values, so that
// a crash reproduces from its input alone without a fresh 1.4 MB state per input.
MachineState& resetState(unsigned index);

// The same for a state that a read of `format` is about to fill: of the memory areas only
// those that such a read leaves alone are zero-filled (the pixel buffer only when a .sgm was
// read into the state since it was last zeroed). A read that succeeds writes every other
// area whole, and after one that fails no target looks at the state, so the result is the
// same, without the megabyte of zeros per input.
MachineState& resetStateFor(unsigned index, StateFormat format);
// The same for a state of the target's own.
void resetFor(MachineState& state, StateFormat format);

// The title a written `.sgm` gets.
const GameTitle& fuzzTitle();

// The encoder's pieces as one file in `buffer` (kept by the caller across inputs).
std::span<const std::uint8_t> joinInto(EncodedFile& file, ScratchBuffer& buffer);

// A hash of all of `input`, every bit of which depends on every bit of the input.
std::uint64_t inputHash(std::span<const std::uint8_t> input);

// `area` filled with `pattern` repeated (zeros without one), by doubling copies: a few
// memcpy calls rather than a loop over every byte.
void fillRepeated(std::span<std::uint8_t> area, std::span<const std::uint8_t> pattern);

// Whether the input of `hash` (inputHash, made once per input) is one of the `n` in `n` that
// take a costly path (`salt` tells the paths apart). Chosen by a hash of the whole input, not
// by one of its bytes: a mutation changes it, so the children of an input that took the path
// seldom take it too, and the costly inputs stay as rare in a grown corpus as in the seeds.
bool oneIn(std::uint64_t hash, unsigned n, unsigned salt);

// Stops the run with a message: an invariant of the library does not hold for this input.
[[noreturn]] void fail(const char* what);

// --- The mutators' pieces ---

// The content of gzip data, all members (the reader's view), into `image`; false when it is
// no gzip data that inflates.
bool inflateAll(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& image);
// `image` as one gzip member at `level` (0: stored, 1: the fastest that compresses), into
// `out`; its size, or 0 when it does not fit.
std::size_t deflateInto(std::span<const std::uint8_t> image, std::uint8_t* out, std::size_t room, int level = 1);

// Sets one of the words a plausibility check or a translation reads to a value an emulator
// writes or to one just beside the list: the places are given as offsets into `image`.
void mutateFields(std::span<std::uint8_t> image, std::span<const std::size_t> wordOffsets, unsigned seed);

}  // namespace vantrixer::fuzzing

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);
