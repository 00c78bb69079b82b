#include "picture/png_encoding.h"

#include <png.h>

#include <cstring>

namespace vantrixer::picture {

std::optional<std::vector<std::uint8_t>> encodePng(const RgbImage& image, std::string& error)
{
    // libpng's simplified interface reports errors in the structure instead of by longjmp,
    // which would skip C++ destructors.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGB;
    const auto stride = static_cast<png_int_32>(image.width * 3);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.bytes.data(), stride, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.bytes.data(), stride, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return std::nullopt;
    }
    bytes.resize(size);
    png_image_free(&png);
    return bytes;
}

}  // namespace vantrixer::picture
