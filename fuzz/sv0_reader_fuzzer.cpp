// The `.sv0` decoder on bytes in memory. Whatever it accepts must encode back to the same
// image. The mutator sets the fields the plausibility check and the translations read, and
// changes windows of the image, keeping its size; now and then the size changes too.
#include "formats/state_plausibility.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"
#include "fuzz_support.h"
#include "sgm_fields.h"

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
    MachineState& state = fuzzing::resetState(0);
    const bool checked = size > 0 && (data[0] & 1) != 0;
    if (!decodeVantrixFile(state, FileBytes::whole({data, size}), checked ? ReadCheck::plausible : ReadCheck::none)) {
        return 0;
    }
    if (size < sv0FileBytes) {
        fuzzing::fail("a .sv0 shorter than the layout was accepted");
    }
    if (checked && !checkPlausibility(telltaleValues(state, StateFormat::vantrix))) {
        fuzzing::fail("a checked read accepted a state that the check refuses");
    }
    EncodedFile encoded;
    encodeVantrixFile(state, TraceSink(), encoded);
    if (!sameImage(data, encoded)) {
        fuzzing::fail("reading and writing a .sv0 changed its image");
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    if (size < sv0FileBytes || seed % 16 == 0) {
        // The seeds are whole images; anything shorter is grown back to the layout's size now
        // and then, so that a shrinking mutation does not leave the run below the layout.
        if (size < sv0FileBytes && maxSize >= sv0FileBytes && seed % 4 == 0) {
            std::memset(data + size, 0, sv0FileBytes - size);
            return sv0FileBytes;
        }
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const std::span<std::uint8_t> image(data, sv0FileBytes);
    if ((seed / 16) % 2 == 0) {
        fuzzing::mutateFields(image, fuzzing::sv0FieldOffsets(), seed / 32);
    } else {
        fuzzing::mutateWindow(image, seed / 32);
    }
    return sv0FileBytes;
}
