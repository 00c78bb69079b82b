#pragma once

#include "formats/outcome.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace vantrixer {

// Writes a file so that its target is either left as it was or replaced by the complete new
// content: the bytes go to a temporary file beside the target, which is renamed over it only
// once everything was written, flushed and closed without error. The temporary name never
// resembles a save state, so a file left by a killed process is never loaded by mistake.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // removes the temporary file unless committed

    Outcome create(const std::filesystem::path& target);

    int fd() const { return fd_; }
    Outcome writeAll(std::span<const std::uint8_t> bytes);
    // The pieces one after another, in as few system calls as the kernel allows.
    Outcome writeAll(std::span<const std::span<const std::uint8_t>> pieces);
    // Flushes to disk, closes and renames over the target.
    Outcome commit();

    static constexpr const char* temporaryPrefix = ".vantrixer-";
    static constexpr const char* temporarySuffix = ".part";

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};

}  // namespace vantrixer
