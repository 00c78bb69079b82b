#include "state_sketch.h"

#include "formats/sgm_layout.h"
#include "formats/sv0_layout.h"
#include "fuzz_support.h"
#include "sgm_fields.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantrixer::fuzzing {
namespace {

constexpr std::uint8_t gzipId1 = 0x1F;
constexpr std::uint8_t gzipId2 = 0x8B;

// Room for the layout in gzip members (stored blocks add 5 bytes in 65,535) and the extra.
std::span<std::uint8_t> packedBuffer()
{
    static std::vector<std::uint8_t> buffer(sgmFileBytes + 65'536 + ImageSketch::extraBytes);
    return buffer;
}

// Stored blocks: the gzip container whole, at the cost of a copy and a checksum. The
// compressed paths of the reader have their own target (fuzz-gzip).
std::size_t packInto(std::span<const std::uint8_t> content, std::span<std::uint8_t> out)
{
    const std::size_t size = deflateInto(content, out.data(), out.size(), 0);
    if (size == 0) {
        fail("the packed buffer is too small");
    }
    return size;
}

// An image that begins with gzip's magic is told by content as a gzip .sgm and inflated:
// garbage that zlib may inflate for a megabyte. The fuzzer learns the magic from the
// detection's comparison and would fill the corpus with such inputs (a .sv0 sketch as much as
// a stored .sgm layout), so they too are one in 32.
void keepGzipMagicRarely(ImageSketch& sketch, const ExpandedImage& expanded, std::uint64_t hash)
{
    if (expanded.image.size() >= 2 && expanded.image[0] == gzipId1 && expanded.image[1] == gzipId2 &&
        !oneIn(hash, 32, 5)) {
        sketch.overwriteByte(1, gzipId2 ^ 1);
    }
}

}  // namespace

ImageSketch& sgmSketch()
{
    static ImageSketch sketch(sgmSections);
    return sketch;
}

ImageSketch& sv0Sketch()
{
    static ImageSketch sketch(sv0Sections);
    return sketch;
}

SketchedFile sgmFileFrom(std::span<const std::uint8_t> input)
{
    const ExpandedImage expanded = sgmSketch().expand(input);
    SketchedFile sketched;
    sketched.checked = (expanded.mode & 1) != 0;
    const unsigned how = (expanded.mode >> 1) & 3;

    std::span<const std::uint8_t> file;
    const std::uint64_t hash = inputHash(input);
    if (!oneIn(hash, 32, 1)) {
        keepGzipMagicRarely(sgmSketch(), expanded, hash);
        switch (how) {
        case 1:
            file = expanded.image.first(expanded.cut);
            break;
        case 3:
            file = expanded.imageAndExtra;
            break;
        default:
            file = expanded.image;
            break;
        }
        // Whatever follows the layout's sound-extra list is never read in a stored layout.
        sketched.wholeLayout = how != 1 && expanded.image[0] != gzipId1;
        sketched.file = FileBytes::whole(file);
        return sketched;
    }
    const std::span<std::uint8_t> out = packedBuffer();
    std::size_t size = packInto(how == 2 ? expanded.image.first(expanded.cut) : expanded.image, out);
    sketched.wholeLayout = how != 1;
    switch (how) {
    case 1:
        size = std::min(size, expanded.cut);
        break;
    case 2:
        size += packInto(expanded.image.subspan(expanded.cut), out.subspan(size));
        break;
    case 3:
        std::copy(expanded.extra.begin(), expanded.extra.end(), out.begin() + static_cast<std::ptrdiff_t>(size));
        size += expanded.extra.size();
        // Bytes that could begin another member are read as one.
        sketched.wholeLayout = expanded.extra.empty() || expanded.extra[0] != gzipId1;
        sketched.ignorable = expanded.extra.size();
        break;
    default:
        break;
    }
    sketched.file = FileBytes::whole(out.first(size));
    return sketched;
}

SketchedFile sv0FileFrom(std::span<const std::uint8_t> input)
{
    const ExpandedImage expanded = sv0Sketch().expand(input);
    keepGzipMagicRarely(sv0Sketch(), expanded, inputHash(input));
    SketchedFile sketched;
    sketched.checked = (expanded.mode & 1) != 0;
    switch ((expanded.mode >> 1) & 3) {
    case 1:
        sketched.file = FileBytes::whole(expanded.image.first(expanded.cut));
        break;
    case 2:
        sketched.file = FileBytes::whole(expanded.imageAndExtra);
        break;
    default:
        sketched.file = FileBytes::whole(expanded.image);
        sketched.wholeLayout = true;
        break;
    }
    return sketched;
}

SketchedFile stateFileFrom(std::span<const std::uint8_t> input)
{
    const bool sgm = input.empty() || (input[0] & 1) == 0;
    const std::span<const std::uint8_t> sketch = input.empty() ? input : input.subspan(1);
    return sgm ? sgmFileFrom(sketch) : sv0FileFrom(sketch);
}

std::size_t mutateSketch(const ImageSketch& sketch, std::span<const std::size_t> imageOffsets, std::uint8_t* data,
                         std::size_t size, std::size_t maxSize, unsigned seed, std::size_t skip)
{
    const std::size_t full = skip + sketch.endingOffset() + 4;
    if (seed % 4 != 0 || maxSize < full) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    if (size < full) {
        std::memset(data + size, 0, full - size);
        size = full;
    }
    const std::span<std::uint8_t> body(data + skip, size - skip);
    if ((seed / 4) % 4 == 0) {
        body[sketch.endingOffset()] = static_cast<std::uint8_t>(seed >> 8);
        return size;
    }
    std::vector<std::size_t> offsets;
    offsets.reserve(imageOffsets.size());
    for (const std::size_t offset : imageOffsets) {
        const std::size_t at = sketch.sketchOffsetOf(offset);
        if (at + 4 <= sketch.endingOffset()) {
            offsets.push_back(at);
        }
    }
    mutateFields(body, offsets, seed / 16);
    return size;
}

std::size_t mutateStateSketch(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed)
{
    const bool sgm = size == 0 || (data[0] & 1) == 0;
    return sgm ? mutateSketch(sgmSketch(), sgmFieldOffsets(), data, size, maxSize, seed, 1)
               : mutateSketch(sv0Sketch(), sv0FieldOffsets(), data, size, maxSize, seed, 1);
}

}  // namespace vantrixer::fuzzing
