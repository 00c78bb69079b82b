#pragma once

#include "state/machine_state.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace vantrixer::fuzzing {

// A scratch folder for the whole fuzzing run, on a memory-backed file system when there is
// one: every input is written to a file, and every successful read writes the other format.
const std::filesystem::path& scratchFolder();

// Writes the fuzzer's input to a file the readers can open (replacing the previous one).
std::filesystem::path inputFile(const std::uint8_t* data, std::size_t size, const char* name);

// A cartridge image with a title, for writing `.sgm` files.
const std::filesystem::path& cartridgeFile();

// A fresh state per input, so that a crash reproduces from its input alone.
std::unique_ptr<MachineState> freshState();

// Stops the run with a message: an invariant of the library does not hold for this input.
[[noreturn]] void fail(const char* what);

}  // namespace vantrixer::fuzzing
