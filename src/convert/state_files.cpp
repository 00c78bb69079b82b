/*
 * Moves save states and cartridge images between disk and the decoders and encoders, which work on
 * bytes in memory. A read opens the file, shows its first bytes to a WantedBytes function, loads
 * as much as that asks for into a scratch buffer and hands the result on. A write encodes the
 * state into pieces, puts them into an AtomicFile and commits it, at once or as part of a batch.
 * The bytes read are views into the scratch buffer, so they must be used up before that buffer
 * serves another read.
 */
#include "convert/state_files.h"

#include "files/atomic_file.h"
#include "files/input_file.h"
#include "files/path_text.h"
#include "formats/mgba_file.h"
#include "state/scratch_buffer.h"
#include "state/per_thread.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>
#include <cerrno>

namespace vantrixer {
namespace {

// The bytes read from one file, kept by each thread for the next (a batch worker reads many).
struct ReadBuffer {
    // Shared by the reads on this thread that name no buffer of their own; a FileBytes from one of
    // them points in here and does not outlast the next.
    ScratchBuffer bytes;
};

// How much a decoder wants of a file of a size that begins with the given bytes.
using WantedBytes = std::size_t (*)(std::uint64_t size, std::span<const std::uint8_t> start);

// Reads as much of the open `file` as `wanted` says, after a look at its first bytes.
Outcome readBytes(const InputFile& file, WantedBytes wanted, FileBytes& read,
                  ScratchBuffer& into = perThread<ReadBuffer>().bytes)
{
    // Four bytes are enough for a WantedBytes function to judge by; a shorter file gives it a
    // shorter span, an empty one an empty span.
    std::array<std::uint8_t, 4> start{};
    const long long head = file.size() == 0 ? 0 : file.readAt(0, start.data(), start.size());
    if (head < 0) {
        // errno is taken right after the failed read, before another call can overwrite it.
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    // The wish is cut to the file's size, so a WantedBytes function may ask for more than there
    // is: 8 wanted of a 5-byte file makes count 5.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(
        wanted(file.size(), std::span(start).first(static_cast<std::size_t>(head))), file.size()));
    const std::span<std::uint8_t> buffer = into.reserve(count);
    // Starts again at offset 0, so the buffer holds the file's beginning too and not just what
    // follows the first look.
    const long long got = count == 0 ? 0 : file.readAt(0, buffer.data(), count);
    if (got < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    // The span covers what was really read, while size is that of the whole file; a caller can
    // compare the two to see that bytes are left out.
    read = {buffer.first(static_cast<std::size_t>(got)), file.size()};
    return Outcome::success();
}

// The bytes stay valid after the local file object is gone, as they lie in `into`. The default
// buffer is looked up at each call, and so belongs to the calling thread.
Outcome readFile(const std::filesystem::path& fileName, WantedBytes wanted, FileBytes& read,
                 ScratchBuffer& into = perThread<ReadBuffer>().bytes)
{
    InputFile file;
    if (Outcome opened = InputFile::open(fileName, file); !opened) {
        return opened;
    }
    return readBytes(file, wanted, read, into);
}

// What either decoder would look at: the kind is not known before the bytes are judged.
std::size_t stateReadBytes(std::uint64_t size, std::span<const std::uint8_t> start)
{
    // The largest of the three wishes, so that whichever decoder is chosen later finds its bytes
    // already read.
    return std::max({vbaFileReadBytes(size, start), vantrixFileReadBytes(size, start), mgbaFileReadBytes(size, start)});
}

// The same wish for a file of any size; readBytes cuts it down for one shorter than a header.
std::size_t cartridgeReadBytes(std::uint64_t, std::span<const std::uint8_t>)
{
    return cartridgeHeaderBytes;
}

// The gzip magic, the version word and the PNG signature are all that detection looks at.
std::size_t detectionReadBytes(std::uint64_t, std::span<const std::uint8_t>)
{
    return 8;
}

// The mGBA emulator checks a state against the CRC-32 of the whole image; none is larger.
constexpr std::size_t largestCartridgeBytes = 32u << 20;

// The limit is applied in 64 bits before the cast, so a huge size cannot wrap to a small one where
// std::size_t is narrower.
std::size_t wholeCartridgeBytes(std::uint64_t size, std::span<const std::uint8_t>)
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(size, largestCartridgeBytes));
}

// `output` must have been created already. Committing is reached only after writeAll succeeds.
// With a batch, success means that the file was handed over, not that it already has its final
// name.
Outcome writeEncoded(AtomicFile& output, EncodedFile& encoded, DurableWrite* durable = nullptr)
{
    if (Outcome written = output.writeAll(encoded.pieces()); !written) {
        return written;
    }
    // In a batch the file waits to be flushed and renamed together with the others.
    if (durable != nullptr && durable->batch != nullptr) {
        return output.commitInto(*durable->batch, durable->key, durable->waits);
    }
    return output.commit();
}

}  // namespace

Outcome readVbaFile(MachineState& state, const std::filesystem::path& fileName, const TraceSink& trace,
                    SgmFileInfo* info, ReadCheck check)
{
    // Tested before the file is opened, so this failure leaves nothing in the trace.
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    // Opened here rather than through readFile, because the trace has a line of its own between
    // opening and reading. Both failure paths also call traceUnreadVbaFile before they return.
    InputFile file;
    if (Outcome opened = InputFile::open(fileName, file); !opened) {
        trace.write(">> fail to open gzfile.\n");
        traceUnreadVbaFile(state, trace);
        return opened;
    }
    trace.write(">> gzfile is opened.\n");
    FileBytes bytes;
    if (Outcome read = readBytes(file, vbaFileReadBytes, bytes); !read) {
        traceUnreadVbaFile(state, trace);
        return read;
    }
    return decodeVbaFile(state, bytes, trace, info, check);
}

Outcome writeVbaFile(const MachineState& state, const std::filesystem::path& outputName,
                     const std::filesystem::path& cartridgeName, const TraceSink& trace)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    GameTitle title{};
    if (Outcome read = readCartridgeTitle(cartridgeName, title); !read) {
        // The kind of failure is kept and the cartridge is named in the text, as the caller also
        // passed an output path that the bare reason could be taken to mean.
        return Outcome::failure(read.failure(), "cartridge image " + utf8Name(cartridgeName) + ": " + read.reason());
    }
    return writeVbaFile(state, outputName, title, trace);
}

Outcome writeVbaFile(const MachineState& state, const std::filesystem::path& outputName, const GameTitle& title,
                     const TraceSink& trace, DurableWrite* durable)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    EncodedFile encoded;
    // Encoding comes before the output is created, so the encoder gets the trace even when
    // creation then fails; writeVantrixFile has the opposite order.
    encodeVbaFile(state, title, trace, encoded);
    AtomicFile output;
    if (Outcome created = output.create(outputName); !created) {
        return created;
    }
    return writeEncoded(output, encoded, durable);
}

namespace {

// What the decoder of `format` wants, and at least the first bytes that tell the kinds apart.
WantedBytes wantedFor(StateFormat format)
{
    // The lambdas capture nothing and so convert to the plain function pointer WantedBytes. The
    // minimum matters when a decoder asks for fewer bytes than it takes to recognise the kind.
    return format == StateFormat::vba ? [](std::uint64_t size, std::span<const std::uint8_t> start) {
        return std::max<std::size_t>(vbaFileReadBytes(size, start), 4);
    }
           : format == StateFormat::vantrix ? [](std::uint64_t size, std::span<const std::uint8_t> start) {
                 return std::max<std::size_t>(vantrixFileReadBytes(size, start), 4);
             }
                                            : [](std::uint64_t size, std::span<const std::uint8_t> start) {
                                                  // Taken for any format but the two above. The
                                                  // minimum is 8 here because a PNG signature is that
                                                  // long.
                                                  return std::max<std::size_t>(mgbaFileReadBytes(size, start), 8);
                                              };
}

}  // namespace

// For a known format: one decoder's wish is read instead of the largest of three. `read` points
// into the caller's `buffer`, which must outlive it.
Outcome readStateBytes(const std::filesystem::path& fileName, StateFormat format, ScratchBuffer& buffer,
                       FileBytes& read)
{
    return readFile(fileName, wantedFor(format), read, buffer);
}

Outcome readStateBytes(const std::filesystem::path& fileName, ScratchBuffer& buffer, FileBytes& read)
{
    return readFile(fileName, stateReadBytes, read, buffer);
}

// Reads through a file that is already open, such as the one detectStateFormat hands back, so the
// path is not opened again.
Outcome readStateBytes(const InputFile& file, StateFormat format, ScratchBuffer& buffer, FileBytes& read)
{
    return readBytes(file, wantedFor(format), read, buffer);
}

Outcome readStateBytes(const InputFile& file, ScratchBuffer& buffer, FileBytes& read)
{
    return readBytes(file, stateReadBytes, read, buffer);
}

Outcome readCartridgeStart(const std::filesystem::path& cartridge, ScratchBuffer& buffer, FileBytes& read)
{
    return readFile(cartridge, cartridgeReadBytes, read, buffer);
}

Outcome readWholeCartridge(const std::filesystem::path& cartridge, ScratchBuffer& buffer, FileBytes& read)
{
    if (Outcome outcome = readFile(cartridge, wholeCartridgeBytes, read, buffer); !outcome) {
        return outcome;
    }
    // wholeCartridgeBytes stops at 32 MiB, so an image of 33 MiB comes back with fewer bytes than
    // its size and is refused instead of being used cut short.
    if (read.bytes.size() < read.size) {
        return Outcome::failure(Failure::tooLarge, "is larger than any cartridge image (" +
                                                       groupedNumber(read.size) + " bytes; at most 32 MiB)");
    }
    return Outcome::success();
}

Outcome writeEncodedFile(const std::filesystem::path& outputName, EncodedFile& encoded, DurableWrite* durable)
{
    AtomicFile output;
    if (Outcome created = output.create(outputName); !created) {
        return created;
    }
    return writeEncoded(output, encoded, durable);
}

Outcome readVantrixFile(MachineState& state, const std::filesystem::path& fileName, ReadCheck check)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    FileBytes bytes;
    // Named here because the decoder is given the buffer as well as the bytes that lie in it.
    ScratchBuffer& buffer = perThread<ReadBuffer>().bytes;
    if (Outcome read = readFile(fileName, vantrixFileReadBytes, bytes, buffer); !read) {
        return read;
    }
    return decodeVantrixFile(state, bytes, check, buffer);
}

Outcome writeVantrixFile(const MachineState& state, const std::filesystem::path& outputName,
                         const TraceSink& trace, DurableWrite* durable)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    // Created before encoding, so an output that cannot be created is reported without the work of
    // encoding.
    AtomicFile output;
    if (Outcome created = output.create(outputName); !created) {
        return created;
    }
    EncodedFile encoded;
    encodeVantrixFile(state, trace, encoded);
    return writeEncoded(output, encoded, durable);
}

Outcome readCartridgeHeader(const std::filesystem::path& cartridge, CartridgeHeader& header)
{
    FileBytes bytes;
    if (Outcome read = readFile(cartridge, cartridgeReadBytes, bytes); !read) {
        return read;
    }
    return decodeCartridgeHeader(bytes, header);
}

Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title)
{
    CartridgeHeader header;
    if (Outcome read = readCartridgeHeader(cartridge, header); !read) {
        return read;
    }
    // Reached only after a good read; on failure the caller's title is left as it was.
    title = header.title;
    return Outcome::success();
}

// False also when the file cannot be opened or read, so the answer does not tell a missing file
// from a different one. Sizes are compared first, which spares reading a file that cannot match.
bool fileHolds(const std::filesystem::path& fileName, EncodedFile& content)
{
    InputFile file;
    if (!InputFile::open(fileName, file) || file.size() != content.size()) {
        return false;
    }
    std::vector<std::uint8_t> read;
    std::uint64_t at = 0;
    for (const std::span<const std::uint8_t> piece : content.pieces()) {
        read.resize(piece.size());
        // A failed or short read differs from the piece's size and ends the comparison before the
        // stale bytes in `read` are looked at. Pieces of 10 and 300 bytes are read at offsets 0
        // and 10.
        if (file.readAt(at, read.data(), read.size()) != static_cast<long long>(read.size()) ||
            !std::equal(piece.begin(), piece.end(), read.begin())) {
            return false;
        }
        at += piece.size();
    }
    return true;
}

Outcome detectStateFormat(const std::filesystem::path& fileName, DetectedFormat& detected)
{
    FileBytes bytes;
    if (Outcome read = readFile(fileName, detectionReadBytes, bytes); !read) {
        return read;
    }
    return detectStateFormat(bytes, detected);
}

Outcome detectStateFormat(const std::filesystem::path& fileName, DetectedFormat& detected,
                          std::shared_ptr<const InputFile>& opened)
{
    auto file = std::make_shared<InputFile>();
    if (Outcome outcome = InputFile::open(fileName, *file); !outcome) {
        return outcome;
    }
    FileBytes bytes;
    if (Outcome read = readBytes(*file, detectionReadBytes, bytes); !read) {
        return read;
    }
    // Handed over before the bytes are judged, so the caller has the open file even if detection
    // then fails; after a failed open or read `opened` is untouched. `bytes` lies in the thread's
    // buffer and is not affected by the move.
    opened = std::move(file);
    return detectStateFormat(bytes, detected);
}

}  // namespace vantrixer
