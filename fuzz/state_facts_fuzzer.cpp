// What `info`, `diff` and `extract-save` read from a state, in memory: the format told by
// content, the state decoded, its facts drawn, its battery save taken and its fields
// compared with the initial state's and described.
#include "convert/battery_save.h"
#include "convert/state_diff.h"
#include "convert/state_facts.h"
#include "convert/state_loader.h"
#include "formats/vantrix_file.h"
#include "fuzz_support.h"
#include "translate/translate.h"

using namespace vantrixer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LoadedState loaded;
    if (!loaded.state) {
        loaded.state = makeMachineState();
    } else {
        resetMachineState(*loaded.state);
    }
    const FileBytes input = FileBytes::whole({data, size});
    if (!detectStateFormat(input, loaded.detected)) {
        return 0;
    }
    loaded.sgm = {};
    if (loaded.isMgba()) {
        // Its own container and record: the loader reads it (into a state of its own).
        if (!loadState(input, loaded)) {
            return 0;
        }
    } else if (loaded.isSgm()) {
        if (!decodeVbaFile(*loaded.state, input, TraceSink(), &loaded.sgm)) {
            return 0;
        }
    } else {
        if (!decodeVantrixFile(*loaded.state, input)) {
            return 0;
        }
        translateVantrixToVba(*loaded.state, TraceSink());
    }
    const StateFacts facts = factsOf(loaded);
    if (facts.format != (loaded.isSgm() ? "sgm" : loaded.isMgba() ? "mgba" : "sv0")) {
        fuzzing::fail("the facts name the other format");
    }
    const BatterySave save = batterySave(loaded, SaveRequest{});
    if (save && save.bytes.empty()) {
        fuzzing::fail("a battery save of no bytes");
    }
    for (const FieldDifference& difference : differences(fuzzing::resetState(0), *loaded.state)) {
        if (describe(difference).empty()) {
            fuzzing::fail("a difference described by nothing");
        }
    }
    return 0;
}
