#include "fuzz_support.h"

#include "formats/gzip.h"

#include <array>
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

MachineState& resetStateFor(unsigned index, StateFormat format)
{
    bool fresh = false;
    MachineState& state = stateAt(index, fresh);
    if (fresh) {
        return state;
    }
    resetMachineFields(state);
    const auto zero = [](MemoryArea& area) { std::memset(area.bytes().data(), 0, area.bytes().size()); };
    zero(state.systemRom);  // in neither file
    if (format != StateFormat::vba) {
        zero(state.pixelBuffer);  // only a .sgm holds it
    }
    return state;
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

void joinInto(EncodedFile& file, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    for (const auto piece : file.pieces()) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
}

bool oneIn(std::span<const std::uint8_t> input, unsigned n, unsigned salt)
{
    std::uint32_t hash = 2'166'136'261u ^ salt;  // FNV-1a
    for (const std::uint8_t byte : input) {
        hash = (hash ^ byte) * 16'777'619u;
    }
    return hash % n == 0;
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

void mutateWindow(std::span<std::uint8_t> image, unsigned seed)
{
    if (image.empty()) {
        return;
    }
    const std::size_t window = std::min<std::size_t>(image.size(), 64 << (seed % 6));
    const std::size_t at = (std::size_t{seed} * 2'654'435'761u) % (image.size() - window + 1);
    // LLVMFuzzerMutate may shrink the window: what it took away is filled with zeros, so the
    // layout keeps its size and its offsets.
    const std::size_t kept = LLVMFuzzerMutate(image.data() + at, window, window);
    std::memset(image.data() + at + kept, 0, window - kept);
}

}  // namespace vantrixer::fuzzing
