#include "formats/atomic_file.h"
#include "formats/input_file.h"
#include "formats/little_endian.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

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

class Sv0Encoder {
public:
    explicit Sv0Encoder(std::span<std::uint8_t> image) : out_(image) {}
    void word(const std::uint32_t& value) { out_.u32(value); }
    void byte(const std::uint8_t& value) { out_.u8(value); }
    void onOffByte(const std::uint8_t& value) { out_.u8(value != 0 ? 1 : 0); }
    void bytes(std::span<const std::uint8_t> block) { out_.bytes(block); }
    void memoryMap(const MemoryMap& map)
    {
        for (const auto& entry : map) {
            out_.u32(entry[0]);
            out_.u32(entry[1]);
        }
    }
    std::size_t position() const { return out_.position(); }

private:
    ByteWriter out_;
};

}  // namespace

Outcome readVantrixFile(MachineState& state, const std::filesystem::path& fileName)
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
    std::vector<std::uint8_t> image(sv0FileBytes);
    const long long got = file.readAt(0, image.data(), image.size());
    if (got < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read", errno);
    }
    if (static_cast<std::size_t>(got) < image.size()) {
        return Outcome::failure(Failure::tooShort, "the file became shorter while it was read");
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
    std::vector<std::uint8_t> image(sv0FileBytes);
    Sv0Encoder encoder(image);
    traverseSv0(encoder, state);
    if (encoder.position() != sv0FileBytes) {
        std::abort();
    }
    trace.print(">> saveType = %d\n", static_cast<int>(state.saveType));
    trace.print(">> %d / %d / %d / %d / %d / %d\n", static_cast<int>(state.directSoundAWord1),
                static_cast<int>(state.directSoundAWord2), static_cast<int>(state.directSoundAWord3),
                static_cast<int>(state.directSoundATimer), static_cast<int>(state.directSoundAOn),
                static_cast<int>(state.directSoundAByte));
    if (Outcome written = output.writeAll(image); !written) {
        return written;
    }
    return output.commit();
}

}  // namespace vantrixer
