#include "convert/state_files.h"

#include "files/atomic_file.h"
#include "files/input_file.h"
#include "files/path_text.h"
#include "formats/scratch_buffer.h"
#include "state/per_thread.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

namespace vantrixer {
namespace {

// The bytes read from one file, kept by each thread for the next (a batch worker reads many).
struct ReadBuffer {
    ScratchBuffer bytes;
};
struct InputReadBuffer {
    ScratchBuffer bytes;
};

ScratchBuffer& readBuffer(ReadInto into)
{
    return into == ReadInto::input ? perThread<InputReadBuffer>().bytes : perThread<ReadBuffer>().bytes;
}

// How much a decoder wants of a file of a size that begins with the given bytes.
using WantedBytes = std::function<std::size_t(std::uint64_t size, std::span<const std::uint8_t> start)>;

// Reads as much of the open `file` as `wanted` says, after a look at its first bytes.
Outcome readBytes(const InputFile& file, const WantedBytes& wanted, FileBytes& read, ReadInto into = ReadInto::scratch)
{
    std::array<std::uint8_t, 4> start{};
    const long long head = file.size() == 0 ? 0 : file.readAt(0, start.data(), start.size());
    if (head < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(
        wanted(file.size(), std::span(start).first(static_cast<std::size_t>(head))), file.size()));
    const std::span<std::uint8_t> buffer = readBuffer(into).reserve(count);
    const long long got = count == 0 ? 0 : file.readAt(0, buffer.data(), count);
    if (got < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    read = {buffer.first(static_cast<std::size_t>(got)), file.size()};
    return Outcome::success();
}

Outcome readFile(const std::filesystem::path& fileName, const WantedBytes& wanted, FileBytes& read,
                 ReadInto into = ReadInto::scratch)
{
    InputFile file;
    if (Outcome opened = InputFile::open(fileName, file); !opened) {
        return opened;
    }
    return readBytes(file, wanted, read, into);
}

// What the decoder of the kind the file shows wants of it, else that of `expected`.
std::size_t stateReadBytes(std::uint64_t size, std::span<const std::uint8_t> start,
                           std::optional<StateFormat> expected)
{
    DetectedFormat detected;
    if (detectStateFormat({start, size}, detected)) {
        expected = detected.format;
    }
    if (!expected) {
        return start.size();
    }
    return *expected == StateFormat::vba ? vbaFileReadBytes(size, start) : vantrixFileReadBytes(size, start);
}

std::size_t cartridgeReadBytes(std::uint64_t, std::span<const std::uint8_t>)
{
    return cartridgeHeaderBytes;
}

// The gzip magic and the version word are all that detection looks at.
std::size_t detectionReadBytes(std::uint64_t, std::span<const std::uint8_t>)
{
    return 4;
}

Outcome writeEncoded(AtomicFile& output, EncodedFile& encoded, DurableWrite* durable)
{
    if (Outcome written = output.writeAll(encoded.pieces()); !written) {
        return written;
    }
    if (durable != nullptr && durable->batch != nullptr) {
        return output.commitInto(*durable->batch, durable->key, durable->waits);
    }
    return output.commit();
}

}  // namespace

Outcome readVbaFile(MachineState& state, const std::filesystem::path& fileName, const TraceSink& trace,
                    SgmFileInfo* info, ReadCheck check)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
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

Outcome readVbaFile(MachineState& state, const FileBytes& read, const TraceSink& trace, SgmFileInfo* info,
                    ReadCheck check)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    trace.write(">> gzfile is opened.\n");
    return decodeVbaFile(state, read, trace, info, check);
}

Outcome readVantrixFile(MachineState& state, const FileBytes& read, ReadCheck check)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    return decodeVantrixFile(state, read, check);
}

Outcome readStateBytes(const std::filesystem::path& fileName, std::optional<StateFormat> expected, FileBytes& read,
                       ReadInto into)
{
    return readFile(
        fileName, [expected](std::uint64_t size, auto start) { return stateReadBytes(size, start, expected); },
        read, into);
}

Outcome writeVbaFile(const MachineState& state, const std::filesystem::path& outputName,
                     const std::filesystem::path& cartridgeName, const TraceSink& trace)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    GameTitle title{};
    if (Outcome read = readCartridgeTitle(cartridgeName, title); !read) {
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
    encodeVbaFile(state, title, trace, encoded);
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
    if (Outcome read = readFile(fileName, vantrixFileReadBytes, bytes); !read) {
        return read;
    }
    return decodeVantrixFile(state, bytes, check);
}

Outcome writeVantrixFile(const MachineState& state, const std::filesystem::path& outputName,
                         const TraceSink& trace, DurableWrite* durable)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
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
    return readCartridgeHeader(cartridge, header, bytes);
}

Outcome readCartridgeHeader(const std::filesystem::path& cartridge, CartridgeHeader& header, FileBytes& read)
{
    if (Outcome opened = readFile(cartridge, cartridgeReadBytes, read); !opened) {
        return opened;
    }
    return decodeCartridgeHeader(read, header);
}

Outcome readCartridgeTitle(const std::filesystem::path& cartridge, GameTitle& title)
{
    CartridgeHeader header;
    if (Outcome read = readCartridgeHeader(cartridge, header); !read) {
        return read;
    }
    title = header.title;
    return Outcome::success();
}

Outcome detectStateFormat(const std::filesystem::path& fileName, DetectedFormat& detected)
{
    FileBytes bytes;
    if (Outcome read = readFile(fileName, detectionReadBytes, bytes); !read) {
        return read;
    }
    return detectStateFormat(bytes, detected);
}

}  // namespace vantrixer
