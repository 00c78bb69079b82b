#include "files/atomic_file.h"
#include "files/input_file.h"
#include "formats/little_endian.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace vantrixer {
namespace {

// The whole file in order, walked by the decoder and the encoder alike.
template <class Io, class State>
void traverseSv0(Io& io, State& state)
{
    auto& core = state.core;
    for (auto& value : core.registers) {
        io.word(value);
    }
    io.word(core.psrFlags);
    io.word(core.blockMode);
    io.word(core.blockReserved);
    io.bytes(std::span(core.cpuStateBytes));
    io.word(core.lcdCyclesCopy);
    io.word(core.blockLcdCycles);
    for (auto& value : core.blockTimerWords) {
        io.word(value);
    }
    for (auto& value : core.ioRegWords) {
        io.word(value);
    }
    io.bytes(std::span(core.opaqueState));
    io.memoryMap(core.memoryMap);
    io.bytes(state.workRam.bytes());
    io.bytes(state.internalRam.bytes());
    io.bytes(state.ioMemory.bytes());
    io.bytes(state.paletteRam.bytes());
    io.bytes(state.videoRam.bytes());
    io.bytes(state.objectRam.bytes());
    io.bytes(std::span(state.flashData).first(sv0FlashBytes));
    io.bytes(std::span(state.eepromData));
    for (std::size_t k = 0; k < timerCount; ++k) {
        io.word(state.timerWord2[k]);
        io.word(state.timerWord3[k]);
    }
    for (auto& value : state.dmaRegisterWords) {
        io.word(value);
    }
    io.word(state.saveType);
    io.word(state.directSoundAWord1);
    io.word(state.directSoundAWord2);
    io.word(state.directSoundAWord3);
    io.word(state.directSoundATimer);
    io.onOffByte(state.directSoundAOn);
    io.byte(state.directSoundAByte);
}

using MemoryMap = std::array<std::array<std::uint32_t, 2>, memoryMapEntries>;

class Sv0Decoder {
public:
    explicit Sv0Decoder(std::span<const std::uint8_t> image) : in_(image) {}
    void word(std::uint32_t& value) { value = in_.u32(); }
    void byte(std::uint8_t& value) { value = in_.u8(); }
    void onOffByte(std::uint8_t& value) { value = in_.u8(); }  // kept as stored
    void bytes(std::span<std::uint8_t> block) { in_.bytes(block); }
    void memoryMap(MemoryMap&) { in_.skip(memoryMapEntries * 8); }  // this process's own stays
    std::size_t position() const { return in_.position(); }

private:
    ByteReader in_;
};

// Hands the file over as a list of pieces: the fields are encoded into a small buffer, the
// large memory blocks are written straight from the state, so that the file is never copied
// into one image before it goes to the kernel.
class Sv0Encoder {
public:
    void word(const std::uint32_t& value) { storeLe32(small(4), value); }
    void byte(const std::uint8_t& value) { *small(1) = value; }
    void onOffByte(const std::uint8_t& value) { *small(1) = value != 0 ? 1 : 0; }
    void bytes(std::span<const std::uint8_t> block)
    {
        if (block.size() < directBlockBytes) {
            std::memcpy(small(block.size()), block.data(), block.size());
            return;
        }
        endSmallRun();
        add(block);
    }
    void memoryMap(const MemoryMap& map)
    {
        for (const auto& entry : map) {
            word(entry[0]);
            word(entry[1]);
        }
    }
    std::size_t position() const { return position_; }

    std::span<const std::span<const std::uint8_t>> pieces()
    {
        endSmallRun();
        return std::span(pieces_).first(pieceCount_);
    }

private:
    static constexpr std::size_t directBlockBytes = 4'096;

    std::uint8_t* small(std::size_t count)
    {
        if (count > fields_.size() - fieldsUsed_) {
            std::abort();  // the layout holds more small fields than the buffer was sized for
        }
        std::uint8_t* at = fields_.data() + fieldsUsed_;
        fieldsUsed_ += count;
        position_ += count;
        return at;
    }
    void endSmallRun()
    {
        if (fieldsUsed_ > runStart_) {
            push(std::span<const std::uint8_t>(fields_).subspan(runStart_, fieldsUsed_ - runStart_));
            runStart_ = fieldsUsed_;
        }
    }
    void add(std::span<const std::uint8_t> block)
    {
        push(block);
        position_ += block.size();
    }
    void push(std::span<const std::uint8_t> piece)
    {
        if (pieceCount_ == pieces_.size()) {
            std::abort();  // likewise for the number of pieces
        }
        pieces_[pieceCount_++] = piece;
    }

    // About 6 KiB of the file are fields and small blocks; about ten pieces in all.
    std::array<std::uint8_t, 8'192> fields_;
    std::array<std::span<const std::uint8_t>, 32> pieces_{};
    std::size_t fieldsUsed_ = 0;
    std::size_t runStart_ = 0;
    std::size_t pieceCount_ = 0;
    std::size_t position_ = 0;
};

}  // namespace

Outcome readVantrixFile(MachineState& state, const std::filesystem::path& fileName, ReadCheck check)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    InputFile file;
    if (Outcome opened = InputFile::open(fileName, file); !opened) {
        return opened;
    }
    if (file.size() > sv0MaximumBytes) {
        return Outcome::failure(Failure::tooLarge, "is too large for a save state (" +
                                                       groupedNumber(file.size()) + " bytes; at most " +
                                                       groupedNumber(sv0MaximumBytes) + ")");
    }
    if (file.size() < sv0FileBytes) {
        return Outcome::failure(Failure::tooShort,
                                file.size() == 0 ? std::string("the file is empty")
                                                 : "the file is too short: it holds " +
                                                       groupedNumber(file.size()) + " of the " +
                                                       groupedNumber(sv0FileBytes) +
                                                       " bytes a save state has");
    }
    // Not zero-filled: it is decoded only once the file has filled it.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(sv0FileBytes);
    const std::span<std::uint8_t> image(buffer.get(), sv0FileBytes);
    const long long got = file.readAt(0, image.data(), image.size());
    if (got < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    if (static_cast<std::size_t>(got) < image.size()) {
        return Outcome::failure(Failure::tooShort, "the file became shorter while it was read");
    }
    if (check == ReadCheck::plausible) {
        if (Outcome plausible = checkPlausibility(sv0ImageTelltales(image)); !plausible) {
            return plausible;
        }
    }
    Sv0Decoder decoder(image);
    traverseSv0(decoder, state);
    if (decoder.position() != sv0FileBytes) {
        std::abort();  // the traversal and the layout disagree
    }
    return Outcome::success();
}

Outcome writeVantrixFile(const MachineState& state, const std::filesystem::path& outputName,
                         const TraceSink& trace)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    AtomicFile output;
    if (Outcome created = output.create(outputName); !created) {
        return created;
    }
    Sv0Encoder encoder;
    traverseSv0(encoder, state);
    if (encoder.position() != sv0FileBytes) {
        std::abort();
    }
    trace.print(">> saveType = %d\n", static_cast<int>(state.saveType));
    trace.print(">> %d / %d / %d / %d / %d / %d\n", static_cast<int>(state.directSoundAWord1),
                static_cast<int>(state.directSoundAWord2), static_cast<int>(state.directSoundAWord3),
                static_cast<int>(state.directSoundATimer), static_cast<int>(state.directSoundAOn),
                static_cast<int>(state.directSoundAByte));
    if (Outcome written = output.writeAll(encoder.pieces()); !written) {
        return written;
    }
    return output.commit();
}

}  // namespace vantrixer
