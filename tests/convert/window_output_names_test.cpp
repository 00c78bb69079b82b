// The window's output names count characters and look at nothing else.
#include "convert/window_output_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace vantrixer {
namespace {

struct NameCase {
    bool towardsSv0;
    std::string chosen;
    std::optional<std::string> output;
};

// Names the case in test listings ("game1.sgm -> game.sv0").
void PrintTo(const NameCase& name, std::ostream* out)
{
    *out << '"' << name.chosen << "\" -> " << (name.output ? '"' + *name.output + '"' : std::string("refused"));
}

class OutputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNameTest, ReplacesTheLastCharactersByCount)
{
    const NameCase& name = GetParam();
    EXPECT_EQ(name.towardsSv0 ? sv0NameFor(name.chosen) : sgmNameFor(name.chosen), name.output);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputNameTest,
    ::testing::Values(
        // towards .sv0: the last five characters become ".sv0"
        NameCase{true, "game1.sgm", "game.sv0"}, NameCase{true, "game10.sgm", "game1.sv0"},
        NameCase{true, "game.sgm", "gam.sv0"}, NameCase{true, "notes.txt", "note.sv0"},
        NameCase{true, "1.sgm", ".sv0"}, NameCase{true, "a.sg", std::nullopt}, NameCase{true, "", std::nullopt},
        // characters, not bytes: "ä" is two bytes of UTF-8
        NameCase{true, "spiel.sgä", "spie.sv0"}, NameCase{true, "ü.sgm", ".sv0"},
        NameCase{true, "é.sg", std::nullopt},
        // towards .sgm: the last four characters become "1.sgm"
        NameCase{false, "game.sv0", "game1.sgm"}, NameCase{false, "save.bin", "save1.sgm"},
        NameCase{false, "a.sv", "1.sgm"}, NameCase{false, "a.s", std::nullopt}, NameCase{false, "", std::nullopt},
        NameCase{false, "spiel.sö", "spie1.sgm"}, NameCase{false, "é.s", std::nullopt}));

// The two rules undo each other for names ending in "1.sgm" and ".sv0".
TEST(OutputNames, TheRulesUndoEachOther)
{
    for (const std::string sgm : {"game1.sgm", "x1.sgm", "1.sgm", "Zelda – Minish1.sgm"}) {
        EXPECT_EQ(sgmNameFor(*sv0NameFor(sgm)), sgm);
    }
    for (const std::string sv0 : {"game.sv0", ".sv0", "ö.sv0"}) {
        EXPECT_EQ(sv0NameFor(*sgmNameFor(sv0)), sv0);
    }
}

}  // namespace
}  // namespace vantrixer::app
