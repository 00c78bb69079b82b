#include "formats/atomic_file.h"
#include "formats/path_text.h"
#include "formats/sgm_layout.h"
#include "formats/vba_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <span>
#include <unistd.h>
#include <zlib.h>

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

// The whole uncompressed content of the file. Not zero-filled first: the encoder stores
// every byte, as the position check shows.
std::unique_ptr<std::uint8_t[]> encode(const MachineState& state, const SgmHeader& header)
{
    auto image = std::make_unique_for_overwrite<std::uint8_t[]>(sgmFileBytes);
    SgmEncoder encoder(std::span(image.get(), sgmFileBytes));
    traverseSgmSharedPart(encoder, state, header);
    encoder.list(soundExtraVarList, state);
    encoder.word(state.soundScale);
    encoder.zeroWord();        // trailerWord
    encoder.zeros(8'000);      // trailerBlock
    encoder.zeros(48);         // endBlock
    if (encoder.position() != sgmFileBytes) {
        std::abort();  // the traversal and the layout table disagree
    }
    return image;
}

Outcome compressInto(int fd, std::span<const std::uint8_t> image)
{
    const int streamFd = ::dup(fd);  // the stream closes its own copy; the file keeps `fd`
    if (streamFd < 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    gzFile stream = gzdopen(streamFd, "wb");
    if (stream == nullptr) {
        ::close(streamFd);
        return Outcome::failure(Failure::writeFailed, "cannot write: out of memory");
    }
    gzbuffer(stream, 64 * 1024);  // a few large writes instead of one per 8 KiB
    bool written = true;
    for (std::size_t done = 0; done < image.size() && written;) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(image.size() - done, 1u << 30));
        const int put = gzwrite(stream, image.data() + done, chunk);
        written = put > 0;
        done += written ? static_cast<std::size_t>(put) : 0;
    }
    errno = 0;
    const int closed = gzclose(stream);
    if (!written || closed != Z_OK) {
        return closed == Z_ERRNO && errno != 0
                   ? Outcome::systemFailure(Failure::writeFailed, "cannot write", errno)
                   : Outcome::failure(Failure::writeFailed, "cannot write the compressed data");
    }
    return Outcome::success();
}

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
    const auto image = encode(state, header);
    if (Outcome compressed = compressInto(output.fd(), std::span(image.get(), sgmFileBytes)); !compressed) {
        return compressed;
    }
    return output.commit();
}

}  // namespace vantrixer
