#include "files/atomic_file.h"
#include "state/per_thread.h"
#include "files/path_text.h"
#include "formats/scratch_buffer.h"
#include "formats/sgm_layout.h"
#include "formats/vba_file.h"

#include <cstdlib>
#ifndef VANTRIXER_ZLIB_ONLY
#include <libdeflate.h>
#else
#include <zlib.h>
#endif
#include <memory>
#include <new>
#include <span>

namespace vantrixer {
namespace {

class SgmEncoder {
public:
    explicit SgmEncoder(std::span<std::uint8_t> image) : out_(image) {}

    void word(const std::uint32_t& value) { out_.u32(value); }
    template <std::size_t N>
    void bytes(const std::array<std::uint8_t, N>& block) { out_.bytes(block); }
    void zeroWord() { out_.u32(0); }
    void list(VarList list, const MachineState& state) { writeVarList(out_, list, state); }
    void flagWord(const std::uint8_t& flag) { out_.u32(flag); }
    void area(const MemoryArea& area) { out_.bytes(area.bytes()); }
    void zeros(std::size_t count) { out_.zeros(count); }

    std::size_t position() const { return out_.position(); }

private:
    ByteWriter out_;
};

#ifndef VANTRIXER_ZLIB_ONLY
struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
#endif

// What a thread keeps between writes (a batch worker writes many files).
struct WriterBuffers {
    ScratchBuffer image;
    ScratchBuffer packed;
#ifndef VANTRIXER_ZLIB_ONLY
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor;
#endif
};

WriterBuffers& writerBuffers()
{
    return perThread<WriterBuffers>();
}

// zlib's default level: the files come out a little smaller than zlib makes them there.
constexpr int compressionLevel = 6;

// The whole uncompressed content of the file. Not zero-filled first: the encoder stores
// every byte, as the position check shows.
void encode(const MachineState& state, const SgmHeader& header, std::span<std::uint8_t> image)
{
    SgmEncoder encoder(image);
    traverseSgmSharedPart(encoder, state, header);
    encoder.list(soundExtraVarList, state);
    encoder.word(state.soundScale);
    encoder.zeroWord();        // trailerWord
    encoder.zeros(8'000);      // trailerBlock
    encoder.zeros(48);         // endBlock
    if (encoder.position() != sgmFileBytes) {
        std::abort();  // the traversal and the layout table disagree
    }
}

// One gzip member holding `image`, in the thread's buffer.
#ifndef VANTRIXER_ZLIB_ONLY
std::span<const std::uint8_t> compress(std::span<const std::uint8_t> image, WriterBuffers& buffers)
{
    if (!buffers.compressor) {
        buffers.compressor.reset(libdeflate_alloc_compressor(compressionLevel));
        if (!buffers.compressor) {
            throw std::bad_alloc();
        }
    }
    const std::span<std::uint8_t> packed =
        buffers.packed.reserve(libdeflate_gzip_compress_bound(buffers.compressor.get(), image.size()));
    const std::size_t size = libdeflate_gzip_compress(buffers.compressor.get(), image.data(), image.size(),
                                                      packed.data(), packed.size());
    return packed.first(size);  // never empty: the bound always leaves room
}
#else
std::span<const std::uint8_t> compress(std::span<const std::uint8_t> image, WriterBuffers& buffers)
{
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    const std::span<std::uint8_t> packed = buffers.packed.reserve(deflateBound(&stream, image.size()));
    stream.next_in = const_cast<Bytef*>(image.data());
    stream.avail_in = static_cast<uInt>(image.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int finished = deflate(&stream, Z_FINISH);
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    // The bound leaves room for everything in one call; anything else is a fault.
    return finished == Z_STREAM_END ? packed.first(size) : packed.first(0);
}
#endif

}  // namespace

Outcome writeVbaFile(const MachineState& state, const std::filesystem::path& outputName,
                     const std::filesystem::path& cartridgeName, const TraceSink& trace)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    SgmHeader header;
    if (Outcome read = readCartridgeTitle(cartridgeName, header.title); !read) {
        return Outcome::failure(read.failure(),
                                "cartridge image " + utf8Name(cartridgeName) + ": " + read.reason());
    }
    trace.print(">> rom_name = %s\n", titleText(header.title).c_str());

    AtomicFile output;
    if (Outcome created = output.create(outputName); !created) {
        return created;
    }
    WriterBuffers& buffers = writerBuffers();
    const std::span<std::uint8_t> image = buffers.image.reserve(sgmFileBytes);
    encode(state, header, image);
    const std::span<const std::uint8_t> packed = compress(image, buffers);
    if (packed.empty()) {
        return Outcome::failure(Failure::writeFailed, "cannot write the compressed data");
    }
    if (Outcome written = output.writeAll(packed); !written) {
        return written;
    }
    return output.commit();
}

}  // namespace vantrixer
