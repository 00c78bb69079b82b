// What `info`, `diff` and `extract-save` read from a state, in memory, on files made from
// sketches (state_sketch.h) and on mGBA states as they come: the format told by
// content, the state decoded, its facts drawn, its battery save taken and its fields
// compared with the initial state's and described.
#include "convert/battery_save.h"
#include "convert/state_diff.h"
#include "convert/state_facts.h"
#include "convert/state_loader.h"
#include "formats/vantrix_file.h"
#include "fuzz_support.h"
#include "state_sketch.h"
#include "translate/translate.h"

#include <memory>

using namespace vantrixer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LoadedState loaded;
    // A first byte of 0xFF: the rest is an mGBA state as it is; else a sketched .sgm or .sv0.
    const FileBytes input = size > 0 && data[0] == 0xFF ? FileBytes::whole({data + 1, size - 1})
                                                        : fuzzing::stateFileFrom({data, size}).file;
    if (!detectStateFormat(input, loaded.detected)) {
        return 0;
    }
    const std::uint64_t hash = fuzzing::inputHash({data, size});
    if (loaded.isMgba()) {
        // Its own container and record: the loader reads it, into the state it holds.
        if (!loadState(input, loaded)) {
            return 0;
        }
    } else {
        if (!loaded.state) {
            loaded.state = makeMachineState();
            if (!loaded.state) {
                fuzzing::fail("cannot create a machine state");
            }
        } else {
            fuzzing::resetFor(*loaded.state, loaded.detected.format);
        }
        loaded.sgm = {};
        loaded.mgba = {};
        if (loaded.isSgm()) {
            if (!decodeVbaFile(*loaded.state, input, TraceSink(), &loaded.sgm)) {
                return 0;
            }
        } else {
            if (!decodeVantrixFile(*loaded.state, input)) {
                return 0;
            }
            translateVantrixToVba(*loaded.state, TraceSink());
        }
    }
    // The frame is the picture target's work: drawn here for one input in 1,024 (a whole frame
    // costs as much as a hundred inputs), the others show a forced blank, which leaves every
    // other fact as it is.
    if (!fuzzing::oneIn(hash, 1024, 4)) {
        loaded.state->ioRegs[0] |= 0x80;
    }
    const StateFacts facts = factsOf(loaded);
    if (facts.format != (loaded.isSgm() ? "sgm" : loaded.isMgba() ? "mgba" : "sv0")) {
        fuzzing::fail("the facts name the other format");
    }
    const BatterySave save = batterySave(loaded, SaveRequest{});
    if (save && save.bytes.empty()) {
        fuzzing::fail("a battery save of no bytes");
    }
    // What `diff` says against the initial state, for one input in 64: counting the differing
    // bytes of every area and naming them costs as much as twenty inputs.
    static const std::unique_ptr<MachineState> initial = makeMachineState();
    if (!initial) {
        fuzzing::fail("cannot create a machine state");
    }
    if (fuzzing::oneIn(hash, 64, 5)) {
        for (const FieldDifference& difference : differences(*initial, *loaded.state)) {
            if (describe(difference).empty()) {
                fuzzing::fail("a difference described by nothing");
            }
        }
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    if (size > 0 && data[0] == 0xFF) {
        return LLVMFuzzerMutate(data + 1, size - 1, maxSize - 1) + 1;
    }
    return fuzzing::mutateStateSketch(data, size, maxSize, seed);
}
