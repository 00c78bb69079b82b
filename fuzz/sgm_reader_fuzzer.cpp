// The `.sgm` decoder on whole files made from sketches (state_sketch.h): the layout stored
// as it is or in gzip members, whole, cut short or with bytes after it, read with and
// without the plausibility check. The mutator sets the fields the check reads and the mode
// that packs the file.
#include "formats/state_plausibility.h"
#include "formats/vba_file.h"
#include "fuzz_support.h"
#include "sgm_fields.h"
#include "state_sketch.h"

using namespace vantrixer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::SketchedFile sketched = fuzzing::sgmFileFrom({data, size});
    MachineState& state = fuzzing::resetStateFor(0, StateFormat::vba);
    SgmFileInfo info;
    const Outcome read = decodeVbaFile(state, sketched.file, TraceSink(), &info,
                                       sketched.checked ? ReadCheck::plausible : ReadCheck::none);
    if (!read) {
        if (sketched.wholeLayout && !sketched.checked) {
            fuzzing::fail("a whole layout was refused");
        }
        return 0;
    }
    if (info.compressed && !info.checksumVerified) {
        fuzzing::fail("a compressed .sgm was accepted without its checksum");
    }
    if (sketched.checked && !checkPlausibility(telltaleValues(state, StateFormat::vba))) {
        fuzzing::fail("a checked read accepted a state that the check refuses");
    }
    if (info.ignoredTrailingBytes > sketched.file.size) {
        fuzzing::fail("more bytes ignored than the file has");
    }
    if (sketched.wholeLayout && info.compressed && info.ignoredTrailingBytes != sketched.ignorable) {
        fuzzing::fail("the bytes after the data were not all counted as ignored");
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    return fuzzing::mutateSketch(fuzzing::sgmSketch(), fuzzing::sgmFieldOffsets(), data, size, maxSize, seed);
}
