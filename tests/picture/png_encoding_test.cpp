// The PNG files the preview command writes, decoded here by the format's own rules (chunk
// checksums, the zlib stream, the five row filters), so that every encoder the builds use is
// held to the same file.
#include "picture/png_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <zlib.h>

namespace vantrixer::picture {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes, most significant first, so 00 00 01 00 gives 256. There is no bounds check:
// the caller must make sure that `at + 3` is inside `bytes`.
std::uint32_t bigEndian(const Bytes& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Picks the neighbour nearest to left + up - upLeft; ties go to left, then up. With 10, 20 and 12
// the estimate is 18, the distances are 8, 2 and 6, and up wins. The arithmetic is in int because
// the estimate can fall below 0 or pass 255.
int paeth(int left, int up, int upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    return toLeft <= toUp && toLeft <= toUpLeft ? left : toUp <= toUpLeft ? up : upLeft;
}

// The RGB bytes of an 8-bit RGB file; fails the test on anything out of order.
RgbImage decode(const Bytes& file)
{
    RgbImage image;
    const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(file.size() > 8 && std::equal(signature.begin(), signature.end(), file.begin()));
    Bytes packed;
    std::map<std::string, int> seen;
    // Twelve bytes is the smallest chunk: length, type and checksum of four bytes each, with no
    // data.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = bigEndian(file, at);
        EXPECT_LE(at + 12 + length, file.size());
        // EXPECT_LE only records the failure, so this return is what keeps the reads below inside
        // the file.
        if (at + 12 + length > file.size()) {
            return image;
        }
        const std::string type(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8);
        // The checksum covers the type and the data but not the length field, hence `length + 4`.
        const uLong crc = crc32(0, file.data() + at + 4, length + 4);
        EXPECT_EQ(crc, bigEndian(file, at + 8 + length)) << type;
        const Bytes data(file.begin() + static_cast<long>(at) + 8, file.begin() + static_cast<long>(at + 8 + length));
        if (type == "IHDR") {
            image.width = bigEndian(data, 0);
            image.height = bigEndian(data, 4);
            EXPECT_EQ(Bytes(data.begin() + 8, data.end()), (Bytes{8, 2, 0, 0, 0})) << "8-bit RGB, not interlaced";
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so they are joined before
            // unpacking.
            packed.insert(packed.end(), data.begin(), data.end());
        }
        ++seen[type];
        at += 12 + length;
    }
    // A missing chunk counts as 0 here, so absence fails as well as repetition.
    EXPECT_EQ(seen["IHDR"], 1);
    EXPECT_EQ(seen["IEND"], 1);
    const std::size_t rowBytes = std::size_t{image.width} * 3;
    // Each row carries a filter byte in front: 240 x 160 pixels need 721 * 160 = 115360 bytes.
    Bytes rows((rowBytes + 1) * image.height);
    // Goes in as the room available and comes back as the bytes produced, which exposes a stream
    // that is too short.
    uLongf size = rows.size();
    EXPECT_EQ(uncompress(rows.data(), &size, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(size, rows.size());
    image.bytes.assign(rowBytes * image.height, 0);
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t filter = rows[y * (rowBytes + 1)];
        for (std::size_t x = 0; x < rowBytes; ++x) {
            const int raw = rows[y * (rowBytes + 1) + 1 + x];
            // Predictions use bytes already restored in `image.bytes`, three back for the same
            // channel; neighbours outside the image count as 0.
            const int left = x >= 3 ? image.bytes[y * rowBytes + x - 3] : 0;
            const int up = y > 0 ? image.bytes[(y - 1) * rowBytes + x] : 0;
            const int upLeft = x >= 3 && y > 0 ? image.bytes[(y - 1) * rowBytes + x - 3] : 0;
            const int predicted = filter == 0   ? 0
                                  : filter == 1 ? left
                                  : filter == 2 ? up
                                  : filter == 3 ? (left + up) / 2
                                                : paeth(left, up, upLeft);
            EXPECT_LE(filter, 4);
            // The sum wraps modulo 256: 250 + 10 gives 4.
            image.bytes[y * rowBytes + x] = static_cast<std::uint8_t>(raw + predicted);
        }
    }
    return image;
}

TEST(PngEncoding, WritesAFileThatDecodesToThePixelsGiven)
{
    // Noise does not compress: its file is larger than the encoder's first guess.
    struct Case {
        unsigned width, height;
        bool noise;
    };
    for (const Case c : {Case{1, 1, false}, Case{240, 160, false}, Case{7, 3, false}, Case{3, 300, false},
                         Case{240, 160, true}}) {
        RgbImage image{c.width, c.height, {}};
        // The seed must not be zero, since xorshift would then yield only zeros. It restarts for
        // each case, so runs repeat exactly.
        std::uint32_t random = 2463534242u;
        for (std::size_t i = 0; i < std::size_t{c.width} * c.height * 3; ++i) {
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            image.bytes.push_back(static_cast<std::uint8_t>(c.noise ? random : (i * 37) ^ (i >> 5)));
        }
        std::string error;
        const auto file = encodePng(image, error);
        ASSERT_TRUE(file) << error;
        const RgbImage back = decode(*file);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.bytes, image.bytes) << c.width << " x " << c.height << (c.noise ? ", noise" : "");
        if (c.noise) {
            // For 240 x 160 the image holds 115200 bytes, so the file must exceed 28800 + 4096 =
            // 32896.
            EXPECT_GT(file->size(), image.bytes.size() / 4 + 4096);
        }
    }
}

}  // namespace
}  // namespace vantrixer::picture
