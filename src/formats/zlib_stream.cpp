/*
 * Wraps zlib's one-shot use for data in the zlib format, with both buffers wholly in memory.
 * Running out of memory throws, while bad data is reported through the result.
 */
#include "formats/gzip.h"

#include <zlib.h>

#include <limits>
#include <new>

namespace vantrixer {

bool inflateZlib(std::span<const std::uint8_t> packed, std::span<std::uint8_t> image, std::size_t& delivered)
{
    delivered = 0;
    // zlib counts in uInt, so larger sizes would be cut off by the casts below.
    if (packed.size() > std::numeric_limits<uInt>::max() || image.size() > std::numeric_limits<uInt>::max()) {
        return false;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw std::bad_alloc();
    }
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = image.data();
    stream.avail_out = static_cast<uInt>(image.size());
    const int result = inflate(&stream, Z_FINISH);
    // Set even on failure, so the caller knows how much of the image was filled.
    delivered = image.size() - stream.avail_out;
    inflateEnd(&stream);
    if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    // A full image or input that ends early gives another code and so false.
    return result == Z_STREAM_END;
}

std::vector<std::uint8_t> deflateZlib(std::span<const std::uint8_t> content)
{
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::vector<std::uint8_t> packed(size);
    const int result = compress2(packed.data(), &size, content.data(), static_cast<uLong>(content.size()),
                                 Z_DEFAULT_COMPRESSION);
    if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
    }
    packed.resize(result == Z_OK ? size : 0);
    return packed;
}

}  // namespace vantrixer
