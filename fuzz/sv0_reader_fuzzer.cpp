// The `.sv0` decoder on whole files made from sketches (state_sketch.h): whole, cut short or
// with bytes after them. Whatever it accepts must encode back to the same image. The mutator
// sets the fields the plausibility check and the translations read, and the mode.
#include "formats/state_plausibility.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"
#include "fuzz_support.h"
#include "sgm_fields.h"
#include "state_sketch.h"

#include <algorithm>
#include <cstring>

using namespace vantrixer;

namespace {

// The bytes a read followed by a write must reproduce: all but the memory map (this
// process's own addresses) and the on/off byte of direct sound A (written as 0 or 1).
// Compared piece by piece, as the encoder made them, rather than copied into one buffer.
bool sameImage(const std::uint8_t* input, EncodedFile& written)
{
    if (written.size() != sv0FileBytes) {
        return false;
    }
    std::size_t at = 0;
    for (const auto piece : written.pieces()) {
        for (std::size_t done = 0; done < piece.size();) {
            // The part of this piece up to the next byte that is not copied as it was.
            std::size_t end = at + piece.size() - done;
            std::size_t skipTo = end;
            if (at < sv0CoreBlockBytes && end > sv0CoreOffsetMemoryMap) {
                end = std::max(at, sv0CoreOffsetMemoryMap);
                skipTo = std::min(at + piece.size() - done, sv0CoreBlockBytes);
            } else if (at <= sv0OffsetDirectSoundAOn && end > sv0OffsetDirectSoundAOn) {
                end = sv0OffsetDirectSoundAOn;
                skipTo = end + 1;
                const std::uint8_t on = piece[done + (end - at)];
                if (on != (input[end] != 0 ? 1 : 0)) {
                    return false;
                }
            }
            if (std::memcmp(input + at, piece.data() + done, end - at) != 0) {
                return false;
            }
            done += skipTo - at;
            at = skipTo;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::SketchedFile sketched = fuzzing::sv0FileFrom({data, size});
    const std::span<const std::uint8_t> file = sketched.file.bytes;
    MachineState& state = fuzzing::resetStateFor(0, StateFormat::vantrix);
    if (!decodeVantrixFile(state, sketched.file, sketched.checked ? ReadCheck::plausible : ReadCheck::none)) {
        if (sketched.wholeLayout && !sketched.checked) {
            fuzzing::fail("a whole .sv0 was refused");
        }
        return 0;
    }
    if (file.size() < sv0FileBytes) {
        fuzzing::fail("a .sv0 shorter than the layout was accepted");
    }
    if (sketched.checked && !checkPlausibility(telltaleValues(state, StateFormat::vantrix))) {
        fuzzing::fail("a checked read accepted a state that the check refuses");
    }
    EncodedFile encoded;
    encodeVantrixFile(state, TraceSink(), encoded);
    if (!sameImage(file.data(), encoded)) {
        fuzzing::fail("reading and writing a .sv0 changed its image");
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    return fuzzing::mutateSketch(fuzzing::sv0Sketch(), fuzzing::sv0FieldOffsets(), data, size, maxSize, seed);
}
