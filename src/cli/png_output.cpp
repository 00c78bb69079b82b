/*
 * Encodes a picture as PNG in memory and writes it through AtomicFile as create, writeAll, commit.
 * Encoding comes first, so a picture that cannot be encoded never reaches the output file, and a
 * failed step returns before commit.
 */
#include "cli/png_output.h"

#include "formats/atomic_file.h"
#include "picture/png_encoding.h"

namespace vantrixer::cli {

Outcome writePngFile(const std::filesystem::path& file, const picture::RgbImage& image)
{
    std::string error;
    const auto png = picture::encodePng(image, error);
    if (!png) {
        return Outcome::failure(Failure::writeFailed, "cannot encode the picture: " + error);
    }
    AtomicFile output;
    if (Outcome created = output.create(file); !created) {
        return created;
    }
    if (Outcome written = output.writeAll(*png); !written) {
        return written;
    }
    return output.commit();
}

}  // namespace vantrixer::cli
