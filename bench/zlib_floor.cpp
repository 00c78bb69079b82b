/*
 * Streams a gzip file through zlib in 64 KiB pieces to count its bytes, or writes a buffer out
 * with a single gzwrite; both count the result of gzclose as part of success.
 */
#include "zlib_floor.h"

#include <array>
#include <zlib.h>

namespace vantrixer::bench {

long long inflateWholeFile(const char* path)
{
    gzFile stream = gzopen(path, "rb");
    if (stream == nullptr) {
        return -1;
    }
    static std::array<std::uint8_t, 64 * 1024> buffer;
    long long total = 0;
    int got = 0;
    while ((got = gzread(stream, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        total += got;
    }
    const int closed = gzclose(stream);
    // A file cut off inside a gzip stream can show up only as Z_BUF_ERROR from gzclose.
    return got < 0 || closed != Z_OK ? -1 : total;
}

bool deflateToFile(const char* path, std::span<const std::uint8_t> bytes)
{
    gzFile stream = gzopen(path, "wb");
    if (stream == nullptr) {
        return false;
    }
    const int put = gzwrite(stream, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing flushes what zlib still holds, so a full disk may be noticed only here.
    const int closed = gzclose(stream);
    return put == static_cast<int>(bytes.size()) && closed == Z_OK;
}

}  // namespace vantrixer::bench
