#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace vantrixer {

// Integers in both save-state files are little-endian whatever the host is: compose and
// split them by shifts, never by copying memory.
constexpr std::uint16_t loadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t loadLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr void storeLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void storeLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Reads fields one after another from an image whose size the caller has checked: every
// layout here is fixed, so running past the end is a programming error, not bad input.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() { return loadLe16(take(2)); }
    std::uint32_t u32() { return loadLe32(take(4)); }
    void bytes(std::span<std::uint8_t> out) { std::memcpy(out.data(), take(out.size()), out.size()); }
    void skip(std::size_t count) { take(count); }
    std::size_t position() const { return position_; }

private:
    const std::uint8_t* take(std::size_t count);

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

    void u8(std::uint8_t v) { *take(1) = v; }
    void u16(std::uint16_t v) { storeLe16(take(2), v); }
    void u32(std::uint32_t v) { storeLe32(take(4), v); }
    void bytes(std::span<const std::uint8_t> in) { std::memcpy(take(in.size()), in.data(), in.size()); }
    void zeros(std::size_t count) { std::memset(take(count), 0, count); }
    std::size_t position() const { return position_; }

private:
    std::uint8_t* take(std::size_t count);

    std::span<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

inline const std::uint8_t* ByteReader::take(std::size_t count)
{
    if (count > bytes_.size() - position_) {
        std::abort();
    }
    const std::uint8_t* p = bytes_.data() + position_;
    position_ += count;
    return p;
}

inline std::uint8_t* ByteWriter::take(std::size_t count)
{
    if (count > bytes_.size() - position_) {
        std::abort();
    }
    std::uint8_t* p = bytes_.data() + position_;
    position_ += count;
    return p;
}

}  // namespace vantrixer
