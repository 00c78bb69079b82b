/*
 * Checksums bytes one at a time through a 256-entry table built at compile time.
 */
#include "formats/crc32.h"

#include <array>

namespace vantrixer {
namespace {

constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

}  // namespace

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes, std::uint32_t crc)
{
    // Undoes the closing inversion of an earlier run, so its result resumes exactly; the default 0
    // becomes 0xFFFFFFFF.
    crc = ~crc;
    for (std::uint8_t b : bytes) {
        // Reflected order: the low byte leaves first, so it picks the entry.
        crc = crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

}  // namespace vantrixer
