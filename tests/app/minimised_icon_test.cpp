/*
 * Checks minimisedIconOrigin against a table of client and icon sizes, including areas smaller
 * than the icon, where the origin turns negative.
 */
#include "app/minimised_icon.h"

#include <gtest/gtest.h>

namespace vantrixer::app {
namespace {

TEST(MinimisedIcon, IsCentredWithOddPixelsRightAndBelowAndMayStartLeftOfTheArea)
{
    struct Case {
        int clientWidth, clientHeight, iconWidth, iconHeight;
        int x, y;
    };
    // In the last row (0 - 16 + 1) / 2 is -7, while rounding down would give -8.
    const Case cases[] = {
        {100, 50, 32, 32, 34, 9},
        {0, 50, 32, 32, -15, 9},    // (0 - 32 + 1) / 2 rounds toward zero
        {32, 32, 32, 32, 0, 0},
        {33, 34, 32, 32, 1, 1},     // one spare pixel goes right; two split evenly
        {0, 0, 16, 16, -7, -7},
    };
    for (const Case& c : cases) {
        const IconOrigin at = minimisedIconOrigin(c.clientWidth, c.clientHeight, c.iconWidth, c.iconHeight);
        EXPECT_EQ(at.x, c.x) << c.clientWidth << " wide";
        EXPECT_EQ(at.y, c.y) << c.clientHeight << " high";
    }
}

}  // namespace
}  // namespace vantrixer::app
