#pragma once

#include <cstdint>
#include <span>

namespace vantrixer {

// The CRC-32 of PNG chunks and of the cartridge checksum the mGBA emulator keeps
// (polynomial 0xEDB88320, reflected, inverted before and after). `crc` continues an earlier run.
std::uint32_t crc32Of(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace vantrixer
