#pragma once

// A fixed-layout file image (a `.sgm`'s uncompressed layout, a `.sv0`) told in a few
// kilobytes, so that the fuzzer mutates and copies a small input while the decoders still
// see whole files. Each section of the layout table is given in order: a small one byte for
// byte, a large one (a memory area, a list that holds one) by its first bytes and then a
// short pattern that fills the rest. The bytes left after the last section say how the file
// ends: whole, cut short somewhere, or followed by more bytes.
//
//   sketch  = section* ending
//   small   = its bytes                       (size <= literalBytes)
//   large   = head[headBytes] count[1] pattern[patternBytes]   (count % (patternBytes + 1) used)
//   ending  = mode[1] cut[3] extra*           (all optional: missing bytes read as zero)
//
// Every section takes the same room in every sketch, so an image offset has one place in
// it. A sketch that ends early reads as zeros from there on: every input is some image.

#include "formats/layout_table.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrixer::fuzzing {

struct ExpandedImage {
    std::span<const std::uint8_t> image;  // the whole layout
    std::uint8_t mode = 0;                // the target's choice of container and ending
    std::size_t cut = 0;                  // somewhere in the image, the sketch's choice
    std::span<const std::uint8_t> extra;  // bytes to put after the file
    std::span<const std::uint8_t> imageAndExtra;  // the two one after the other
};

class ImageSketch {
public:
    static constexpr std::size_t literalBytes = 1'024;
    static constexpr std::size_t headBytes = 512;
    static constexpr std::size_t patternBytes = 32;
    static constexpr std::size_t extraBytes = 65'536;  // at most, after the image

    explicit ImageSketch(std::span<const LayoutSection> sections);

    // The image `sketch` tells. The image is kept from one call to the next and only the
    // parts whose description changed are written again: the result is the same either way.
    ExpandedImage expand(std::span<const std::uint8_t> sketch);

    // A sketch of `image` (a real file's, for the seeds): small sections as they are, large
    // ones by their head and the pattern the rest begins with, ending in `mode`.
    std::vector<std::uint8_t> sketchOf(std::span<const std::uint8_t> image, std::uint8_t mode) const;

    // Where in a sketch the byte lies that holds image byte `offset`; `endingOffset()` when
    // that byte comes from a pattern.
    std::size_t sketchOffsetOf(std::size_t offset) const;
    // Where the ending begins: the size of every sketch without its ending.
    std::size_t endingOffset() const { return endingOffset_; }

    std::size_t imageBytes() const { return imageBytes_; }

    // Changes a byte of the image last expanded, which lies in a small section or a head
    // (written again by the next expansion).
    void overwriteByte(std::size_t offset, std::uint8_t value);

private:
    struct Pattern {
        bool known = false;
        std::vector<std::uint8_t> bytes;
    };

    std::span<const LayoutSection> sections_;
    std::size_t imageBytes_ = 0;
    std::size_t endingOffset_ = 0;
    std::vector<std::uint8_t> image_;
    std::vector<Pattern> filled_;  // by section: what its pattern part now holds
};

}  // namespace vantrixer::fuzzing
