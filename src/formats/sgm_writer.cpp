/*
 * Turns a machine state into a .sgm save file: the whole layout is written uncompressed into one
 * buffer, then deflated with gzip and added to the output file. Two traversals, the shared part
 * and then the written tail, call the encoder field by field. Both go through the same encoder, so
 * the write position carries over from one to the other.
 */
#include "formats/gzip.h"
#include "formats/sgm_layout.h"
#include "formats/vba_file.h"
#include "state/per_thread.h"
#include "state/scratch_buffer.h"

#include <span>

namespace vantrixer {
namespace {

class SgmEncoder {
public:
    explicit SgmEncoder(std::span<std::uint8_t> image) : out_(image) {}

    void word(std::string_view, const std::uint32_t& value) { out_.u32(value); }
    template <std::size_t N>
    void bytes(std::string_view, const std::array<std::uint8_t, N>& block) { out_.bytes(block); }
    template <std::size_t N>
    void words(std::string_view, const std::array<std::uint32_t, N>& values)
    {
        for (const std::uint32_t value : values) {
            out_.u32(value);
        }
    }
    void zeroWord(std::string_view) { out_.u32(0); }
    void list(std::string_view, const VarList& list, const MachineState& state) { writeVarList(out_, list, state); }
    // Widens the one-byte flag to a four-byte word and keeps its value, so 1 becomes the word 1.
    void flagWord(std::string_view, const std::uint8_t& flag) { out_.u32(flag); }
    void area(std::string_view, const MemoryArea& area) { out_.bytes(area.bytes()); }
    void zeros(std::string_view, std::size_t count) { out_.zeros(count); }

private:
    ByteWriter out_;
};

// The uncompressed content a thread keeps from one file to the next.
struct WriterImage {
    ScratchBuffer image;
};

}  // namespace

// The returned span views a buffer the thread reuses, so it holds good only until the next call on
// the same thread.
std::span<const std::uint8_t> encodeVbaLayout(const MachineState& state, const GameTitle& title)
{
    SgmHeader header;
    header.title = title;
    // Not zero-filled first: the traversals store every byte, as the layout check shows.
    const std::span<std::uint8_t> image = perThread<WriterImage>().image.reserve(sgmFileBytes);
    SgmEncoder encoder(image);
    traverseSgmSharedPart(encoder, state, header);
    traverseSgmWrittenTail(encoder, state);
    return image.first(sgmFileBytes);
}

void encodeVbaFile(const MachineState& state, const GameTitle& title, const TraceSink& trace, EncodedFile& file)
{
    trace.print(">> rom_name = %s\n", titleText(title).c_str());
    file.add(deflateGzip(encodeVbaLayout(state, title)));
}

}  // namespace vantrixer
