#include "fuzz_support.h"

#include "formats/gzip.h"
#include "formats/sv0_layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>

namespace vantrixer::fuzzing {

namespace {

// The states, made on first use; `fresh` says whether this call made it.
MachineState& stateAt(unsigned index, bool& fresh)
{
    static std::array<std::unique_ptr<MachineState>, 4> states;
    std::unique_ptr<MachineState>& state = states.at(index);
    fresh = !state;
    if (!state) {
        state = makeMachineState();
        if (!state) {
            fail("cannot create a machine state");
        }
    }
    return *state;
}

}  // namespace

MachineState& resetState(unsigned index)
{
    bool fresh = false;
    MachineState& state = stateAt(index, fresh);
    if (!fresh) {
        resetMachineState(state);
    }
    return state;
}

namespace {

void resetAreas(MachineState& state, StateFormat format, bool pixelsWritten)
{
    resetMachineFields(state);
    const auto zero = [](MemoryArea& area) { std::memset(area.bytes().data(), 0, area.bytes().size()); };
    zero(state.systemRom);  // in neither file
    if (format != StateFormat::vba) {
        // Only a .sgm holds the pixel buffer and the second half of the flash memory.
        if (pixelsWritten) {
            zero(state.pixelBuffer);
        }
        const std::span<std::uint8_t> flash = state.flashData.bytes();
        std::memset(flash.data() + sv0FlashBytes, 0, flash.size() - sv0FlashBytes);
    }
}

}  // namespace

MachineState& resetStateFor(unsigned index, StateFormat format)
{
    // Whether a .sgm was read into each state since its pixel buffer was last zeroed: only
    // that read writes one, and the states that only ever take .sv0 files keep theirs blank.
    static std::array<bool, 4> pixelsWritten{};
    bool fresh = false;
    MachineState& state = stateAt(index, fresh);
    if (!fresh) {
        resetAreas(state, format, pixelsWritten.at(index));
    }
    pixelsWritten.at(index) = format == StateFormat::vba;
    return state;
}

void resetFor(MachineState& state, StateFormat format)
{
    resetAreas(state, format, true);
}

const GameTitle& fuzzTitle()
{
    static const GameTitle title = [] {
        GameTitle bytes{};
        const char text[] = "FUZZ TITLE";
        std::memcpy(bytes.data(), text, sizeof text - 1);
        return bytes;
    }();
    return title;
}

std::span<const std::uint8_t> joinInto(EncodedFile& file, ScratchBuffer& buffer)
{
    // memcpy rather than std::copy: the sanitizer runtime moves a possibly overlapping copy a
    // byte at a time.
    const std::span<std::uint8_t> bytes = buffer.reserve(file.size());
    std::size_t at = 0;
    for (const auto piece : file.pieces()) {
        std::memcpy(bytes.data() + at, piece.data(), piece.size());
        at += piece.size();
    }
    return bytes;
}

std::uint64_t inputHash(std::span<const std::uint8_t> input)
{
    // Eight bytes at a time, and mixed at the end so that every bit of the input reaches the
    // low bits a remainder or a mask looks at.
    std::uint64_t hash = 0x9E37'79B9'7F4A'7C15u ^ (std::uint64_t{input.size()} << 32);
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xFF51'AFD7'ED55'8CCDu;
        hash ^= hash >> 29;
    };
    std::size_t at = 0;
    for (; at + 8 <= input.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, input.data() + at, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; at < input.size(); ++at, shift += 8) {
        tail |= std::uint64_t{input[at]} << shift;
    }
    mix(tail);
    hash ^= hash >> 33;
    hash *= 0xC4CE'B9FE'1A85'EC53u;
    hash ^= hash >> 33;
    return hash;
}

void fillRepeated(std::span<std::uint8_t> area, std::span<const std::uint8_t> pattern)
{
    if (pattern.empty()) {
        std::memset(area.data(), 0, area.size());
        return;
    }
    std::size_t done = std::min(pattern.size(), area.size());
    std::memcpy(area.data(), pattern.data(), done);
    while (done < area.size()) {
        const std::size_t step = std::min(done, area.size() - done);
        std::memcpy(area.data() + done, area.data(), step);
        done += step;
    }
}

bool oneIn(std::uint64_t hash, unsigned n, unsigned salt)
{
    // Each path its own part of the hash: the salt picks how far it is turned.
    return std::rotr(hash, static_cast<int>(salt % 8) * 8) % n == 0;
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

bool inflateAll(std::span<const std::uint8_t> packed, std::vector<std::uint8_t>& image)
{
    // Room for the whole layout and a little after it; more is cut off, which the reader
    // ignores beyond its bound anyway.
    image.resize(1u << 20);
    const Inflation inflated = inflateGzip(packed, image);
    if (inflated.end != Inflation::End::complete && inflated.end != Inflation::End::imageFull) {
        return false;
    }
    image.resize(inflated.delivered);
    return true;
}

std::size_t deflateInto(std::span<const std::uint8_t> image, std::uint8_t* out, std::size_t room, int level)
{
    static libdeflate_compressor* const compressors[] = {libdeflate_alloc_compressor(0),
                                                         libdeflate_alloc_compressor(1)};
    libdeflate_compressor* const compressor = compressors[level != 0 ? 1 : 0];
    if (compressor == nullptr) {
        fail("cannot make a compressor");
    }
    return libdeflate_gzip_compress(compressor, image.data(), image.size(), out, room);
}

void mutateFields(std::span<std::uint8_t> image, std::span<const std::size_t> wordOffsets, unsigned seed)
{
    // What emulators write, and the values just outside the lists.
    static constexpr std::uint32_t values[] = {
        0x10, 0x11, 0x12, 0x13, 0x17, 0x1B, 0x1F, 0x00, 0x05, 0x14, 0x20, 0xFFFFFFFF,  // processor modes
        0, 1, 2, 3, 4, 5, 6,                                                       // save types
        512, 8'192, 511, 8'193, 65'536, 131'072, 65'535, 131'073, 0x80000000,          // sizes
        8, 9, 7, 10,                                                                // versions
    };
    if (wordOffsets.empty()) {
        return;
    }
    const std::size_t at = wordOffsets[seed % wordOffsets.size()];
    const std::uint32_t value = values[(seed / 7) % std::size(values)];
    if (at + 4 <= image.size()) {
        for (unsigned i = 0; i < 4; ++i) {
            image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
}

}  // namespace vantrixer::fuzzing
