// The gzip seam on libdeflate, the fastest way for the files that matter: the whole file
// inflated in one call, its CRC-32 and length checked. What one call cannot settle (damage,
// a cut, several members, bytes after the stream, a header checksum, a stream that fills the
// image) goes to zlib, which names the fault as a streaming reader meets it, so the messages
// stay the same either way.
#include "formats/gzip.h"
#include "state/per_thread.h"
#include "state/scratch_buffer.h"

#include <libdeflate.h>
#include <memory>
#include <new>

namespace vantrixer {
namespace {

constexpr int compressionLevel = 6;  // zlib's default: the files come out a little smaller
constexpr std::size_t gzipFlagsAt = 3;
constexpr std::uint8_t gzipHeaderCrcFlag = 0x02;

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};
struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// What a thread keeps from one file to the next (a batch worker converts many).
struct Codecs {
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor;
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor;
    ScratchBuffer packed;
};

Codecs& codecs()
{
    return perThread<Codecs>();
}

}  // namespace

Inflation inflateGzip(std::span<const std::uint8_t> packed, std::span<std::uint8_t> image)
{
    Codecs& held = codecs();
    if (!held.decompressor) {
        held.decompressor.reset(libdeflate_alloc_decompressor());
        if (!held.decompressor) {
            throw std::bad_alloc();
        }
    }
    if (packed.size() > gzipFlagsAt && (packed[gzipFlagsAt] & gzipHeaderCrcFlag) == 0) {
        std::size_t consumed = 0;
        std::size_t inflated = 0;
        const libdeflate_result outcome = libdeflate_gzip_decompress_ex(
            held.decompressor.get(), packed.data(), packed.size(), image.data(), image.size(), &consumed, &inflated);
        // A stream that fills the image is left to zlib as well: libdeflate may run out of
        // room before it meets damage further on that zlib names.
        if (outcome == LIBDEFLATE_SUCCESS && consumed == packed.size() && inflated < image.size()) {
            Inflation complete;
            complete.delivered = inflated;
            return complete;
        }
    }
    return inflateGzipWithZlib(packed, image);
}

std::span<const std::uint8_t> deflateGzip(std::span<const std::uint8_t> content)
{
    Codecs& held = codecs();
    if (!held.compressor) {
        held.compressor.reset(libdeflate_alloc_compressor(compressionLevel));
        if (!held.compressor) {
            throw std::bad_alloc();
        }
    }
    const std::span<std::uint8_t> packed =
        held.packed.reserve(libdeflate_gzip_compress_bound(held.compressor.get(), content.size()));
    const std::size_t size = libdeflate_gzip_compress(held.compressor.get(), content.data(), content.size(),
                                                      packed.data(), packed.size());
    return packed.first(size);  // never empty: the bound always leaves room
}

}  // namespace vantrixer
