#pragma once

#include "picture/rgb_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrixer::picture {

// The image as the bytes of a PNG file (8-bit RGB); nothing, with the reason in `error`,
// when the encoder fails.
std::optional<std::vector<std::uint8_t>> encodePng(const RgbImage& image, std::string& error);

}  // namespace vantrixer::picture
