#pragma once

// The PNG chunk structure the mGBA container is built of: chunks read with their CRC checked
// and written with theirs. PNG's integers are big-endian by its definition.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrixer {

inline constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct PngChunk {
    std::array<char, 4> type{};
    std::span<const std::uint8_t> data;
};

enum class PngWalk { complete, cutShort, crcWrong, noEnd };

// Calls `visit` for every chunk after the signature up to IEND; stops at the first fault.
template <class Visit>
PngWalk walkPngChunks(std::span<const std::uint8_t> file, Visit visit);

// Appends one chunk of `type` holding `data` to `out`.
void appendPngChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data);

std::uint32_t loadBe32(const std::uint8_t* p);
bool pngChunkCrcMatches(std::span<const std::uint8_t> typeAndData, std::uint32_t crc);

template <class Visit>
PngWalk walkPngChunks(std::span<const std::uint8_t> file, Visit visit)
{
    std::size_t at = pngSignature.size();
    while (true) {
        if (file.size() - at < 12) {
            return PngWalk::cutShort;
        }
        const std::uint32_t length = loadBe32(file.data() + at);
        if (length > file.size() - at - 12) {
            return PngWalk::cutShort;
        }
        const auto typeAndData = file.subspan(at + 4, 4 + std::size_t{length});
        if (!pngChunkCrcMatches(typeAndData, loadBe32(file.data() + at + 8 + length))) {
            return PngWalk::crcWrong;
        }
        PngChunk chunk;
        for (std::size_t i = 0; i < 4; ++i) {
            chunk.type[i] = static_cast<char>(typeAndData[i]);
        }
        chunk.data = typeAndData.subspan(4);
        if (chunk.type == std::array<char, 4>{'I', 'E', 'N', 'D'}) {
            return PngWalk::complete;
        }
        visit(chunk);
        at += 12 + std::size_t{length};
        if (at == file.size()) {
            return PngWalk::noEnd;
        }
    }
}

}  // namespace vantrixer
