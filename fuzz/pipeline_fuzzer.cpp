// The whole way a conversion goes, in memory, on files made from sketches (state_sketch.h):
// detect, decode, translate, encode the other
// format, decode that, translate back, encode and decode again. Whatever is read must come
// back: a `.sv0` through a `.sgm` gives the same `.sv0` once the first trip has settled
// what no emulator writes (a flag of 0x8F becomes 1), and a `.sgm` through a `.sv0` then
// differs from itself only in what a `.sv0` does not hold.
#include "convert/state_diff.h"
#include "formats/format_detection.h"
#include "formats/sgm_layout.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "fuzz_support.h"
#include "state_sketch.h"
#include "translate/translate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace vantrixer;

namespace {

std::vector<std::uint8_t>& encodedSv0(const MachineState& state, std::vector<std::uint8_t>& bytes)
{
    EncodedFile file;
    encodeVantrixFile(state, TraceSink(), file);
    fuzzing::joinInto(file, bytes);
    // The memory map holds this process's addresses, which differ between states.
    std::memset(bytes.data() + sv0CoreOffsetMemoryMap, 0, sv0CoreBlockBytes - sv0CoreOffsetMemoryMap);
    return bytes;
}

// The layout without gzip, which the reader takes as well: packing 700 KB per input would
// cost the run most of its time, and the gzip seam has its own target. A written file in
// gzip goes through the reader now and then all the same.
std::span<const std::uint8_t> writtenSgm(const MachineState& state, bool packed)
{
    if (!packed) {
        return encodeVbaLayout(state, fuzzing::fuzzTitle());
    }
    static std::vector<std::uint8_t> bytes;
    EncodedFile file;
    encodeVbaFile(state, fuzzing::fuzzTitle(), TraceSink(), file);
    fuzzing::joinInto(file, bytes);
    return bytes;
}

// A .sv0 written here, read into state `index` and seen from the VBA side.
MachineState& readBackSv0(unsigned index, const std::vector<std::uint8_t>& bytes)
{
    MachineState& state = fuzzing::resetStateFor(index, StateFormat::vantrix);
    if (!decodeVantrixFile(state, FileBytes::whole(bytes))) {
        fuzzing::fail("a written .sv0 does not read back");
    }
    translateVantrixToVba(state, TraceSink());
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FileBytes input = fuzzing::stateFileFrom({data, size}).file;
    DetectedFormat detected;
    if (!detectStateFormat(input, detected)) {
        return 0;
    }
    MachineState& first = fuzzing::resetStateFor(0, detected.format);
    const bool sgm = detected.format == StateFormat::vba;
    if (!(sgm ? decodeVbaFile(first, input, TraceSink()) : decodeVantrixFile(first, input))) {
        return 0;
    }
    static std::vector<std::uint8_t> sv0Bytes, sv0Again;
    if (sgm) {
        translateVbaToVantrix(first);
    }
    encodedSv0(first, sv0Bytes);

    // .sv0 -> .sgm -> .sv0
    MachineState& second = readBackSv0(1, sv0Bytes);
    const bool packed = fuzzing::oneIn({data, size}, 16, 2);
    const std::span<const std::uint8_t> sgmBytes = writtenSgm(second, packed);
    MachineState& third = fuzzing::resetStateFor(2, StateFormat::vba);
    SgmFileInfo info;
    if (!decodeVbaFile(third, FileBytes::whole(sgmBytes), TraceSink(), &info) || info.compressed != packed ||
        info.checksumVerified != packed || info.version != sgmWrittenVersion || info.ignoredTrailingBytes != 0) {
        fuzzing::fail("a written .sgm does not read back as a whole version 8 file");
    }
    // A .sv0 may hold what no emulator writes (the upper half of a 16-bit register's word),
    // which the first trip settles: from then on the trip changes nothing.
    translateVbaToVantrix(third);
    encodedSv0(third, sv0Bytes);
    MachineState& fourth = readBackSv0(3, sv0Bytes);
    // The VBA view through a .sv0 keeps everything a .sv0 holds: compared field by field for
    // one input in four (the comparison costs more than the rest of the trip), and as the
    // whole .sv0 image for every input below.
    if (fuzzing::oneIn({data, size}, 4, 3)) {
        for (const FieldDifference& difference : differences(third, fourth)) {
            if (difference.inSv0) {
                std::fprintf(stderr, "%s\n", describe(difference).c_str());
                fuzzing::fail("a .sgm through a .sv0 lost a field that a .sv0 holds");
            }
        }
    }
    translateVbaToVantrix(fourth);
    if (encodedSv0(fourth, sv0Again) != sv0Bytes) {
        const auto [at, _] = std::mismatch(sv0Bytes.begin(), sv0Bytes.end(), sv0Again.begin());
        std::fprintf(stderr, "first difference at offset %zu: 0x%02X, then 0x%02X\n",
                     static_cast<std::size_t>(at - sv0Bytes.begin()), *at, sv0Again[at - sv0Bytes.begin()]);
        fuzzing::fail("a .sv0 through a .sgm came back different");
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    // The first byte picks the format; now and then the other one.
    if (size > 0 && seed % 64 == 0) {
        data[0] = static_cast<std::uint8_t>(seed >> 8);
        return size;
    }
    return fuzzing::mutateStateSketch(data, size, maxSize, seed);
}
