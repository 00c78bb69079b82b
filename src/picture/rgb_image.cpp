/*
 * Turns a 15-bit frame into 24-bit RGB bytes: enlarging repeats pixels, shrinking averages blocks
 * of them, and a side of at least the screen's width is handed from the second path to the first.
 */
#include "picture/rgb_image.h"

#include <algorithm>

namespace vantrixer::picture {

RgbImage scaledImage(const Frame& frame, unsigned scale)
{
    // A scale of 0 would divide by zero in the loop below.
    scale = std::clamp(scale, 1u, largestScale);
    RgbImage image{screenWidth * scale, screenHeight * scale, {}};
    image.bytes.resize(std::size_t{image.width} * image.height * 3);
    std::uint8_t* out = image.bytes.data();
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const Rgb rgb = toRgb(frame.at(x / scale, y / scale));
            *out++ = rgb.r;
            *out++ = rgb.g;
            *out++ = rgb.b;
        }
    }
    return image;
}

RgbImage fittedImage(const Frame& frame, unsigned side)
{
    side = std::max(side, 1u);
    if (side >= screenWidth) {
        return scaledImage(frame, side / screenWidth);
    }
    // Box filter: output pixel (x, y) averages the screen pixels whose centres fall in it.
    const unsigned width = side;
    // Keeps the screen's 3:2 shape, rounded down: side 100 gives 66 rows. Side 1 would give 0 and
    // a division by zero, hence the minimum.
    const unsigned height = std::max(1u, side * screenHeight / screenWidth);
    RgbImage image{width, height, {}};
    image.bytes.resize(std::size_t{width} * height * 3);
    std::uint8_t* out = image.bytes.data();
    for (unsigned y = 0; y < height; ++y) {
        const unsigned top = y * screenHeight / height;
        const unsigned bottom = std::max(top + 1, (y + 1) * screenHeight / height);
        for (unsigned x = 0; x < width; ++x) {
            const unsigned left = x * screenWidth / width;
            const unsigned right = std::max(left + 1, (x + 1) * screenWidth / width);
            unsigned r = 0, g = 0, b = 0;
            for (unsigned sy = top; sy < bottom; ++sy) {
                for (unsigned sx = left; sx < right; ++sx) {
                    const Rgb rgb = toRgb(frame.at(sx, sy));
                    r += rgb.r;
                    g += rgb.g;
                    b += rgb.b;
                }
            }
            // Adding half the count rounds to nearest: a sum of 8 over 9 pixels gives 1, not 0.
            const unsigned count = (bottom - top) * (right - left);
            *out++ = static_cast<std::uint8_t>((r + count / 2) / count);
            *out++ = static_cast<std::uint8_t>((g + count / 2) / count);
            *out++ = static_cast<std::uint8_t>((b + count / 2) / count);
        }
    }
    return image;
}

}  // namespace vantrixer::picture
