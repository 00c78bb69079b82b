// The gzip seam's two ways, libdeflate's single call with zlib behind it and zlib alone, must
// give the same answer for every input: a reader's message must not depend on which library
// settled it, nor on how much room the image had.
#include "formats/gzip.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrixer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A member whose block header holds a code-length sequence that zlib refuses ("invalid bit
// length repeat") while libdeflate decodes on: found by fuzzing, where libdeflate ran out of
// room first and the fast way called the stream endless instead of damaged.
const Bytes lenientHeader{
      0x1f, 0x8b, 0x08, 0x00, 0x00, 0xfe, 0xff, 0xff, 0xfc, 0xff, 0xec, 0xce,
      0xbb, 0x89, 0x60, 0x57, 0x10, 0x04, 0xd0, 0xf7, 0x3c, 0x85, 0xb1, 0xca,
      0xe0, 0x56, 0xdf, 0xbf, 0x29, 0xd0, 0x20, 0x04, 0x92, 0xa5, 0xcd, 0x3f,
      0x16, 0xc1, 0xb0, 0xb3, 0x6c, 0x10, 0xe7, 0x58, 0x31, 0xd5, 0x46, 0x15,
      0xfd, 0xdb, 0xf3, 0x3c, 0xff, 0x7d, 0x7c, 0xfc, 0xf9, 0xed, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x21, 0x55
};

Bytes joined(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GzipSeam, BothWaysAgreeWhateverTheRoom)
{
    const Bytes content(40'000, 0x5A);
    const Bytes member = testing::gzipBytes(content);
    Bytes cut = member;
    cut.resize(member.size() / 2);
    struct Case {
        const char* what;
        Bytes packed;
        std::size_t room;
        Inflation::End end;
    };
    const Case cases[] = {
        {"one member", member, 65'536, Inflation::End::complete},
        {"two members", joined(member, member), 100'000, Inflation::End::complete},
        {"zeros after the member", joined(member, Bytes(512, 0)), 65'536, Inflation::End::complete},
        {"a member cut in half", cut, 65'536, Inflation::End::cutShort},
        {"content larger than the room", member, 30'000, Inflation::End::imageFull},
        {"content exactly the room", member, 40'000, Inflation::End::imageFull},
        {"a header zlib refuses, little room", lenientHeader, 65'536, Inflation::End::damaged},
        {"a header zlib refuses, much room", lenientHeader, 2u << 20, Inflation::End::damaged},
    };
    for (const Case& c : cases) {
        Bytes fastImage(c.room), zlibImage(c.room);
        const Inflation fast = inflateGzip(c.packed, fastImage);
        const Inflation slow = inflateGzipWithZlib(c.packed, zlibImage);
        EXPECT_EQ(fast.end, c.end) << c.what << ": " << fast.message;
        EXPECT_EQ(slow.end, c.end) << c.what << ": " << slow.message;
        EXPECT_EQ(fast.delivered, slow.delivered) << c.what;
        EXPECT_EQ(fast.trailingBytes, slow.trailingBytes) << c.what;
        EXPECT_EQ(fast.message, slow.message) << c.what;
    }
}

}  // namespace
}  // namespace vantrixer
