#pragma once

#include "files/path_text.h"
#include "state/machine_state.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantrixer::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `name` is UTF-8, as the command line takes it.
    std::filesystem::path operator/(const std::string& name) const { return path_ / pathFromUtf8(name); }

private:
    std::filesystem::path path_;
};

// A state with its memory areas and initial values; fails the test if memory runs out.
std::unique_ptr<MachineState> freshState();

// A state in which every field and memory area holds pseudo-random bytes derived from
// `seed` (memory map excepted), so that a field carried to the wrong place shows. The
// processor modes, save type and save-memory sizes are drawn from the values emulators
// write, so that the state passes the plausibility check.
std::unique_ptr<MachineState> variedState(std::uint32_t seed);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// gzip with zlib's defaults, as the VBA emulator writes; and the reverse.
std::vector<std::uint8_t> gzipBytes(const std::vector<std::uint8_t>& plain);
std::vector<std::uint8_t> gunzipFile(const std::filesystem::path& file);

// A cartridge image of `size` bytes whose title (offset 160) is `title`, zero-padded, with the
// header's fixed byte 0x96 at 0xB2 when it is long enough.
void writeCartridge(const std::filesystem::path& file, const std::string& title, std::size_t size = 192);

// `name` (folders split by "/") as the program's messages show it: with the system's own
// separator, "\\" on Windows.
std::string shownName(std::string name);

// The path of the built vantrixer-cli (from the environment ctest sets).
std::filesystem::path cliBinary();

struct CommandResult {
    int exitStatus = -1;
    std::string out;  // line ends as "\n" on every system
    std::string err;
    std::string rawOut;  // as written: Windows ends text lines with "\r\n"
};

#ifdef _WIN32
// The command line that starts `program` with `arguments` (UTF-8), quoted so that the C
// runtime's parser gives the arguments back as they are.
std::wstring windowsCommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments);
#endif

// Runs vantrixer-cli with `arguments` in `workingFolder`, capturing its output.
CommandResult runCli(const std::vector<std::string>& arguments,
                     const std::filesystem::path& workingFolder);
// The same for any program.
CommandResult runProgram(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingFolder);

// The names of the fields ("flagN", "core.ioRegWords", "workRam", ...) in which two states
// differ. The memory map is left out: it holds each state's own area addresses.
std::vector<std::string> differingFields(const MachineState& a, const MachineState& b);

}  // namespace vantrixer::testing
