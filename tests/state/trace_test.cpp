/*
 * Checks that trace lines printed in printf style reach the attached string whole and in call
 * order, even one longer than 600 characters.
 */
#include "state/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrixer {
namespace {

TEST(TraceSink, FormatsLinesOfAnyLength)
{
    std::string text;
    const TraceSink trace(&text);
    const std::string longName(600, 'n');
    trace.print(">> sgm file = %s\n", longName.c_str());
    trace.print(">>>> r%d = %.8X\n", 15, 0xABCu);
    EXPECT_EQ(text, ">> sgm file = " + longName + "\n>>>> r15 = 00000ABC\n");
}

}  // namespace
}  // namespace vantrixer
