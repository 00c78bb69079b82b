#pragma once

#include "state/machine_state.h"
#include "support/test_support.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrixer::testing {

// Save-state files made by the library itself, for the command line to work on.

// `state` as a gzip `.sgm` file titled `title`, as the VBA emulator writes it.
void writeSgm(const MachineState& state, const std::filesystem::path& file,
              const std::string& title = "FIXTURE GAME");
// The same, stored without gzip; `version` goes into the header.
void writeUncompressedSgm(const MachineState& state, const std::filesystem::path& file,
                          std::uint32_t version = 8);
// A gzip `.sgm` whose header says `version`.
void writeSgmWithVersion(const MachineState& state, const std::filesystem::path& file,
                         std::uint32_t version);
// `state` translated into the Vantrix view and written as a `.sv0` file.
void writeSv0(MachineState& state, const std::filesystem::path& file);

// A `.sv0` image with its memory map zeroed, for comparing only what a reader uses. (The
// map's words are fixed now, so whole files compare equal too; reproducible_test does so.)
std::vector<std::uint8_t> withoutMemoryMap(std::vector<std::uint8_t> sv0);

// The names of the files in `folder`, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& folder);

}  // namespace vantrixer::testing

namespace vantrixer::testing {

#ifndef _WIN32
// The command line for execv that runs vantrixer-cli with `arguments`: the program first,
// a null last. The pointers lead into `storage`, which must outlive them.
std::vector<char*> cliCommandLine(const std::vector<std::string>& arguments, std::vector<std::string>& storage);

// Starts vantrixer-cli in `folder` with `in`, `out` and `err` as its standard input, output
// and error (-1: /dev/null), and returns at once.
pid_t startCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder, int in,
               int out, int err);

// The same for another program of the project (the thumbnailer).
pid_t startProgram(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, int in, int out, int err);

// Waits for `child`, at most `seconds`: one still running then is killed and fails the test.
// The exit status, or 128 + the signal that ended it.
int waitForExit(pid_t child, int seconds = 60);

struct TerminalRun {
    int exitStatus = -1;
    std::string screen;  // what the terminal received, from stdout and stderr alike
};

// Runs vantrixer-cli in `folder` with a pseudo-terminal as its standard output and error.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& folder);
#endif

struct PipedRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs vantrixer-cli with pipes as its standard streams: `input` is fed in (nothing: the
// pipe is closed at once), what comes out is collected.
PipedRun runPiped(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                  const std::vector<std::uint8_t>& input = {});

}  // namespace vantrixer::testing
