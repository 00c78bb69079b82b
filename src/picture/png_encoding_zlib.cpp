// The PNG encoder where libpng is not to be had (the Windows build): the file written
// chunk by chunk, its image data deflated by zlib, each row unfiltered.
#include "picture/png_encoding.h"

#include <array>
#include <span>
#include <zlib.h>

namespace vantrixer::picture {
namespace {

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));  // PNG is big-endian
    }
}

// Length, type, data and the CRC-32 of type and data.
void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data)
{
    appendU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    appendU32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePng(const RgbImage& image, std::string& error)
{
    const std::size_t rowBytes = std::size_t{image.width} * 3;
    if (image.width == 0 || image.height == 0 || image.bytes.size() != rowBytes * image.height) {
        error = "the image has no pixels or not as many as its size says";
        return std::nullopt;
    }
    std::vector<std::uint8_t> rows;
    rows.reserve((rowBytes + 1) * image.height);
    for (unsigned y = 0; y < image.height; ++y) {
        rows.push_back(0);  // filter type 0: the row as it is
        const auto row = image.bytes.begin() + static_cast<std::ptrdiff_t>(rowBytes * y);
        rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        error = "out of memory";
        return std::nullopt;
    }
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    appendU32(header, image.width);
    appendU32(header, image.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace

    constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> file(signature.begin(), signature.end());
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", {});
    return file;
}

}  // namespace vantrixer::picture
