// How `diff` counts the bytes that differ in a memory area: every pattern of differences
// counted as a byte-by-byte comparison counts it, with the first one found, wherever the
// differences lie against the word and stretch boundaries the comparison works in.
#include "convert/state_diff.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vantrixer {
namespace {

const FieldDifference* named(const std::vector<FieldDifference>& found, const std::string& name)
{
    const auto at = std::find_if(found.begin(), found.end(), [&](const FieldDifference& d) { return d.name == name; });
    return at == found.end() ? nullptr : &*at;
}

TEST(StateDiff, CountsEveryDifferingByteOfAnArea)
{
    struct Case {
        const char* what;
        std::function<void(std::span<std::uint8_t>)> change;
    };
    const Case cases[] = {
        {"every byte", [](auto bytes) { std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xFF}); }},
        {"every other byte", [](auto bytes) { for (std::size_t i = 0; i < bytes.size(); i += 2) bytes[i] = 1; }},
        {"only the top bit", [](auto bytes) { for (std::size_t i = 3; i < bytes.size(); i += 7) bytes[i] = 0x80; }},
        {"0x7F beside 0xFF", [](auto bytes) { for (std::size_t i = 0; i < bytes.size(); i += 5) bytes[i] = i % 2 ? 0x7F : 0xFF; }},
        {"across a stretch's end", [](auto bytes) { for (std::size_t i = 4'090; i < 4'102; ++i) bytes[i] = 0x01; }},
        {"the last two bytes", [](auto bytes) { bytes[bytes.size() - 2] = 0x10; bytes.back() = 0x40; }},
        {"the last byte only", [](auto bytes) { bytes.back() = 0x40; }},
        {"a byte in each word's last place", [](auto bytes) { for (std::size_t i = 7; i < bytes.size(); i += 8) bytes[i] = 2; }},
    };
    // The work memory (a multiple of the word and of the stretch) and a sound block of 4,410
    // bytes, whose end falls inside a word.
    struct Area {
        const char* name;
        std::function<std::span<std::uint8_t>(MachineState&)> bytes;
    };
    const Area areas[] = {
        {"workRam", [](MachineState& s) { return s.workRam.bytes(); }},
        {"soundBlock69", [](MachineState& s) { return std::span<std::uint8_t>(s.soundBlock69); }},
    };
    for (const Case& c : cases) {
        auto first = testing::freshState();
        auto second = testing::freshState();
        ASSERT_TRUE(first && second);
        for (const Area& a : areas) {
            c.change(a.bytes(*second));
        }
        const std::vector<FieldDifference> found = differences(*first, *second);
        EXPECT_EQ(found.size(), std::size(areas)) << c.what;
        for (const Area& a : areas) {
            const std::span<std::uint8_t> changed = a.bytes(*second);
            const std::span<std::uint8_t> reference = a.bytes(*first);
            std::size_t expected = 0;
            std::size_t firstAt = changed.size();
            for (std::size_t i = 0; i < changed.size(); ++i) {
                if (changed[i] != reference[i]) {
                    ++expected;
                    firstAt = std::min(firstAt, i);
                }
            }
            const FieldDifference* difference = named(found, a.name);
            ASSERT_NE(difference, nullptr) << c.what << ", " << a.name;
            EXPECT_EQ(difference->differingBytes, expected) << c.what << ", " << a.name;
            EXPECT_EQ(difference->blockSize, changed.size()) << c.what << ", " << a.name;
            EXPECT_EQ(difference->firstOffset, firstAt) << c.what << ", " << a.name;
            EXPECT_EQ(difference->second, changed[firstAt]) << c.what << ", " << a.name;
        }
    }
}

}  // namespace
}  // namespace vantrixer
