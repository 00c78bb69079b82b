// The gzip seam on small inputs, both ways. Given as they come, the bytes must inflate alike
// through the fast path and through zlib alone (the same end, content and count of ignored
// bytes). Told as content (a first byte of 128 or more), the rest is packed into one to three
// members at the level the byte picks, perhaps followed by other bytes or cut short, and must
// come back as it was, or fail as a cut.
#include "formats/gzip.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace vantrixer;

namespace {

constexpr std::size_t imageBytes = 65'536;

bool same(const Inflation& a, std::span<const std::uint8_t> aImage, const Inflation& b,
          std::span<const std::uint8_t> bImage)
{
    // A full image's content is not part of the answer: the reader refuses it unread.
    return a.end == b.end && a.delivered == b.delivered && a.trailingBytes == b.trailingBytes &&
           (a.end == Inflation::End::imageFull ||
            std::equal(aImage.begin(), aImage.begin() + static_cast<std::ptrdiff_t>(a.delivered), bImage.begin()));
}

void compareBothWays(std::span<const std::uint8_t> packed)
{
    static std::vector<std::uint8_t> fast(imageBytes), slow(imageBytes);
    const Inflation a = inflateGzip(packed, fast);
    const Inflation b = inflateGzipWithZlib(packed, slow);
    if (!same(a, fast, b, slow)) {
        fuzzing::fail("the two inflaters disagree");
    }
    if (a.delivered > imageBytes || a.trailingBytes > packed.size()) {
        fuzzing::fail("more delivered or ignored than there is");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bytes as they come: a gzip file begins with 0x1F.
    if (size == 0 || data[0] < 128) {
        compareBothWays({data, size});
        return 0;
    }
    // Content: split into up to three members at points the second and third bytes pick.
    const unsigned how = data[0] - 128u;
    const unsigned members = 1 + how % 3;
    const int level = (how / 3) % 2;
    const bool cut = (how / 6) % 4 == 0;
    const bool followed = (how / 24) % 2 == 1;
    const std::size_t headerBytes = std::min<std::size_t>(size, 3);
    const std::span<const std::uint8_t> content(data + headerBytes, size - headerBytes);
    std::array<std::size_t, 4> splits{0, content.size(), content.size(), content.size()};
    if (members > 1 && size > 1) {
        splits[1] = content.empty() ? 0 : data[1] % (content.size() + 1);
    }
    if (members > 2 && size > 2) {
        splits[2] = splits[1] + (content.size() - splits[1] == 0 ? 0 : data[2] % (content.size() - splits[1] + 1));
    }
    static std::vector<std::uint8_t> packed(2 * imageBytes + 1'024);
    std::size_t packedBytes = 0;
    for (unsigned m = 0; m < members; ++m) {
        const std::span<const std::uint8_t> part =
            content.subspan(splits[m], (m + 1 == members ? content.size() : splits[m + 1]) - splits[m]);
        const std::size_t written =
            fuzzing::deflateInto(part, packed.data() + packedBytes, packed.size() - packedBytes, level);
        if (written == 0) {
            fuzzing::fail("the packed buffer is too small");
        }
        packedBytes += written;
    }
    // What follows: bytes that cannot begin a member, as a padded file has.
    constexpr std::size_t padding = 7;
    if (followed) {
        std::memset(packed.data() + packedBytes, 0, padding);
        packedBytes += padding;
    }
    const std::size_t whole = packedBytes;
    if (cut && packedBytes > 0) {
        packedBytes = (how * 2'654'435'761u + size) % packedBytes;
    }
    const std::span<const std::uint8_t> file(packed.data(), packedBytes);
    compareBothWays(file);

    static std::vector<std::uint8_t> image(imageBytes);
    const Inflation inflated = inflateGzip(file, image);
    if (packedBytes == whole) {
        if (inflated.end != Inflation::End::complete || inflated.delivered != content.size() ||
            !std::equal(content.begin(), content.end(), image.begin()) ||
            inflated.trailingBytes != (followed ? padding : 0)) {
            fuzzing::fail("gzip members written here did not read back as they were");
        }
    } else if (inflated.end == Inflation::End::complete &&
               (inflated.delivered > content.size() ||
                !std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(inflated.delivered),
                            content.begin()))) {
        // A cut at a member's end leaves whole members: what they hold comes first in the content.
        fuzzing::fail("a cut file read as complete with other content");
    }
    return 0;
}
