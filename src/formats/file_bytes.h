#pragma once

#include <cstdint>
#include <span>

namespace vantrixer {

// A file's content handed to a decoder: all of it, or, for a file larger than any decoder
// reads, its beginning; `size` is the whole file's size, so that a decoder can refuse a file
// for its size without it being read.
struct FileBytes {
    std::span<const std::uint8_t> bytes;
    std::uint64_t size = 0;

    static FileBytes whole(std::span<const std::uint8_t> bytes) { return {bytes, bytes.size()}; }
};

// The most of a save state file that any decoder looks at: a compressed `.sgm` is refused
// above this size, and the other kinds need less.
inline constexpr std::size_t stateFileReadLimit = 2u << 20;

}  // namespace vantrixer
