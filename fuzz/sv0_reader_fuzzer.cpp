// Feeds arbitrary bytes to the `.sv0` reader. Whatever it accepts must write back as the
// same image and convert to a `.sgm` that reads back.
#include "convert/state_files.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "fuzz_support.h"
#include "translate/translate.h"

#include <cstring>
#include <fstream>
#include <vector>

using namespace vantrixer;

namespace {

std::vector<std::uint8_t> contents(const std::filesystem::path& file)
{
    std::error_code error;
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(file, error));
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The bytes a read followed by a write must reproduce: all but the memory map (this
// process's own addresses) and the on/off byte of direct sound A (written as 0 or 1).
bool sameImage(const std::uint8_t* input, const std::vector<std::uint8_t>& written)
{
    if (written.size() != sv0FileBytes) {
        return false;
    }
    const std::size_t mapEnd = sv0CoreBlockBytes;
    if (std::memcmp(input, written.data(), sv0CoreOffsetMemoryMap) != 0 ||
        std::memcmp(input + mapEnd, written.data() + mapEnd, sv0OffsetDirectSoundAOn - mapEnd) != 0 ||
        input[sv0FileBytes - 1] != written[sv0FileBytes - 1]) {
        return false;
    }
    return written[sv0OffsetDirectSoundAOn] == (input[sv0OffsetDirectSoundAOn] != 0 ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path input = fuzzing::inputFile(data, size, "input.sv0");
    const auto state = fuzzing::freshState();
    if (!readVantrixFile(*state, input)) {
        return 0;
    }
    if (size < sv0FileBytes) {
        fuzzing::fail("a .sv0 shorter than the layout was accepted");
    }

    std::string traceText;
    const TraceSink trace(&traceText);
    const std::filesystem::path sv0 = fuzzing::scratchFolder() / "output.sv0";
    if (!writeVantrixFile(*state, sv0, trace)) {
        fuzzing::fail("a state read from a .sv0 cannot be written back");
    }
    if (!sameImage(data, contents(sv0))) {
        fuzzing::fail("reading and writing a .sv0 changed its image");
    }

    translateVantrixToVba(*state, trace);
    const std::filesystem::path sgm = fuzzing::scratchFolder() / "output.sgm";
    if (!writeVbaFile(*state, sgm, fuzzing::cartridgeFile(), trace)) {
        fuzzing::fail("a state read from a .sv0 cannot be written as .sgm");
    }
    const auto reread = fuzzing::freshState();
    SgmFileInfo info;
    if (!readVbaFile(*reread, sgm, trace, &info) || !info.checksumVerified) {
        fuzzing::fail("a written .sgm does not read back");
    }
    return 0;
}
