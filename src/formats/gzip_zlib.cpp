// The gzip seam on zlib alone: where libdeflate cannot be had (Windows builds).
#include "formats/gzip.h"
#include "state/per_thread.h"
#include "state/scratch_buffer.h"

#include <new>
#include <zlib.h>

namespace vantrixer {
namespace {

// The compressed file, kept by each thread from one file to the next.
struct DeflateBuffer {
    ScratchBuffer packed;
};

}  // namespace

Inflation inflateGzip(std::span<const std::uint8_t> packed, std::span<std::uint8_t> image)
{
    return inflateGzipWithZlib(packed, image);
}

std::span<const std::uint8_t> deflateGzip(std::span<const std::uint8_t> content)
{
    z_stream stream{};
    // zlib's default level and strategy, a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    const std::span<std::uint8_t> packed = perThread<DeflateBuffer>().packed.reserve(deflateBound(&stream, content.size()));
    stream.next_in = const_cast<Bytef*>(content.data());
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int finished = deflate(&stream, Z_FINISH);
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    // The bound leaves room for everything in one call; anything else is a fault of zlib's.
    if (finished != Z_STREAM_END) {
        throw std::bad_alloc();
    }
    return packed.first(size);
}

}  // namespace vantrixer
