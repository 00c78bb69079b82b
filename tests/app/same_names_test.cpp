// One save state, one output name, whichever door it goes through: the window (a drop, or a
// file chosen in its dialogs) and the real command line are given the same file in folders
// of their own, and must write the same name there.
#include "convert/state_files.h"
#include "app/conversion_commands.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "scripted_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace vantrixer::testing {
namespace {

namespace fs = std::filesystem;

// One conversion: `input` is written into each folder, and `output` is the one new name expected
// there. `towardsSgm` picks the direction, and with it the writer in fill() and the commands in
// the test.
struct NameCase {
    const char* label;
    bool towardsSgm;
    std::string input;
    std::string output;
};

// gtest finds this by argument-dependent lookup and prints a case by its label instead of its raw
// bytes.
void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.label;
}

// Towards .sv0 the rows expect a slot number at the end of the stem to go: game10 gives game, but
// game11 gives game1, because only its last digit is the slot. A stem that is nothing but a slot,
// as in 1.sgm, keeps it. Towards .sgm they expect a 1 to be added.
const NameCase nameCases[] = {
    {"NoSlot", false, "Pokemon.sgm", "Pokemon.sv0"},
    {"Slot1", false, "game1.sgm", "game.sv0"},
    {"Slot10", false, "game10.sgm", "game.sv0"},
    {"Slot1OfAGameEndingInADigit", false, "game11.sgm", "game1.sv0"},
    {"NoSlotShortStem", false, "game.sgm", "game.sv0"},
    {"Dashes", false, "rom2e-fiq.sgm", "rom2e-fiq.sv0"},
    {"Spaces", false, "my old game 3.sgm", "my old game .sv0"},
    {"NonAscii", false, "Pokémon Émeraude ゼルダ1.sgm", "Pokémon Émeraude ゼルダ.sv0"},
    {"OnlyASlot", false, "1.sgm", "1.sv0"},
    {"OtherExtension", false, "a.sg", "a.sv0"},
    {"Sv0", true, "game.sv0", "game1.sgm"},
    {"Sv0Spaces", true, "my old game.sv0", "my old game1.sgm"},
    {"Sv0NonAscii", true, "Pokémon Émeraude ゼルダ.sv0", "Pokémon Émeraude ゼルダ1.sgm"},
    {"Sv0OtherExtension", true, "save.bin", "save1.sgm"},
    {"Sv0ShortName", true, "a.s", "a1.sgm"},
};

// A set, because directory_iterator promises no order. The whole folder is listed, so an extra
// file fails the comparison as much as a missing one.
std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(utf8Name(entry.path().filename()));
    }
    return names;
}

class SameNames : public ::testing::TestWithParam<NameCase> {
protected:
    // The save state and the cartridge, in `folder`.
    void fill(const fs::path& folder)
    {
        fs::create_directories(folder);
        // Comes before the save state, because writeVbaFile() is given the cartridge's path.
        writeCartridge(folder / "game.gba", "NAMES");
        const fs::path input = folder / pathFromUtf8(GetParam().input);
        if (GetParam().towardsSgm) {
            ASSERT_TRUE(writeVantrixFile(*state, input, TraceSink()));
        } else {
            ASSERT_TRUE(writeVbaFile(*state, input, folder / "game.gba", TraceSink()));
        }
    }

    TempDir temp;
    // gtest builds a new fixture for each case, so the three folders of a case are filled from one
    // state.
    std::unique_ptr<MachineState> state = variedState(41);
};

TEST_P(SameNames, TheWindowAndTheCommandLineNameTheOutputAlike)
{
    const NameCase& c = GetParam();
    const fs::path byCli = temp.path() / "cli";
    const fs::path dropped = temp.path() / "dropped";
    const fs::path chosen = temp.path() / "chosen";
    for (const fs::path& folder : {byCli, dropped, chosen}) {
        fill(folder);
    }

    const CommandResult result = c.towardsSgm ? runCli({"to-sgm", "--rom", "game.gba", "--", c.input}, byCli)
                                              : runCli({"to-sv0", "--", c.input}, byCli);
    ASSERT_EQ(result.exitStatus, 0) << result.err;

    std::string trace;
    ScriptedPlatform platform(temp.path(), trace);
    const auto windowState = freshState();
    app::ConversionCommands commands(*windowState, platform, TraceSink(&trace), temp.path());
    // A drop already brings its folder and name, so no save-state answer is queued for it.
    const app::ChosenFile file{dropped, c.input};
    if (c.towardsSgm) {
        // Answers are queued before the command that asks for them. A dropped .sv0 still needs a
        // cartridge; without a dropped file the save state is asked for first.
        platform.answer("dropped/game.gba");
        commands.ConvertSv0ToSgm(file);
        platform.answer("chosen/" + c.input);
        platform.answer("chosen/game.gba");
        commands.ConvertSv0ToSgm();
    } else {
        commands.ConvertSgmToSv0(file);
        platform.answer("chosen/" + c.input);
        commands.ConvertSgmToSv0();
    }

    const std::set<std::string> expected{"game.gba", c.input, c.output};
    EXPECT_EQ(filesIn(byCli), expected);
    EXPECT_EQ(filesIn(dropped), expected);
    EXPECT_EQ(filesIn(chosen), expected);
    // Apart from the prompts, a message has to end with the expected name, as in " : game.sv0 \n".
    for (const std::string& message : platform.messages()) {
        EXPECT_TRUE(message.starts_with("Now, select") || message.ends_with(" : " + c.output + " \n")) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, SameNames, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vantrixer::testing
