// Feeds arbitrary bytes to the `.sgm` reader. Whatever it accepts must convert: the `.sv0`
// and `.sgm` files written from it must read back.
#include "convert/state_files.h"
#include "formats/sgm_layout.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "fuzz_support.h"
#include "translate/translate.h"

#include <string>

using namespace vantrixer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path input = fuzzing::inputFile(data, size, "input.sgm");
    const auto state = fuzzing::freshState();
    std::string traceText;
    const TraceSink trace(&traceText);
    SgmFileInfo info;
    if (!readVbaFile(*state, input, trace, &info)) {
        return 0;
    }

    translateVbaToVantrix(*state);
    const std::filesystem::path sv0 = fuzzing::scratchFolder() / "output.sv0";
    if (!writeVantrixFile(*state, sv0, trace)) {
        fuzzing::fail("a state read from a .sgm cannot be written as .sv0");
    }
    const auto reread = fuzzing::freshState();
    if (!readVantrixFile(*reread, sv0)) {
        fuzzing::fail("a written .sv0 does not read back");
    }

    const std::filesystem::path sgm = fuzzing::scratchFolder() / "output.sgm";
    if (!writeVbaFile(*state, sgm, fuzzing::cartridgeFile(), trace)) {
        fuzzing::fail("a state read from a .sgm cannot be written back");
    }
    SgmFileInfo rereadInfo;
    if (!readVbaFile(*reread, sgm, trace, &rereadInfo) || !rereadInfo.compressed ||
        !rereadInfo.checksumVerified || rereadInfo.version != sgmWrittenVersion) {
        fuzzing::fail("a written .sgm does not read back as a complete version 8 file");
    }
    return 0;
}
