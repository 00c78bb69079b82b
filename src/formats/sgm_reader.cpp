#include "formats/input_file.h"
#include "formats/per_thread.h"
#include "formats/little_endian.h"
#include "formats/scratch_buffer.h"
#include "formats/sgm_layout.h"
#include "formats/sgm_staging.h"
#include "formats/timer_counts.h"
#include "formats/vba_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#ifndef VANTRIXER_ZLIB_ONLY
#include <libdeflate.h>
#endif
#include <memory>
#include <new>
#include <span>

namespace vantrixer {
namespace {

// The version and title, traced even when the rest of the file is missing.
constexpr std::size_t sgmHeaderBytes = sgmSectionEnd("romName");

// A compressed save state is a few hundred kilobytes. Whatever inflates to no more than the
// layout and the drained tail cannot be larger than this (stored blocks add 5 bytes in 65,535,
// the gzip header a name or comment); a larger file is refused before it is read.
constexpr std::size_t compressedSgmLimit = 2u << 20;

// The image the content is inflated into: the layout that is decoded, then room for what
// follows it so that the whole stream is inflated and its checksum checked in one call.
constexpr std::size_t imageCapacity = sgmReadBytes + checksumReadLimit;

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

#ifndef VANTRIXER_ZLIB_ONLY
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// What a thread keeps between reads (a batch worker reads many files).
struct ReaderBuffers {
    ScratchBuffer image;
    ScratchBuffer compressed;
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor;
};
#else
struct ReaderBuffers {
    ScratchBuffer image;
};
#endif

ReaderBuffers& readerBuffers()
{
    return perThread<ReaderBuffers>();
}

constexpr std::uint8_t gzipId1 = 0x1F;
constexpr std::uint8_t gzipId2 = 0x8B;
constexpr std::size_t gzipFlagsAt = 3;
constexpr std::uint8_t gzipHeaderCrcFlag = 0x02;

// The fast way for the files that matter: the whole compressed file inflated in one call, its
// CRC-32 and length checked. Anything else it cannot settle alone (damage, a cut, several
// members, bytes after the stream, a header checksum) goes to zlib, which names the fault as
// a streaming reader meets it, so the messages stay the same whichever way a file is read.
StagedStream stage(InputFile& file, std::span<std::uint8_t> image, ReaderBuffers& buffers)
{
    std::array<std::uint8_t, 2> magic{};
    const long long magicRead = file.readAt(0, magic.data(), magic.size());
    const bool compressed = magicRead == 2 && magic[0] == gzipId1 && magic[1] == gzipId2;
    const std::span<std::uint8_t> layout = image.first(sgmReadBytes);
    const std::span<std::uint8_t> soundExtra = image.subspan(sgmReadBytes, sgmSoundExtraEnd - sgmReadBytes);
    if (!compressed) {
        // The layout stored as it is: only its bytes (and the sound-extra list after them, when
        // the file holds it) are read, however large the file.
        const long long got = magicRead < 0 ? -1 : file.readAt(0, image.data(), sgmSoundExtraEnd);
        if (got < 0) {
            return stageWithZlib(file, layout, soundExtra);
        }
        StagedStream result;
        result.contentBytes = static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < layout.size()) {
            result.outcome = Outcome::failure(Failure::tooShort, cutShortReason(static_cast<std::size_t>(got), false));
        }
        return result;
    }

    StagedStream result;
    result.compressed = true;
    if (file.size() > compressedSgmLimit) {
        result.outcome = Outcome::failure(
            Failure::tooLarge, "the file holds " + groupedNumber(file.size()) + " bytes; a compressed save state " +
                                   "takes at most " + groupedNumber(compressedSgmLimit) + ": this is not a save state");
        return result;
    }
#ifndef VANTRIXER_ZLIB_ONLY
    const std::span<std::uint8_t> packed = buffers.compressed.reserve(static_cast<std::size_t>(file.size()));
    const long long got = file.readAt(0, packed.data(), packed.size());
    if (!buffers.decompressor) {
        buffers.decompressor.reset(libdeflate_alloc_decompressor());
        if (!buffers.decompressor) {
            throw std::bad_alloc();
        }
    }
    if (got == static_cast<long long>(packed.size()) && packed.size() > gzipFlagsAt &&
        (packed[gzipFlagsAt] & gzipHeaderCrcFlag) == 0) {
        std::size_t consumed = 0;
        std::size_t inflated = 0;
        const libdeflate_result inflatedWhole = libdeflate_gzip_decompress_ex(
            buffers.decompressor.get(), packed.data(), packed.size(), image.data(), image.size(), &consumed, &inflated);
        if (inflatedWhole == LIBDEFLATE_INSUFFICIENT_SPACE ||
            (inflatedWhole == LIBDEFLATE_SUCCESS && inflated == image.size())) {
            result.outcome = runsPastLimitFailure();
            return result;
        }
        if (inflatedWhole == LIBDEFLATE_SUCCESS && consumed == packed.size()) {
            result.contentBytes = inflated;
            if (inflated < sgmReadBytes) {
                result.outcome = Outcome::failure(Failure::tooShort, cutShortReason(inflated, true));
            } else {
                result.checksumVerified = true;
            }
            return result;
        }
    }
    // Whatever the one-call inflate left in the header must not show in the trace.
    std::fill_n(image.begin(), sgmHeaderBytes, std::uint8_t{0});
#else
    (void)buffers;
#endif
    return stageWithZlib(file, layout, soundExtra);
}

void traceRead(const MachineState& state, const SgmHeader& header, const TraceSink& trace)
{
    trace.print(">> version = %d\n", static_cast<int>(header.version));
    trace.print(">> rom name = %s\n", titleText(header.title).c_str());
    for (std::size_t i = 0; i < state.core.registers.size(); ++i) {
        trace.print(">>>> r%d = %.8X\n", static_cast<int>(i), static_cast<unsigned>(state.core.registers[i]));
    }
    trace.print(">> stopState / intState = %d / %d\n", state.stopState, static_cast<int>(state.intState));
    trace.print(">> eeprom size = %d\n", static_cast<int>(state.eepromSize));
    trace.print(">> flash size = %x\n", static_cast<unsigned>(state.flashSize));
    trace.print(">> direct sound A timer = %d\n", static_cast<int>(state.directSoundATimer));
    trace.print(">> direct sound A %s\n", state.directSoundAOn != 0 ? "ON" : "OFF");
}

}  // namespace

Outcome readVbaFile(MachineState& state, const std::filesystem::path& fileName,
                    const TraceSink& trace, SgmFileInfo* info, ReadCheck check)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    StagedStream staged;
    ReaderBuffers& buffers = readerBuffers();
    // Not zero-filled: the stream overwrites the layout whole before it is decoded, and only
    // the header is looked at otherwise.
    const std::span<std::uint8_t> image = buffers.image.reserve(imageCapacity);
    std::fill_n(image.begin(), sgmHeaderBytes, std::uint8_t{0});
    InputFile file;
    if (Outcome opened = InputFile::open(fileName, file); !opened) {
        trace.write(">> fail to open gzfile.\n");
        staged.outcome = opened;
    } else {
        trace.write(">> gzfile is opened.\n");
        staged = stage(file, image, buffers);
    }
    if (staged.outcome && check == ReadCheck::plausible) {
        staged.outcome = checkPlausibility(sgmImageTelltales(image));
    }

    // The header as far as the stream delivered it (zeros otherwise), for the trace.
    SgmHeader header{loadLe32(image.data()), {}};
    std::memcpy(header.title.data(), image.data() + 4, header.title.size());

    if (staged.outcome) {
        SgmDecoder decoder(image.first(sgmReadBytes));
        traverseSgmSharedPart(decoder, state, header);
        if (decoder.position() != sgmReadBytes) {
            std::abort();  // the traversal and the layout table disagree
        }
        takeTimerCountsFromVersion(state, header.version);
        // A file that ends right after the sound list leaves the sound-extra list as it was.
        if (staged.contentBytes >= sgmSoundExtraEnd) {
            ByteReader extra(image.subspan(sgmReadBytes, sgmSoundExtraEnd - sgmReadBytes));
            readVarList(extra, soundExtraVarList, state);
        }
        state.soundFromSgm = true;
    }
    traceRead(state, header, trace);
    if (info != nullptr && staged.outcome) {
        *info = {header.version, titleText(header.title), header.title, staged.compressed,
                 staged.checksumVerified};
    }
    return staged.outcome;
}

}  // namespace vantrixer
