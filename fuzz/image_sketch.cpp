/*
 * Turns short sketches into full file images and back, walking the same section table in the same
 * order each time. One image buffer lives as long as the object: an expansion rewrites literal
 * sections and heads, but refills a large section's remainder only when its pattern differs from
 * the one recorded for it. The spans an expansion returns point into that buffer, so the next
 * expansion changes what they show. The section table is held as a span and must outlive the
 * object.
 */
#include "image_sketch.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vantrixer::fuzzing {
namespace {

bool isLarge(const LayoutSection& section)
{
    return section.size > ImageSketch::literalBytes;
}

// A large section costs 512 + 1 + 32 = 545 bytes whatever its size; one of exactly 1024 bytes is
// still literal.
std::size_t sketchBytesOf(const LayoutSection& section)
{
    return isLarge(section) ? ImageSketch::headBytes + 1 + ImageSketch::patternBytes : section.size;
}

// Reads a sketch, with zeros past its end.
class SketchReader {
public:
    explicit SketchReader(std::span<const std::uint8_t> sketch) : sketch_(sketch) {}

    // `out.size()` bytes into `out`.
    void take(std::span<std::uint8_t> out)
    {
        const std::size_t have = at_ < sketch_.size() ? std::min(out.size(), sketch_.size() - at_) : 0;
        if (have != 0) {
            std::memcpy(out.data(), sketch_.data() + at_, have);
        }
        std::memset(out.data() + have, 0, out.size() - have);
        // Advances by the full request even past the end, so later fields keep their fixed places
        // and read as zeros.
        at_ += out.size();
    }
    std::uint8_t byte()
    {
        std::uint8_t value = 0;
        take({&value, 1});
        return value;
    }
    std::span<const std::uint8_t> rest() const
    {
        return at_ < sketch_.size() ? sketch_.subspan(at_) : std::span<const std::uint8_t>();
    }

private:
    std::span<const std::uint8_t> sketch_;
    std::size_t at_ = 0;
};

}  // namespace

// The image ends at the furthest section end, whatever the table's order, while the ending's
// offset is the sum of the sketch sizes. The buffer gets room for the largest extra up front, so
// expansions never reallocate it.
ImageSketch::ImageSketch(std::span<const LayoutSection> sections) : sections_(sections), filled_(sections.size())
{
    for (const LayoutSection& section : sections_) {
        imageBytes_ = std::max(imageBytes_, section.offset + section.size);
        endingOffset_ += sketchBytesOf(section);
    }
    image_.resize(imageBytes_ + extraBytes);
}

ExpandedImage ImageSketch::expand(std::span<const std::uint8_t> sketch)
{
    SketchReader in(sketch);
    std::uint8_t pattern[patternBytes];
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const LayoutSection& section = sections_[i];
        const std::span<std::uint8_t> bytes(image_.data() + section.offset, section.size);
        if (!isLarge(section)) {
            in.take(bytes);
            continue;
        }
        in.take(bytes.first(headBytes));
        // Gives 0 to 32: a byte of 32 uses the whole pattern, 33 uses none (the rest becomes
        // zeros) and 40 uses 7.
        const std::size_t count = in.byte() % (patternBytes + 1);
        // All 32 bytes are consumed even when fewer are used, which keeps the next section at its
        // fixed offset.
        in.take(pattern);
        const std::span<const std::uint8_t> used(pattern, count);
        Pattern& filled = filled_[i];
        // Compares only the bytes in use, so a change in the unused part of the pattern costs no
        // refill.
        if (!filled.known || !std::equal(used.begin(), used.end(), filled.bytes.begin(), filled.bytes.end())) {
            fillRepeated(bytes.subspan(headBytes), used);
            filled.known = true;
            filled.bytes.assign(used.begin(), used.end());
        }
    }
    ExpandedImage expanded;
    expanded.image = std::span<const std::uint8_t>(image_).first(imageBytes_);
    expanded.mode = in.byte();
    std::uint8_t cut[3];
    in.take(cut);
    // Little-endian: bytes 1, 2, 0 give 1 + 512 = 513 before the remainder. The + 1 lets the cut
    // fall at the very end, which leaves the image whole.
    expanded.cut = (cut[0] | std::size_t{cut[1]} << 8 | std::size_t{cut[2]} << 16) % (imageBytes_ + 1);
    const std::span<const std::uint8_t> extra = in.rest().first(std::min(in.rest().size(), extraBytes));
    if (!extra.empty()) {
        std::memcpy(image_.data() + imageBytes_, extra.data(), extra.size());
    }
    expanded.extra = std::span<const std::uint8_t>(image_).subspan(imageBytes_, extra.size());
    expanded.imageAndExtra = std::span<const std::uint8_t>(image_).first(imageBytes_ + extra.size());
    return expanded;
}

std::vector<std::uint8_t> ImageSketch::sketchOf(std::span<const std::uint8_t> image, std::uint8_t mode) const
{
    std::vector<std::uint8_t> sketch;
    const auto from = [&](std::size_t offset, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            sketch.push_back(offset + i < image.size() ? image[offset + i] : 0);
        }
    };
    for (const LayoutSection& section : sections_) {
        if (!isLarge(section)) {
            from(section.offset, section.size);
            continue;
        }
        from(section.offset, headBytes);
        // The shortest period the rest has, when it has one of a pattern's length; else its
        // first bytes (the seed then differs there from the file, which is no matter).
        const std::size_t restAt = section.offset + headBytes;
        const std::size_t restBytes = section.size - headBytes;
        std::size_t period = patternBytes;
        // Tries periods from the shortest up: for A B A B, 1 fails at the second byte and 2 holds.
        // Without a match the period stays 32. Image bytes past the end count as zeros, as they do
        // in `from`.
        for (std::size_t p = 1; p <= patternBytes; ++p) {
            bool repeats = true;
            for (std::size_t k = p; k < restBytes && repeats; ++k) {
                const std::size_t a = restAt + k, b = restAt + k - p;
                repeats = (a < image.size() ? image[a] : 0) == (b < image.size() ? image[b] : 0);
            }
            if (repeats) {
                period = p;
                break;
            }
        }
        sketch.push_back(static_cast<std::uint8_t>(period));
        // Writes all 32 bytes whatever the period, to match what expand consumes.
        from(restAt, patternBytes);
    }
    // Cut and extra are left out, so expand reads a cut of 0 and no extra.
    sketch.push_back(mode);
    return sketch;
}

void ImageSketch::overwriteByte(std::size_t offset, std::uint8_t value)
{
    // An offset that no section covers gives the same result and stops here too.
    if (sketchOffsetOf(offset) == endingOffset_) {
        std::abort();  // a pattern's byte: the cache would no longer tell what it holds
    }
    image_.at(offset) = value;
}

std::size_t ImageSketch::sketchOffsetOf(std::size_t offset) const
{
    std::size_t at = 0;
    for (const LayoutSection& section : sections_) {
        if (offset >= section.offset && offset < section.offset + section.size) {
            const std::size_t within = offset - section.offset;
            if (!isLarge(section) || within < headBytes) {
                return at + within;
            }
            return endingOffset_;
        }
        at += sketchBytesOf(section);
    }
    return endingOffset_;
}

}  // namespace vantrixer::fuzzing
