#include "formats/format_detection.h"

#include "formats/little_endian.h"
#include "formats/mgba_file.h"
#include "formats/sgm_layout.h"
#include "formats/sv0_layout.h"

#include <array>
#include <algorithm>

namespace vantrixer {
namespace {

// The gzip magic and its only compression method, deflate.
constexpr std::array<std::uint8_t, 3> gzipMagic{0x1F, 0x8B, 0x08};

// Versions are small counters; a word beyond this is data of some other kind of file.
constexpr std::uint32_t highestPlausibleVersion = 255;

std::string sizesExpected()
{
    return "a .sv0 save state has " + groupedNumber(sv0FileBytes) + " to " +
           groupedNumber(sv0MaximumBytes) + " bytes, an uncompressed .sgm at least " +
           groupedNumber(sgmReadBytes) + ", and a .sgm is otherwise gzip-compressed";
}

}  // namespace

Outcome detectStateFormat(FileBytes file, DetectedFormat& detected)
{
    if (file.size == 0) {
        return Outcome::failure(Failure::tooShort, "the file is empty");
    }
    std::array<std::uint8_t, 4> start{};
    const std::size_t got = std::min(file.bytes.size(), start.size());
    std::copy_n(file.bytes.begin(), got, start.begin());
    const auto size = file.size;
    if (got >= gzipMagic.size() &&
        std::equal(gzipMagic.begin(), gzipMagic.end(), start.begin())) {
        detected = {StateFormat::vba, true, size};
        return Outcome::success();
    }
    // The mGBA emulator's front ends write a PNG; its raw record is told by its magic, except
    // at a .sv0's sizes, where the first word is a register's value that may be anything.
    const bool sv0Size = size >= sv0FileBytes && size <= sv0MaximumBytes;
    const auto head = file.bytes.first(std::min<std::size_t>(file.bytes.size(), 8));
    if (isMgbaPngStart(head) || (!sv0Size && isMgbaFileStart(head, size))) {
        detected = {StateFormat::mgba, false, size};
        return Outcome::success();
    }
    if (sv0Size) {
        detected = {StateFormat::vantrix, false, size};
        return Outcome::success();
    }
    if (size >= sgmReadBytes) {
        const std::uint32_t version = loadLe32(start.data());
        if (version == 0 || version > highestPlausibleVersion) {
            return Outcome::failure(Failure::damaged,
                                    "is not a save state: it is neither gzip-compressed nor does it "
                                    "start with a .sgm version number (its first word is " +
                                        std::to_string(version) + ")");
        }
        detected = {StateFormat::vba, false, size};
        return Outcome::success();
    }
    return Outcome::failure(Failure::damaged, "is not a save state: it is not gzip-compressed and holds " +
                                                   groupedNumber(size) + " bytes; " + sizesExpected());
}

}  // namespace vantrixer
