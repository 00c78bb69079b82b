#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrixer::bench {

// What any program that reads or writes a gzip file pays at least: the plain zlib loops a
// conversion is measured against. Nothing else happens in them.

// Inflates the whole gzip file to its end (so that its checksum is checked) and returns the
// number of bytes it held; -1 when the file cannot be read or is damaged.
long long inflateWholeFile(const char* path);

// Writes `bytes` as a gzip file at zlib's default level; false on any failure.
bool deflateToFile(const char* path, std::span<const std::uint8_t> bytes);

}  // namespace vantrixer::bench
