#pragma once

// The few steps of AtomicFile and InputFile that each system takes its own way: one half
// of the file layer per system implements them, the logic around them is the same for all.
#include "state/outcome.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vantrixer::platform {

// Closes a descriptor of the C library's: 0, or -1 with errno set.
int closeFile(int fd);

// --- Writing

// What every step of a write returns once an InterruptionGuard has seen a signal.
inline Outcome interruptedWrite()
{
    return Outcome::failure(Failure::writeFailed, "interrupted");
}

inline Outcome interruptedRead()
{
    return Outcome::failure(Failure::cannotOpen, "interrupted");
}

// Whether `target` names a device, FIFO or pipe: written to as it is, never replaced.
bool leadsToDeviceOrPipe(const std::filesystem::path& target);
// A descriptor of its own for standard output, in `fd`.
Outcome duplicateStandardOutput(int& fd);
// Opens an existing device, FIFO or pipe for writing, in `fd`; one that nobody reads fails
// at once rather than waiting.
Outcome openExistingForWriting(const std::filesystem::path& target, int& fd);
// Why the system would refuse to create a file called `name` (a last component), if it would.
Outcome checkCreatableName(const std::filesystem::path& name);
// The failure for a chain of symbolic links that leads round in a circle.
Outcome linkLoopFailure();
// Creates `name`, which must not exist yet, for writing: the descriptor, or -1 with `error`
// set to an errno value (EEXIST: the name is taken, another may be tried).
int createNewFile(const std::filesystem::path& name, int& error);
void removeFile(const std::filesystem::path& name);
Outcome flushToDisk(int fd);
// Renames `from` over `to`.
Outcome replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// A descriptor that keeps the file `target` names in being once its name is given to
// another file, so that the old content is let go (its blocks freed) when the descriptor is
// closed rather than inside the rename: -1 when there is no such file, or no such descriptor
// on this system.
int holdFileToBeReplaced(const std::filesystem::path& target);
// Starts writing the file's content to disk without waiting for it, where the system can: the
// disk is then busy while the next files are made, and the flush that follows has less to do.
void startWritingBack(int fd);
// Puts the folder's entries (names just renamed into it) on disk where the system needs that
// asked; a failure changes nothing that was promised, so it is not reported.
void flushFolder(const std::filesystem::path& folder);

// --- Reading

// Opens `name` for reading if it is a regular file, with its size. Whatever descriptor is
// left in `fd`, success or not, is the caller's to close.
Outcome openRegularFile(const std::filesystem::path& name, int& fd, std::uint64_t& size);

// Standard input is copied once into a private file of the process: started, fed, then
// either kept for good or dropped.
bool standardInputIsTerminal();
Outcome startKeepingStandardInput();
// Reads the next bytes of standard input into `buffer`: `got` is 0 at its end.
Outcome readStandardInput(std::span<std::uint8_t> buffer, std::size_t& got);
Outcome keepStandardInput(std::span<const std::uint8_t> bytes);
void dropKeptStandardInput();
// A new descriptor for the kept copy, in `fd`, reading from its start; as with
// openRegularFile, what is left in `fd` is the caller's to close.
Outcome openKeptStandardInput(int& fd);

}  // namespace vantrixer::platform
