/*
 * Frames PNG chunks, each a big-endian length, a four-byte type, the data and a CRC, and gives the
 * chunk walk its integer loading and CRC comparison.
 */
#include "formats/mgba_png.h"

#include "formats/crc32.h"

namespace vantrixer {
namespace {

void appendBe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

std::uint32_t loadBe32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool pngChunkCrcMatches(std::span<const std::uint8_t> typeAndData, std::uint32_t crc)
{
    return crc32Of(typeAndData) == crc;
}

void appendPngChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data)
{
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC covers only type and data.
    const std::size_t start = out.size();
    // Stops at four to drop the literal's terminating null.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBe32(out, crc32Of(std::span(out).subspan(start)));
}

}  // namespace vantrixer
