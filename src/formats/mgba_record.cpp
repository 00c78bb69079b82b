/*
 * Converts a fixed-size record image to an MgbaRecord and back. Both directions run
 * traverseMgbaRecord, which is handed either coder, so the field order is kept in one place.
 * Neither coder uses the field names it is passed: a field's place in the image follows from the
 * order of the calls.
 */
#include "formats/mgba_file.h"
#include "formats/mgba_layout.h"
#include "formats/little_endian.h"


namespace vantrixer {
namespace {

class RecordDecoder {
public:
    explicit RecordDecoder(std::span<const std::uint8_t> image) : in_(image) {}
    // The value's type picks the overload and thereby the bytes consumed: narrowing a field from
    // 32 to 16 bits moves everything after it two bytes forward.
    void word(std::string_view, std::uint32_t& value) { value = in_.u32(); }
    void word(std::string_view, std::uint16_t& value) { value = in_.u16(); }
    void word(std::string_view, std::uint8_t& value) { value = in_.u8(); }
    template <std::size_t N>
    void bytes(std::string_view, std::array<std::uint8_t, N>& block) { in_.bytes(block); }
    template <std::size_t N>
    void words(std::string_view name, std::array<std::uint32_t, N>& values)
    {
        for (std::uint32_t& value : values) {
            word(name, value);
        }
    }
    template <std::size_t N, std::size_t M>
    void banked(std::string_view name, std::array<std::array<std::uint32_t, M>, N>& banks)
    {
        // Bank by bank: with M = 7, the second bank starts 28 bytes after the first.
        for (auto& bank : banks) {
            words(name, bank);
        }
    }
    template <class T, std::size_t N, class Walk>
    void each(std::string_view, std::array<T, N>& items, Walk walk)
    {
        for (T& item : items) {
            // Passes on this decoder, not a new one, so that an item starts where the previous one
            // ended.
            walk(*this, item);
        }
    }
    template <class T, class Walk>
    void one(std::string_view, T& item, Walk walk) { walk(*this, item); }

private:
    ByteReader in_;
};

// Must mirror the decoder's widths and loop order, or a written record would not read back the
// same.
class RecordEncoder {
public:
    explicit RecordEncoder(std::span<std::uint8_t> image) : out_(image) {}
    void word(std::string_view, const std::uint32_t& value) { out_.u32(value); }
    void word(std::string_view, const std::uint16_t& value) { out_.u16(value); }
    void word(std::string_view, const std::uint8_t& value) { out_.u8(value); }
    template <std::size_t N>
    void bytes(std::string_view, const std::array<std::uint8_t, N>& block) { out_.bytes(block); }
    template <std::size_t N>
    void words(std::string_view name, const std::array<std::uint32_t, N>& values)
    {
        for (const std::uint32_t& value : values) {
            word(name, value);
        }
    }
    template <std::size_t N, std::size_t M>
    void banked(std::string_view name, const std::array<std::array<std::uint32_t, M>, N>& banks)
    {
        for (const auto& bank : banks) {
            words(name, bank);
        }
    }
    template <class T, std::size_t N, class Walk>
    void each(std::string_view, const std::array<T, N>& items, Walk walk)
    {
        for (const T& item : items) {
            walk(*this, item);
        }
    }
    template <class T, class Walk>
    void one(std::string_view, const T& item, Walk walk) { walk(*this, item); }

private:
    ByteWriter out_;
};

}  // namespace

void decodeMgbaRecord(std::span<const std::uint8_t> image, MgbaRecord& record)
{
    // The image must hold at least mgbaRecordBytes, since first() does not check the length; bytes
    // beyond that are ignored.
    RecordDecoder decoder(image.first(mgbaRecordBytes));
    traverseMgbaRecord(decoder, record);
}

void encodeMgbaRecord(const MgbaRecord& record, std::span<std::uint8_t> image)
{
    RecordEncoder encoder(image.first(mgbaRecordBytes));
    traverseMgbaRecord(encoder, record);
}

}  // namespace vantrixer
