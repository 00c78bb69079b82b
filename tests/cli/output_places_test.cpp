// Where outputs go and which cartridge a .sv0 takes, through the real binary: -o into a
// folder that is missing, the cartridge image beside a .sv0, and a warning when a .sgm's
// name is not the one the VBA emulator looks for with its cartridge.
#include "output_fixture.h"

#include <gtest/gtest.h>

namespace vantrixer::testing {
namespace {

namespace fs = std::filesystem;

// game1.sgm, game.sv0 and game.gba of a game whose sound is off (so that no warning says it is
// rebuilt), a cut-short copy of each state, the .sv0 once more as saves/real.sv0 with
// roms/rom.gba, whose names differ, and the .sgm the binary makes of the .sv0.
class OutputPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = variedState(5);
        state->ioMemory.bytes()[0x84] = 0;  // SOUNDCNT_X: the master enable off
        writeSgm(*state, folder / "game1.sgm", "GAME");
        writeSv0(*state, folder / "game.sv0");
        writeCartridge(folder / "game.gba", "GAME");
        for (const char* name : {"game1.sgm", "game.sv0"}) {
            auto bytes = readBytes(folder / name);
            bytes.resize(bytes.size() / 2);
            writeBytes(folder / (std::string("cut") + fs::path(name).extension().string()), bytes);
        }
        fs::create_directories(folder / "saves");
        fs::create_directories(folder / "roms");
        fs::copy_file(folder / "game.sv0", folder / "saves" / "real.sv0");
        fs::copy_file(folder / "game.gba", folder / "roms" / "rom.gba");
        ASSERT_EQ(runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "reference.sgm"}, folder.path()).exitStatus,
                  0);
        sgm = readBytes(folder / "reference.sgm");
    }

    TempDir folder;
    std::vector<std::uint8_t> sgm;
};

struct FolderCase {
    const char* label;
    Arguments arguments;  // "IN" stands for the input, "OUT" for -o's file in new/deeper/
    const char* good;
    const char* bad;
};

Arguments filledIn(const Arguments& arguments, const std::string& input, const std::string& output)
{
    Arguments filled;
    for (const std::string& argument : arguments) {
        filled.push_back(argument == "IN" ? input : argument == "OUT" ? output : argument);
    }
    return filled;
}

// -o into folders that are missing makes them, as --out-dir does, and takes them away again
// when nothing was written into them.
TEST_F(OutputPlaces, OIntoAMissingFolderMakesItAndRemovesItWhenNothingWasWritten)
{
    const std::vector<FolderCase> cases{
        {"to-sv0", {"to-sv0", "IN", "-o", "OUT"}, "game1.sgm", "cut.sgm"},
        {"to-sgm", {"to-sgm", "IN", "--rom", "game.gba", "-o", "OUT"}, "game.sv0", "cut.sv0"},
        {"convert", {"convert", "IN", "-o", "OUT"}, "game1.sgm", "cut.sgm"},
        {"extract-save", {"extract-save", "IN", "--type", "sram", "-o", "OUT"}, "game1.sgm", "cut.sgm"},
        {"preview", {"preview", "IN", "-o", "OUT"}, "game1.sgm", "cut.sgm"},
    };
    for (const FolderCase& test : cases) {
        SCOPED_TRACE(test.label);
        const std::string output = "new/deeper/out." + std::string(test.label);

        const auto failed = runCli(filledIn(test.arguments, test.bad, output), folder.path());
        EXPECT_EQ(failed.exitStatus, 1) << failed.err;
        EXPECT_FALSE(fs::exists(folder / "new")) << "made for nothing";

        const auto written = runCli(filledIn(test.arguments, test.good, output), folder.path());
        ASSERT_EQ(written.exitStatus, 0) << written.err;
        EXPECT_TRUE(contains(written.out, "-> " + shownName(output))) << written.out;
        EXPECT_GT(fs::file_size(folder / output), 0u);
        fs::remove_all(folder / "new");
    }

    // A folder that would stand where a file is cannot be made: said before anything is read.
    writeBytes(folder / "plain", {1});
    const auto blocked = runCli({"to-sv0", "game1.sgm", "-o", "plain/sub/x.sv0"}, folder.path());
    EXPECT_EQ(blocked.exitStatus, 1);
    EXPECT_TRUE(contains(blocked.err, shownName("plain/sub") + ": cannot make the folder for x.sv0")) << blocked.err;
    EXPECT_EQ(readBytes(folder / "plain"), std::vector<std::uint8_t>{1});
    // A folder that is there already stays, though nothing went into it.
    fs::create_directory(folder / "kept");
    EXPECT_EQ(runCli({"to-sv0", "cut.sgm", "-o", "kept/x.sv0"}, folder.path()).exitStatus, 1);
    EXPECT_TRUE(fs::is_directory(folder / "kept"));
}

// Without --rom, a .sv0 takes the cartridge image of its name beside it, and says so.
TEST_F(OutputPlaces, ASv0WithoutRomTakesTheCartridgeImageOfItsNameBesideIt)
{
    fs::copy_file(folder / "game.sv0", folder / "saves" / "game.sv0");
    fs::copy_file(folder / "game.gba", folder / "saves" / "game.gba");
    const std::string note = shownName("saves/game.sv0") + ": using the cartridge image " +
                             shownName("saves/game.gba") + " beside it\n";
    for (const char* command : {"to-sgm", "convert"}) {
        SCOPED_TRACE(command);
        const auto result = runCli({command, "saves/game.sv0"}, folder.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, note + shownName("saves/game.sv0") + " -> " + shownName("saves/game1.sgm") + "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readBytes(folder / "saves" / "game1.sgm"), sgm);
        fs::remove(folder / "saves" / "game1.sgm");
    }
    const auto quiet = runCli({"to-sgm", "-q", "saves/game.sv0"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");

    // Every input of to-sgm must have its own, or none is converted: real.sv0 has no real.gba.
    fs::remove(folder / "saves" / "game1.sgm");
    for (const Arguments& arguments : std::vector<Arguments>{
             {"to-sgm", "saves/real.sv0"},
             {"to-sgm", "saves/game.sv0", "saves/real.sv0"},
             {"to-sgm", "-", "-o", "x.sgm"},
         }) {
        const auto refused = runCli(arguments, folder.path());
        EXPECT_EQ(refused.exitStatus, 2) << arguments[1];
        EXPECT_TRUE(contains(refused.err, "the cartridge image is missing: give --rom GAME.gba")) << refused.err;
    }
    EXPECT_EQ(filesIn(folder / "saves"), (std::vector<std::string>{"game.gba", "game.sv0", "real.sv0"}));
    // convert goes file by file.
    const auto mixed = runCli({"convert", "saves/real.sv0", "saves/game.sv0"}, folder.path());
    EXPECT_EQ(mixed.exitStatus, 1);
    EXPECT_TRUE(contains(mixed.err, "real.sv0: is a Vantrix save state (.sv0); converting it into a .sgm needs"))
        << mixed.err;
    EXPECT_TRUE(contains(mixed.out, note)) << mixed.out;
    EXPECT_TRUE(fs::exists(folder / "saves" / "game1.sgm"));
}

struct NameCase {
    const char* label;
    Arguments arguments;
    const char* output;
    const char* slot;
    const char* expected;  // the name the warning gives; nullptr: no warning
};

void PrintTo(const NameCase& test, std::ostream* out)
{
    *out << test.label;
}

class SlotNames : public OutputPlaces, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SlotNames, AnOutputTheEmulatorWouldNotLookForIsWarnedAbout)
{
    const NameCase& test = GetParam();
    const auto result = runCli(test.arguments, folder.path());

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(fs::exists(folder / test.output)) << test.output;
    if (test.expected) {
        EXPECT_EQ(result.err, "vantrixer-cli: warning: " + shownName(test.output) +
                                  ": the VBA emulator running rom.gba looks for slot " + test.slot + " in " +
                                  test.expected + ", not in this file; rename it to load it there\n");
    } else {
        EXPECT_EQ(result.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    OutputNames, SlotNames,
    ::testing::ValuesIn(std::vector<NameCase>{
        {"nameOfTheSv0", {"to-sgm", "saves/real.sv0", "--rom", "roms/rom.gba"}, "roms/real1.sgm", "1", "rom1.sgm"},
        {"otherSlot", {"to-sgm", "saves/real.sv0", "-r", "roms/rom.gba", "--slot", "10"}, "roms/real10.sgm", "10",
         "rom10.sgm"},
        {"outDir", {"to-sgm", "saves/real.sv0", "--rom", "roms/rom.gba", "--out-dir", "vba"}, "vba/real1.sgm", "1",
         "rom1.sgm"},
        {"convert", {"convert", "saves/real.sv0", "--rom", "roms/rom.gba"}, "roms/real1.sgm", "1", "rom1.sgm"},
        {"sameName", {"to-sgm", "game.sv0", "--rom", "game.gba", "--out-dir", "vba", "-s", "2"}, "vba/game2.sgm", "2",
         nullptr},
        {"givenByO", {"to-sgm", "saves/real.sv0", "--rom", "roms/rom.gba", "-o", "mine.sgm"}, "mine.sgm", "1", nullptr},
    }),
    [](const auto& info) { return std::string(info.param.label); });

// --strict refuses on it as on any warning; with -o the name is the user's and nothing is said.
TEST_F(OutputPlaces, StrictRefusesAnOutputTheEmulatorWouldNotLookFor)
{
    const auto refused = runCli({"to-sgm", "--strict", "saves/real.sv0", "--rom", "roms/rom.gba"}, folder.path());
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err, "vantrixer-cli: not converted (--strict): " + shownName("roms/real1.sgm") +
                               ": the VBA emulator running rom.gba looks for slot 1 in rom1.sgm, not in this "
                               "file; rename it to load it there\n");
    EXPECT_EQ(filesIn(folder / "roms"), std::vector<std::string>{"rom.gba"});

    // What is wrong with the input is said first.
    const auto cut = runCli({"to-sgm", "--strict", "cut.sv0", "--rom", "roms/rom.gba"}, folder.path());
    EXPECT_EQ(cut.exitStatus, 1);
    EXPECT_FALSE(contains(cut.err, "rom1.sgm")) << cut.err;

    const auto named = runCli({"to-sgm", "--strict", "saves/real.sv0", "--rom", "roms/rom.gba", "-o", "roms/keep.sgm"},
                              folder.path());
    EXPECT_EQ(named.exitStatus, 0) << named.err;
    EXPECT_EQ(readBytes(folder / "roms" / "keep.sgm"), sgm);
}

}  // namespace
}  // namespace vantrixer::testing
