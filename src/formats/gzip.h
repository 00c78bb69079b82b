#pragma once

// The one seam to a gzip library. Which library does the work is the build's choice
// (gzip_libdeflate.cpp or gzip_zlib.cpp); the codecs see only this.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrixer {

struct Inflation {
    enum class End {
        complete,       // every member ended with a matching checksum and length
        imageFull,      // the content fills `image` to its end or goes on past it
        cutShort,       // the data ends inside a member
        damaged,        // the data does not decode; `message` has the library's words
        checksumWrong,  // a member's CRC-32 or length does not match its content
    };
    End end = End::complete;
    std::size_t delivered = 0;      // bytes of content placed at the start of `image`
    std::size_t trailingBytes = 0;  // after the last member, no gzip member: ignored
    std::string message;
};

// Inflates the gzip data `packed` into `image`. Members after the first are read on as one
// stream, as zlib's file reader does; bytes after the last member that do not start another
// are counted and left alone. Throws std::bad_alloc when the library cannot get memory.
Inflation inflateGzip(std::span<const std::uint8_t> packed, std::span<std::uint8_t> image);

// The same with zlib alone, which names each fault as a streaming reader meets it.
Inflation inflateGzipWithZlib(std::span<const std::uint8_t> packed, std::span<std::uint8_t> image);

// One gzip member holding `content`, at zlib's default level, in a buffer that the calling
// thread keeps until its next call. Throws std::bad_alloc.
std::span<const std::uint8_t> deflateGzip(std::span<const std::uint8_t> content);

// zlib streams (RFC 1950), which the mGBA emulator's state files hold: `packed` inflated into
// `image`, true when the stream ends cleanly with a matching checksum; `delivered` is how
// much of `image` it filled. One stream of `content` at zlib's default level.
bool inflateZlib(std::span<const std::uint8_t> packed, std::span<std::uint8_t> image, std::size_t& delivered);
std::vector<std::uint8_t> deflateZlib(std::span<const std::uint8_t> content);

}  // namespace vantrixer
