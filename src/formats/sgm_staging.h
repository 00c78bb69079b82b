#pragma once

// Reading the uncompressed content of a `.sgm` file into an image, before it is decoded.

#include "formats/input_file.h"
#include "formats/outcome.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vantrixer {

// Past the layout's end the reader inflates up to this much more, so that the gzip trailer's
// CRC-32 covers the whole content. A real save state ends a few kilobytes after the layout;
// a stream still going at this bound (a gzip bomb) is refused without being followed.
inline constexpr std::size_t checksumReadLimit = 1u << 20;

struct StagedStream {
    Outcome outcome = Outcome::success();
    bool compressed = false;
    bool checksumVerified = false;
    // How many bytes of the content the image holds: the layout, and what followed it as far
    // as the image had room (a file may end right after the sound list).
    std::size_t contentBytes = 0;
};

// "the compressed data is cut short: it holds 1,024 of the 731,738 bytes a save state has"
std::string cutShortReason(std::size_t delivered, bool compressed);

// A stream still yielding data at the drained tail's bound (a gzip bomb), said alike however
// the file was read.
Outcome runsPastLimitFailure();

// The slow, exact way: streams `file` from its start through zlib into `image` (the bytes up
// to the end of the sound list), then into `following` as far as the content goes on, then
// drains and checks the rest. zlib says how far a broken stream got and why, and follows what
// a one-piece inflate does not take (several members, bytes after the stream), so the reader
// leaves such files to it. Takes over the descriptor.
StagedStream stageWithZlib(InputFile& file, std::span<std::uint8_t> image,
                           std::span<std::uint8_t> following = {});

}  // namespace vantrixer
