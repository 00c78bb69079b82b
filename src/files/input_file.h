#pragma once

#include "state/outcome.h"

#include <cstdint>
#include <filesystem>

namespace vantrixer {

// An input file opened for reading, refused unless it is a regular file: a directory, a
// device such as /dev/zero or a pipe with no writer must neither hang nor feed the readers.
// "-" is standard input, read whole (up to standardInputLimit bytes) the first time it is
// opened and kept, so that it can be opened again and read like a file.
class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    ~InputFile();

    static Outcome open(const std::filesystem::path& name, InputFile& out);

    static constexpr std::uint64_t standardInputLimit = 8u << 20;

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }
    // Hands the descriptor to a new owner (zlib's gzdopen closes it itself).
    int release();

    // Reads up to `count` bytes at `offset`, retrying short reads; the count read, or -1.
    long long readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const;

private:
    static Outcome openStandardInput(InputFile& out);

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace vantrixer
