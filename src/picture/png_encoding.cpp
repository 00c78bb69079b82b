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
    // Unfiltered rows and quicker compression: a preview is written in half the time, as a
    // file about twice as large (some 14 KB for a screen), which a picture of tiles allows.
    png.flags = PNG_IMAGE_FLAG_FAST;
    const auto stride = static_cast<png_int_32>(image.width * 3);
    // One compression pass where the first guess at the size is enough, as it is for a
    // screen of tiles; else libpng says how much it needs and the second pass has that.
    std::vector<std::uint8_t> bytes(image.bytes.size() / 4 + 4096);
    for (int pass = 0; pass < 2; ++pass) {
        png_alloc_size_t size = bytes.size();
        if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.bytes.data(), stride, nullptr)) {
            bytes.resize(size);
            png_image_free(&png);
            return bytes;
        }
        if (size <= bytes.size()) {
            break;  // a failure, not a short buffer
        }
        bytes.resize(size);
    }
    error = png.message;
    png_image_free(&png);
    return std::nullopt;
}

}  // namespace vantrixer::picture
