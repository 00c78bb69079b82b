#include "formats/input_file.h"
#include "formats/sgm_layout.h"
#include "formats/timer_counts.h"
#include "formats/vba_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <zlib.h>

namespace vantrixer {
namespace {

// Past the layout's end the reader keeps inflating up to this much more, so that zlib can
// check the gzip trailer's CRC-32. A real save state ends a few kilobytes after the layout;
// a stream still going at this bound (a gzip bomb) is refused without being followed.
constexpr std::size_t checksumReadLimit = 1u << 20;

// The version and title, traced even when the rest of the file is missing.
constexpr std::size_t sgmHeaderBytes = sgmSectionEnd("romName");

class SgmDecoder {
public:
    explicit SgmDecoder(std::span<const std::uint8_t> image) : in_(image) {}

    void word(std::uint32_t& value) { value = in_.u32(); }
    template <std::size_t N>
    void bytes(std::array<std::uint8_t, N>& block) { in_.bytes(block); }
    void zeroWord() { in_.skip(4); }
    void list(VarList list, MachineState& state) { readVarList(in_, list, state); }
    void flagWord(std::uint8_t& flag) { flag = in_.u32() != 0 ? 1 : 0; }
    void area(MemoryArea& area) { in_.bytes(area.bytes()); }

    std::size_t position() const { return in_.position(); }

private:
    ByteReader in_;
};

struct StagedStream {
    Outcome outcome = Outcome::success();
    bool compressed = false;
    bool checksumVerified = false;
};

std::string cutShortReason(std::size_t delivered, bool compressed)
{
    if (delivered == 0) {
        return compressed ? "the compressed data ends before any of the save state"
                          : "the file is empty";
    }
    return std::string(compressed ? "the compressed data is cut short: it holds "
                                  : "the file is too short: it holds ") +
           groupedNumber(delivered) + " of the " + groupedNumber(sgmReadBytes) +
           " bytes a save state has";
}

// Reads the first sgmReadBytes of the uncompressed content into `image`; the outcome says
// whether all of them came and the stream closed without complaint.
StagedStream stage(const std::filesystem::path& name, std::span<std::uint8_t> image,
                   const TraceSink& trace)
{
    StagedStream result;
    InputFile file;
    if (Outcome opened = InputFile::open(name, file); !opened) {
        trace.write(">> fail to open gzfile.\n");
        result.outcome = opened;
        return result;
    }
    // zlib's stream reader can return a clean end of data when the input runs out exactly as a
    // read is filled, even though the stream was cut short there. The length of the content in
    // the gzip trailer (the file's last 4 bytes) settles it: a cut file ends in compressed data
    // instead. Its CRC-32 is checked by zlib whenever the stream really reaches the trailer;
    // checking it again here would cost a second pass over the data, a tenth of the read.
    std::array<std::uint8_t, 8> trailer{};
    const bool haveTrailer =
        file.size() >= 18 && file.readAt(file.size() - trailer.size(), trailer.data(), trailer.size()) ==
                                 static_cast<long long>(trailer.size());
    gzFile stream = gzdopen(file.fd(), "rb");
    if (stream == nullptr) {
        trace.write(">> fail to open gzfile.\n");
        result.outcome = Outcome::failure(Failure::cannotOpen, "cannot open: out of memory");
        return result;
    }
    file.release();  // the stream owns the descriptor now
    trace.write(">> gzfile is opened.\n");
    gzbuffer(stream, 64 * 1024);

    std::size_t delivered = 0;
    int lastRead = 0;
    while (delivered < image.size()) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(image.size() - delivered, 1u << 30));
        lastRead = gzread(stream, image.data() + delivered, chunk);
        if (lastRead <= 0) {
            break;
        }
        delivered += static_cast<std::size_t>(lastRead);
    }
    result.compressed = gzdirect(stream) == 0;

    bool endedBeforeLimit = false;
    bool runsPastLimit = false;
    bool trailerMatches = false;
    if (delivered == image.size() && result.compressed) {
        // What follows is a few kilobytes of trailer: a small buffer on the stack will do.
        std::array<std::uint8_t, 16 * 1024> scratch;
        std::size_t drained = 0;
        while (drained < checksumReadLimit) {
            lastRead = gzread(stream, scratch.data(), static_cast<unsigned>(scratch.size()));
            if (lastRead <= 0) {
                break;
            }
            drained += static_cast<std::size_t>(lastRead);
        }
        endedBeforeLimit = lastRead == 0 && gzeof(stream);
        runsPastLimit = lastRead > 0;
        trailerMatches =
            haveTrailer && loadLe32(trailer.data() + 4) == static_cast<std::uint32_t>(delivered + drained);
        result.checksumVerified = endedBeforeLimit && trailerMatches;
    }

    int errorCode = Z_OK;
    std::string zlibMessage = gzerror(stream, &errorCode);
    // zlib prefixes its message with the stream's name, "<fd:3>" for a descriptor: noise to a user.
    if (const std::size_t colon = zlibMessage.find(": ");
        zlibMessage.starts_with("<fd:") && colon != std::string::npos) {
        zlibMessage.erase(0, colon + 2);
    }
    const int closed = gzclose(stream);

    if (lastRead < 0 || (closed != Z_OK && closed != Z_BUF_ERROR)) {
        const bool badChecksum = zlibMessage.find("incorrect data check") != std::string::npos ||
                                 zlibMessage.find("incorrect length check") != std::string::npos;
        result.outcome = Outcome::failure(
            Failure::damaged, badChecksum ? "the compressed data is damaged: its checksum does not match"
                                          : "the compressed data is damaged (" + zlibMessage + ")");
        result.checksumVerified = false;
    } else if (delivered < image.size()) {
        result.outcome = Outcome::failure(closed == Z_BUF_ERROR ? Failure::damaged : Failure::tooShort,
                                          cutShortReason(delivered, result.compressed));
    } else if (runsPastLimit) {
        result.outcome = Outcome::failure(
            Failure::tooLarge, "the compressed data goes on for more than " +
                                   groupedNumber(checksumReadLimit) +
                                   " bytes past the end of a save state: this is not a save state");
    } else if (closed == Z_BUF_ERROR || (endedBeforeLimit && !trailerMatches)) {
        result.outcome =
            Outcome::failure(Failure::damaged, "the compressed data is cut short before its end");
        result.checksumVerified = false;
    }
    return result;
}

void traceRead(const MachineState& state, const SgmHeader& header, const TraceSink& trace)
{
    trace.print(">> version = %d\n", static_cast<int>(header.version));
    trace.print(">> rom name = %s\n", titleText(header.title).c_str());
    for (std::size_t i = 0; i < state.core.registers.size(); ++i) {
        trace.print(">>>> r%d = %.8X\n", static_cast<int>(i), static_cast<unsigned>(state.core.registers[i]));
    }
    trace.print(">> stopState / intState = %d / %d\n", state.stopState, state.intState);
    trace.print(">> eeprom size = %d\n", static_cast<int>(state.eepromSize));
    trace.print(">> flash size = %x\n", static_cast<unsigned>(state.flashSize));
    trace.print(">> direct sound A timer = %d\n", static_cast<int>(state.directSoundATimer));
    trace.print(">> direct sound A %s\n", state.directSoundAOn != 0 ? "ON" : "OFF");
}

}  // namespace

Outcome readVbaFile(MachineState& state, const std::filesystem::path& fileName,
                    const TraceSink& trace, SgmFileInfo* info)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    // Not zero-filled: the stream overwrites it whole before it is decoded, and only the
    // header is looked at otherwise.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(sgmReadBytes);
    const std::span<std::uint8_t> image(buffer.get(), sgmReadBytes);
    std::fill_n(image.begin(), sgmHeaderBytes, std::uint8_t{0});
    const StagedStream staged = stage(fileName, image, trace);

    // The header as far as the stream delivered it (zeros otherwise), for the trace.
    SgmHeader header{loadLe32(image.data()), {}};
    std::memcpy(header.title.data(), image.data() + 4, header.title.size());

    if (staged.outcome) {
        SgmDecoder decoder(image);
        traverseSgmSharedPart(decoder, state, header);
        if (decoder.position() != sgmReadBytes) {
            std::abort();  // the traversal and the layout table disagree
        }
        takeTimerCountsFromVersion(state, header.version);
    }
    traceRead(state, header, trace);
    if (info != nullptr && staged.outcome) {
        *info = {header.version, titleText(header.title), staged.compressed, staged.checksumVerified};
    }
    return staged.outcome;
}

}  // namespace vantrixer
