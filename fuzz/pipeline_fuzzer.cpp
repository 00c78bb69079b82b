// The whole way a conversion goes, in memory, on files made from sketches (state_sketch.h):
// detect, decode, translate, encode a .sv0, decode it to the VBA side (maybe through a written
// .sgm), encode a .sv0 again, decode it and translate back. Whatever is read must come back
// once the first trip has settled what no emulator writes: the VBA side through a `.sv0`
// differs from itself only in what a `.sv0` does not hold, and gives the same `.sv0` again.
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

// The .sv0 written from `state`, in `buffer`.
std::span<const std::uint8_t> encodedSv0(const MachineState& state, ScratchBuffer& buffer)
{
    EncodedFile file;
    encodeVantrixFile(state, TraceSink(), file);
    return fuzzing::joinInto(file, buffer);
}

// Where the .sv0 written from `state` first differs from `bytes` (their size when nowhere),
// piece by piece: no second file is put together only to be compared.
std::size_t firstDifference(const MachineState& state, std::span<const std::uint8_t> bytes)
{
    EncodedFile file;
    encodeVantrixFile(state, TraceSink(), file);
    if (file.size() != bytes.size()) {
        return std::min<std::size_t>(file.size(), bytes.size());
    }
    std::size_t at = 0;
    for (const std::span<const std::uint8_t> piece : file.pieces()) {
        const std::span<const std::uint8_t> same = bytes.subspan(at, piece.size());
        if (std::memcmp(piece.data(), same.data(), piece.size()) != 0) {
            return at + static_cast<std::size_t>(std::mismatch(piece.begin(), piece.end(), same.begin()).first -
                                                 piece.begin());
        }
        at += piece.size();
    }
    return bytes.size();
}

// The .sv0 written from `state` must be `bytes`.
void checkSame(const MachineState& state, std::span<const std::uint8_t> bytes)
{
    if (const std::size_t at = firstDifference(state, bytes); at != bytes.size()) {
        std::fprintf(stderr, "first difference at offset %zu\n", at);
        fuzzing::fail("a .sv0 through the VBA side came back different");
    }
}

// The layout without gzip, which the reader takes as well: packing 700 KB at the writer's
// level costs more than all the rest of a trip, and the gzip seam has its own target. A
// written file in gzip goes through the reader now and then all the same.
std::span<const std::uint8_t> writtenSgm(const MachineState& state, bool packed)
{
    if (!packed) {
        return encodeVbaLayout(state, fuzzing::fuzzTitle());
    }
    static ScratchBuffer buffer;
    EncodedFile file;
    encodeVbaFile(state, fuzzing::fuzzTitle(), TraceSink(), file);
    return fuzzing::joinInto(file, buffer);
}

// The .sgm written from `state`, read into state 2.
MachineState& throughSgm(const MachineState& state, std::uint64_t hash)
{
    const bool packed = fuzzing::oneIn(hash, 256, 2);
    const std::span<const std::uint8_t> sgmBytes = writtenSgm(state, packed);
    MachineState& read = fuzzing::resetStateFor(2, StateFormat::vba);
    SgmFileInfo info;
    if (!decodeVbaFile(read, FileBytes::whole(sgmBytes), TraceSink(), &info) || info.compressed != packed ||
        info.checksumVerified != packed || info.version != sgmWrittenVersion || info.ignoredTrailingBytes != 0) {
        fuzzing::fail("a written .sgm does not read back as a whole version 8 file");
    }
    return read;
}

// The .sv0 in `buffer`, read into state `index` and seen from the VBA side. The state takes
// the buffer over as a file read does (its areas view the bytes) and leaves its earlier image
// in `buffer`: no 430 KB of areas copied per read.
MachineState& throughSv0(unsigned index, ScratchBuffer& buffer)
{
    MachineState& state = fuzzing::resetStateFor(index, StateFormat::vantrix);
    const FileBytes file = FileBytes::whole({buffer.data(), sv0FileBytes});
    if (!decodeVantrixFile(state, file, ReadCheck::none, buffer) || state.areaImage.data() != file.bytes.data()) {
        fuzzing::fail("a written .sv0 does not read back into its own bytes");
    }
    translateVantrixToVba(state, TraceSink());
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> whole(data, size);
    const FileBytes input = fuzzing::stateFileFrom(whole).file;
    const std::uint64_t hash = fuzzing::inputHash(whole);
    DetectedFormat detected;
    if (!detectStateFormat(input, detected)) {
        return 0;
    }
    MachineState& first = fuzzing::resetStateFor(0, detected.format);
    const bool sgm = detected.format == StateFormat::vba;
    if (!(sgm ? decodeVbaFile(first, input, TraceSink()) : decodeVantrixFile(first, input))) {
        return 0;
    }
    // The trip checked below starts from a VBA side that a .sv0 of ours gave: what a file
    // holds as no emulator writes it (an on/off byte of 0x55, a next-instruction address) is
    // settled by that first trip and would not come back. For one input in eight that side
    // goes through a written .sgm as well.
    if (sgm) {
        translateVbaToVantrix(first);
    }
    static ScratchBuffer sv0Buffer;
    encodedSv0(first, sv0Buffer);
    MachineState* vbaSide = &throughSv0(1, sv0Buffer);
    if (fuzzing::oneIn(hash, 8, 6)) {
        vbaSide = &throughSgm(*vbaSide, hash);
    }
    translateVbaToVantrix(*vbaSide);
    encodedSv0(*vbaSide, sv0Buffer);
    MachineState& back = throughSv0(3, sv0Buffer);
    // The VBA view through a .sv0 keeps everything a .sv0 holds: compared field by field for
    // one input in eight (the comparison costs as much as half of the trip), and as the whole
    // .sv0 image for every input below.
    if (fuzzing::oneIn(hash, 8, 3)) {
        for (const FieldDifference& difference : differences(*vbaSide, back)) {
            if (difference.inSv0) {
                std::fprintf(stderr, "%s\n", describe(difference).c_str());
                fuzzing::fail("a .sgm through a .sv0 lost a field that a .sv0 holds");
            }
        }
    }
    // The bytes it was read from are its image now, which no VBA-side translation writes to.
    translateVbaToVantrix(back);
    checkSame(back, {back.areaImage.data(), sv0FileBytes});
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
