// The bare libdeflate program that a whole conversion is compared with: the same compression
// work and the same durable output (a temporary file beside OUT, flushed, renamed over OUT),
// nothing else.
//   vantrixer-libdeflate-floor inflate IN.gz OUT BYTES   inflates IN whole (checksum checked),
//                                                        writes its first BYTES bytes to OUT
//   vantrixer-libdeflate-floor deflate IN OUT.gz         deflates IN at level 6 into OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Bytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

bool readWhole(const char* path, Bytes& out)
{
    const int fd = ::open(path, O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        return false;
    }
    out.size = static_cast<size_t>(info.st_size);
    out.data = std::make_unique_for_overwrite<unsigned char[]>(out.size);
    const bool read = ::read(fd, out.data.get(), out.size) == static_cast<ssize_t>(out.size);
    ::close(fd);
    return read;
}

bool writeFlushed(const char* path, const unsigned char* bytes, size_t size)
{
    const std::string temporary = std::string(path) + ".floor-part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, bytes, size) == static_cast<ssize_t>(size) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

int fail(const char* what, const char* path)
{
    std::fprintf(stderr, "vantrixer-libdeflate-floor: cannot %s %s\n", what, path);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "inflate") == 0) {
        Bytes packed;
        if (!readWhole(argv[2], packed) || packed.size < 18) {
            return fail("read", argv[2]);
        }
        // The gzip trailer holds the content's length (modulo 4 GiB: enough for a floor).
        const size_t length = packed.data[packed.size - 4] | packed.data[packed.size - 3] << 8 |
                              packed.data[packed.size - 2] << 16 | size_t{packed.data[packed.size - 1]} << 24;
        const auto plain = std::make_unique_for_overwrite<unsigned char[]>(length);
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        const bool inflated = decompressor != nullptr &&
                              libdeflate_gzip_decompress(decompressor, packed.data.get(), packed.size, plain.get(),
                                                         length, nullptr) == LIBDEFLATE_SUCCESS;
        libdeflate_free_decompressor(decompressor);
        const size_t keep = std::strtoul(argv[4], nullptr, 10);
        if (!inflated || keep > length) {
            return fail("inflate", argv[2]);
        }
        return writeFlushed(argv[3], plain.get(), keep) ? 0 : fail("write", argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "deflate") == 0) {
        Bytes plain;
        if (!readWhole(argv[2], plain)) {
            return fail("read", argv[2]);
        }
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
        if (compressor == nullptr) {
            return fail("deflate", argv[2]);
        }
        const size_t bound = libdeflate_gzip_compress_bound(compressor, plain.size);
        const auto packed = std::make_unique_for_overwrite<unsigned char[]>(bound);
        const size_t size = libdeflate_gzip_compress(compressor, plain.data.get(), plain.size, packed.get(), bound);
        libdeflate_free_compressor(compressor);
        return size != 0 && writeFlushed(argv[3], packed.get(), size) ? 0 : fail("write", argv[3]);
    }
    std::fprintf(stderr, "usage: vantrixer-libdeflate-floor inflate IN.gz OUT BYTES | deflate IN OUT.gz\n");
    return 2;
}
