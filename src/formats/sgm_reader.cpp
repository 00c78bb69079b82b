#include "formats/gzip.h"
#include "formats/little_endian.h"
#include "formats/sgm_layout.h"
#include "formats/timer_counts.h"
#include "formats/vba_file.h"
#include "state/per_thread.h"
#include "state/scratch_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>

namespace vantrixer {
namespace {

// The version and title, traced even when the rest of the file is missing.
constexpr std::size_t sgmHeaderBytes = sgmSectionEnd("romName");

// A compressed save state is a few hundred kilobytes. Whatever inflates to no more than the
// layout and the drained tail cannot be larger than this (stored blocks add 5 bytes in 65,535,
// the gzip header a name or comment); a larger file is refused before it is read.
constexpr std::size_t compressedSgmLimit = stateFileReadLimit;

// Past the layout's end the reader inflates up to this much more, so that the gzip trailer's
// CRC-32 covers the whole content. A real save state ends a few kilobytes after the layout;
// a stream still going at this bound (a gzip bomb) is refused without being followed.
constexpr std::size_t checksumReadLimit = 1u << 20;

// The image the content is inflated into: the layout that is decoded, then room for what
// follows it so that the whole stream is inflated and its checksum checked in one call.
constexpr std::size_t imageCapacity = sgmReadBytes + checksumReadLimit;

constexpr std::uint8_t gzipId1 = 0x1F;
constexpr std::uint8_t gzipId2 = 0x8B;

class SgmDecoder {
public:
    explicit SgmDecoder(std::span<std::uint8_t> image) : in_(image), image_(image.data()) {}

    void word(std::string_view, std::uint32_t& value) { value = in_.u32(); }
    template <std::size_t N>
    void bytes(std::string_view, std::array<std::uint8_t, N>& block) { in_.bytes(block); }
    template <std::size_t N>
    void words(std::string_view, std::array<std::uint32_t, N>& values)
    {
        for (std::uint32_t& value : values) {
            value = in_.u32();
        }
    }
    void zeroWord(std::string_view) { in_.skip(4); }
    // The areas in a list (the flash memory) view the image as the others do.
    void list(std::string_view, const VarList& list, MachineState& state) { readVarList(in_, list, state, image_); }
    void flagWord(std::string_view, std::uint8_t& flag) { flag = in_.u32() != 0 ? 1 : 0; }
    // Not copied: the area views its bytes where they lie, and the state takes the image.
    void area(std::string_view, MemoryArea& area)
    {
        area.view(image_ + in_.position());
        in_.skip(area.size());
    }

    std::size_t position() const { return in_.position(); }

private:
    ByteReader in_;
    std::uint8_t* image_;
};

// The image a thread inflates into. A read that succeeds hands it to the state, whose areas
// then view it, and takes the state's earlier image back, if it had one: a batch worker
// swaps two images from file to file and allocates none.
struct ReaderImage {
    ScratchBuffer image;
};

std::string cutShortReason(std::size_t delivered, bool compressed)
{
    if (delivered == 0) {
        return compressed ? "the compressed data ends before any of the save state" : "the file is empty";
    }
    return std::string(compressed ? "the compressed data is cut short: it holds "
                                  : "the file is too short: it holds ") +
           groupedNumber(delivered) + " of the " + groupedNumber(sgmReadBytes) + " bytes a save state has";
}

struct Staged {
    Outcome outcome = Outcome::success();
    std::size_t delivered = 0;
    std::size_t trailingBytes = 0;
    bool compressed = false;
};

// The uncompressed content into `image`: the layout stored as it is, or the gzip stream
// inflated, its checksum checked, with the fault named as a streaming reader meets it.
Staged stage(FileBytes file, std::span<std::uint8_t> image)
{
    Staged staged;
    staged.compressed = file.bytes.size() >= 2 && file.bytes[0] == gzipId1 && file.bytes[1] == gzipId2;
    if (!staged.compressed) {
        // Only the layout's bytes (and the sound-extra list after them, when the file holds
        // it) are read, however large the file.
        staged.delivered = std::min(file.bytes.size(), sgmSoundExtraEnd);
        // memcpy, not std::copy: the file's bytes never lie in the thread's image, and the
        // sanitizer runtime moves a copy that may overlap one byte at a time. An empty file's
        // bytes may have no address at all, which memcpy must not be given.
        if (staged.delivered > 0) {
            std::memcpy(image.data(), file.bytes.data(), staged.delivered);
        }
        if (staged.delivered < sgmReadBytes) {
            staged.outcome = Outcome::failure(Failure::tooShort, cutShortReason(staged.delivered, false));
        }
        return staged;
    }
    if (file.size > compressedSgmLimit || file.bytes.size() < file.size) {
        staged.outcome = Outcome::failure(
            Failure::tooLarge, "the file holds " + groupedNumber(file.size) + " bytes; a compressed save state " +
                                   "takes at most " + groupedNumber(compressedSgmLimit) + ": this is not a save state");
        return staged;
    }
    const Inflation inflated = inflateGzip(file.bytes, image);
    staged.delivered = inflated.delivered;
    staged.trailingBytes = inflated.trailingBytes;
    const bool layoutComplete = inflated.delivered >= sgmReadBytes;
    switch (inflated.end) {
    case Inflation::End::complete:
        if (!layoutComplete) {
            staged.outcome = Outcome::failure(Failure::tooShort, cutShortReason(inflated.delivered, true));
        }
        break;
    case Inflation::End::imageFull:
        staged.outcome = Outcome::failure(Failure::tooLarge, "the compressed data goes on for more than " +
                                                                 groupedNumber(checksumReadLimit) +
                                                                 " bytes past the end of a save state: this is "
                                                                 "not a save state");
        break;
    case Inflation::End::cutShort:
        staged.outcome = Outcome::failure(Failure::damaged, layoutComplete
                                                                ? std::string("the compressed data is cut short before its end")
                                                                : cutShortReason(inflated.delivered, true));
        break;
    case Inflation::End::checksumWrong:
        staged.outcome = Outcome::failure(Failure::damaged, "the compressed data is damaged: its checksum does not match");
        break;
    case Inflation::End::damaged:
        staged.outcome = Outcome::failure(Failure::damaged, "the compressed data is damaged (" + inflated.message + ")");
        break;
    }
    return staged;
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

Outcome decodeVbaFile(MachineState& state, FileBytes file, const TraceSink& trace, SgmFileInfo* info,
                      ReadCheck check)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    // Not zero-filled: the stream overwrites the layout whole before it is decoded, and only
    // the header is looked at otherwise. The thread's image may be a smaller one that an
    // earlier read took back from a state (a .sv0's): then a larger one is made.
    ScratchBuffer& spare = perThread<ReaderImage>().image;
    const std::span<std::uint8_t> image = spare.reserve(imageCapacity);
    Staged staged = stage(file, image);
    // Every area a .sgm carries views the new image: none but the system ROM may still view
    // the earlier one, which the thread takes back.
    if (staged.outcome && !ownAreasNotCarried(state, [](const MemoryAreaRow& row) {
            return row.area != &MachineState::systemRom;
        })) {
        staged.outcome = Outcome::failure(Failure::noMemoryAreas, "not enough memory");
    }
    // The header as far as the stream delivered it (zeros otherwise), for the trace.
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(std::min(staged.delivered, sgmHeaderBytes)),
              image.begin() + sgmHeaderBytes, std::uint8_t{0});
    if (staged.outcome && check == ReadCheck::plausible) {
        staged.outcome = checkPlausibility(sgmImageTelltales(image));
    }
    SgmHeader header{loadLe32(image.data()), {}};
    std::memcpy(header.title.data(), image.data() + 4, header.title.size());

    if (staged.outcome) {
        SgmDecoder decoder(image.first(sgmReadBytes));
        traverseSgmSharedPart(decoder, state, header);
        state.areaImage.swap(spare);
        takeTimerCountsFromVersion(state, header.version);
        // A file that ends right after the sound list leaves the sound-extra list as it was.
        if (staged.delivered >= sgmSoundExtraEnd) {
            ByteReader extra(image.subspan(sgmReadBytes, sgmSoundExtraEnd - sgmReadBytes));
            readVarList(extra, soundExtraVarList, state);
        }
        state.soundFromSgm = true;
    }
    traceRead(state, header, trace);
    if (info != nullptr && staged.outcome) {
        *info = {header.version, titleText(header.title), header.title, staged.compressed,
                 staged.compressed, staged.trailingBytes};
    }
    return staged.outcome;
}

std::size_t vbaFileReadBytes(std::uint64_t size, std::span<const std::uint8_t> start)
{
    if (start.size() >= 2 && start[0] == gzipId1 && start[1] == gzipId2) {
        return size <= compressedSgmLimit ? static_cast<std::size_t>(size) : 2;
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(size, sgmSoundExtraEnd));
}

void traceUnreadVbaFile(const MachineState& state, const TraceSink& trace)
{
    traceRead(state, SgmHeader{0, {}}, trace);
}

}  // namespace vantrixer
