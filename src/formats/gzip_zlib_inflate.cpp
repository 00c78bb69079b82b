#include "formats/gzip.h"

#include <algorithm>
#include <climits>
#include <new>
#include <zlib.h>

namespace vantrixer {
namespace {

constexpr std::uint8_t gzipId1 = 0x1F;
constexpr std::uint8_t gzipId2 = 0x8B;
constexpr int gzipWindowBits = 15 + 16;  // a gzip header and trailer around deflate data

class InflateStream {
public:
    InflateStream()
    {
        if (inflateInit2(&stream_, gzipWindowBits) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream() { inflateEnd(&stream_); }

    z_stream& operator*() { return stream_; }

private:
    z_stream stream_{};
};

bool isChecksumMessage(const char* message)
{
    const std::string text = message == nullptr ? "" : message;
    return text == "incorrect data check" || text == "incorrect length check";
}

}  // namespace

Inflation inflateGzipWithZlib(std::span<const std::uint8_t> packed, std::span<std::uint8_t> image)
{
    Inflation result;
    InflateStream inflater;
    z_stream& stream = *inflater;
    std::size_t inputLeft = packed.size();
    const std::uint8_t* input = packed.data();
    for (;;) {
        // zlib counts in unsigned int: feed and fill at most that much at a time.
        stream.next_in = const_cast<Bytef*>(input);
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(inputLeft, UINT_MAX));
        stream.next_out = image.data() + result.delivered;
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(image.size() - result.delivered, UINT_MAX));
        const uInt inputGiven = stream.avail_in;
        const uInt outputGiven = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        input += inputGiven - stream.avail_in;
        inputLeft -= inputGiven - stream.avail_in;
        result.delivered += outputGiven - stream.avail_out;

        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
            result.end = isChecksumMessage(stream.msg) ? Inflation::End::checksumWrong : Inflation::End::damaged;
            result.message = stream.msg != nullptr ? stream.msg : "invalid data";
            return result;
        }
        if (result.delivered == image.size()) {
            // Filled to the last byte: the content is at least as long as the room for it.
            result.end = Inflation::End::imageFull;
            return result;
        }
        if (status == Z_STREAM_END) {
            // Another member follows, or what follows is no gzip data at all.
            if (inputLeft >= 2 && input[0] == gzipId1 && input[1] == gzipId2) {
                inflateReset(&stream);
                continue;
            }
            result.trailingBytes = inputLeft;
            result.end = Inflation::End::complete;
            return result;
        }
        if (inputLeft == 0) {
            result.end = Inflation::End::cutShort;
            return result;
        }
        // Z_OK or Z_BUF_ERROR with input and room left: only the unsigned-int chunks ran out.
    }
}

}  // namespace vantrixer
