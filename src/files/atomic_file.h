#pragma once

#include "state/outcome.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace vantrixer {

class DurableBatch;

// Writes a file so that its target is either left as it was or replaced by the complete new
// content: the bytes go to a temporary file beside the target, which is renamed over it only
// once everything was written, flushed and closed without error. The temporary name never
// resembles a save state, so a file left by a killed process is never loaded by mistake.
//
// A target that is a symbolic link stays one: the file it leads to is replaced, in that
// file's own folder. A device or FIFO, and "-" (standard output), cannot be replaced and are
// written through instead; a FIFO that nobody reads fails at once rather than waiting. Once
// an InterruptionGuard has seen a signal, every step fails and the temporary file goes.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // removes the temporary file unless committed

    Outcome create(const std::filesystem::path& target);

    Outcome writeAll(std::span<const std::uint8_t> bytes);
    // The pieces one after another, in as few system calls as the kernel allows.
    Outcome writeAll(std::span<const std::span<const std::uint8_t>> pieces);
    // Flushes to disk, closes and renames over the target.
    Outcome commit();
    // Leaves the written file to `batch`, which flushes and renames it with the others and
    // tells its outcome by `key`; `waits` says so. A file written through (a device, a pipe,
    // standard output) has nothing to flush or rename: it is committed at once, `waits` false.
    Outcome commitInto(DurableBatch& batch, std::size_t key, bool& waits);

    static constexpr const char* temporaryPrefix = ".vantrixer-";
    static constexpr const char* temporarySuffix = ".part";

    // Whether an existing `target` would be written through rather than replaced.
    static bool writesThrough(const std::filesystem::path& target);

private:
    void discard();
    Outcome openThrough(const std::filesystem::path& target);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool through_ = false;
};

// `bytes` as the whole content of `target`, through an AtomicFile: complete or not at all.
Outcome writeWholeFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace vantrixer
