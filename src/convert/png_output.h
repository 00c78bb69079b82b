#pragma once

#include "state/outcome.h"
#include "picture/rgb_image.h"

#include <filesystem>

namespace vantrixer {

// The image as a PNG file, written whole or not at all (an existing file is replaced only
// by a complete new one).
Outcome writePngFile(const std::filesystem::path& file, const picture::RgbImage& image);

}  // namespace vantrixer
