/*
 * Encodes the image completely in memory before the file layer is called, so a picture that cannot
 * be encoded never touches the output.
 */
#include "convert/png_output.h"

#include "files/atomic_file.h"
#include "picture/png_encoding.h"

namespace vantrixer {

Outcome writePngFile(const std::filesystem::path& file, const picture::RgbImage& image)
{
    std::string error;
    const auto png = picture::encodePng(image, error);
    if (!png) {
        return Outcome::failure(Failure::writeFailed, "cannot encode the picture: " + error);
    }
    return writeWholeFile(file, *png);
}

}  // namespace vantrixer
