// The `.sgm` decoder on bytes in memory. Its mutator changes the inflated image and deflates
// it again, so that the CRC and the length hold and the mutations reach past the container:
// into the fields the plausibility check reads, into windows of the layout, and into its
// length; now and then the gzip bytes themselves change.
#include "formats/sgm_layout.h"
#include "formats/state_plausibility.h"
#include "formats/vba_file.h"
#include "fuzz_support.h"
#include "sgm_fields.h"

using namespace vantrixer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MachineState& state = fuzzing::resetState(0);
    SgmFileInfo info;
    // Every other input with the plausibility check, which must refuse exactly what it
    // finds implausible once read.
    const bool checked = size > 0 && (data[size - 1] & 1) != 0;
    const Outcome read = decodeVbaFile(state, FileBytes::whole({data, size}), TraceSink(), &info,
                                       checked ? ReadCheck::plausible : ReadCheck::none);
    if (!read) {
        return 0;
    }
    if (info.compressed && !info.checksumVerified) {
        fuzzing::fail("a compressed .sgm was accepted without its checksum");
    }
    if (checked && !checkPlausibility(telltaleValues(state, StateFormat::vba))) {
        fuzzing::fail("a checked read accepted a state that the check refuses");
    }
    if (info.ignoredTrailingBytes > size) {
        fuzzing::fail("more bytes ignored than the file has");
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    static std::vector<std::uint8_t> image;
    if (seed % 8 == 0 || !fuzzing::inflateAll({data, size}, image)) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    switch ((seed / 8) % 4) {
    case 0:
        fuzzing::mutateFields(image, fuzzing::sgmFieldOffsets(), seed / 32);
        break;
    case 1:
    case 2:
        fuzzing::mutateWindow(image, seed / 32);
        break;
    default:
        // Around the ends that matter: the sound list's end, the sound-extra list's, the layout's.
        static constexpr std::size_t ends[] = {sgmReadBytes, sgmSoundExtraEnd, sgmFileBytes};
        image.resize(ends[(seed / 32) % 3] + (seed / 128) % 9 - 4, 0);
        break;
    }
    const std::size_t packed = fuzzing::deflateInto(image, data, maxSize);
    return packed != 0 ? packed : LLVMFuzzerMutate(data, size, maxSize);
}
