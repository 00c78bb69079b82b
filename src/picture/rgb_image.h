#pragma once

#include "picture/picture.h"

#include <cstdint>
#include <vector>

namespace vantrixer::picture {

// 24-bit pixels, three bytes (red, green, blue) each, row after row.
struct RgbImage {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> bytes;

    Rgb at(unsigned x, unsigned y) const
    {
        const std::size_t i = (std::size_t{y} * width + x) * 3;
        return {bytes[i], bytes[i + 1], bytes[i + 2]};
    }
};

inline constexpr unsigned largestScale = 16;

// The frame, each pixel a `scale` x `scale` square (1 to largestScale).
RgbImage scaledImage(const Frame& frame, unsigned scale);

// The frame fitted into a `side` x `side` square for a thumbnail: shrunk by averaging the
// pixels each one covers, or enlarged by the largest whole factor that fits.
RgbImage fittedImage(const Frame& frame, unsigned side);

}  // namespace vantrixer::picture
