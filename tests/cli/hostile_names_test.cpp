// File names that trip up careless command lines: spaces, non-ASCII letters, shell
// characters, and names that look like options. They go to the real binary as they are.
#include "convert/state_files.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vantrixer {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* label;
    std::string stem;  // of the save states and the cartridge
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

const NameCase nameCases[] = {
    {"Spaces", "my  old game "},
    {"NonAscii", "ゼルダ の伝説 é"},
    {"LeadingDash", "-game"},
    {"LooksLikeAnOption", "--force"},
#ifdef _WIN32
    // What cmd.exe and PowerShell make something of; "*", "\\" and "|" are no name there.
    {"ShellCharacters", "it's $HOME; `ls` & %PATH% ^ (1) [2]"},
#else
    {"ShellCharacters", "it's $HOME; `ls` * \\ |"},
#endif
};

class HostileName : public ::testing::TestWithParam<NameCase> {
protected:
    void SetUp() override
    {
        stem = GetParam().stem;
        testing::writeCartridge(folder / (stem + ".gba"), "NAMED", 192);
        state = testing::variedState(23);
        ASSERT_TRUE(state);
    }

    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            names.insert(utf8Name(entry.path().filename()));
        }
        return names;
    }

    testing::TempDir folder;
    std::string stem;
    std::unique_ptr<MachineState> state;
};

TEST_P(HostileName, ToSv0WritesTheNamedOutputBesideTheInput)
{
    const std::string sgm = stem + "1.sgm";
    ASSERT_TRUE(writeVbaFile(*state, folder / sgm, folder / (stem + ".gba"), TraceSink()));

    const testing::CommandResult result = testing::runCli({"to-sv0", "--", sgm}, folder.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(files(), (std::set<std::string>{stem + ".gba", sgm, stem + ".sv0"}));
    auto back = testing::freshState();
    ASSERT_TRUE(back);
    EXPECT_TRUE(readVantrixFile(*back, folder / (stem + ".sv0")));

    // An explicit output name, whatever it starts with, is taken as a name.
    const testing::CommandResult named =
        testing::runCli({"to-sv0", "-o", stem + " out.sv0", "--", sgm}, folder.path());
    ASSERT_EQ(named.exitStatus, 0) << named.err;
    EXPECT_TRUE(fs::is_regular_file(folder / (stem + " out.sv0")));
}

TEST_P(HostileName, ToSgmWritesTheNamedOutputBesideTheCartridge)
{
    const std::string sv0 = stem + ".sv0";
    ASSERT_TRUE(writeVantrixFile(*state, folder / sv0, TraceSink()));

    const testing::CommandResult result =
        testing::runCli({"to-sgm", "--rom=" + stem + ".gba", "--", sv0}, folder.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(files(), (std::set<std::string>{stem + ".gba", sv0, stem + "1.sgm"}));
    auto back = testing::freshState();
    ASSERT_TRUE(back);
    SgmFileInfo info;
    ASSERT_TRUE(readVbaFile(*back, folder / (stem + "1.sgm"), TraceSink(), &info));
    EXPECT_EQ(info.title, "NAMED");
}

TEST_P(HostileName, MissingInputIsNamedInTheErrorAndNothingIsWritten)
{
    const testing::CommandResult result = testing::runCli({"to-sv0", "--", stem + "1.sgm"}, folder.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(stem + "1.sgm"), std::string::npos) << result.err;
    EXPECT_EQ(files(), std::set<std::string>{stem + ".gba"});
}

INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Without "--" a name that starts with a dash is an option: a usage error, and no file is
// read or written, rather than a guess.
TEST(HostileNameWithoutEndOfOptions, LeadingDashIsAUsageErrorAndWritesNothing)
{
    testing::TempDir folder;
    auto state = testing::variedState(24);
    ASSERT_TRUE(state);
    testing::writeCartridge(folder / "game.gba", "NAMED", 192);
    ASSERT_TRUE(writeVbaFile(*state, folder / "-game1.sgm", folder / "game.gba", TraceSink()));
    ASSERT_TRUE(writeVantrixFile(*state, folder / "-game.sv0", TraceSink()));
    const auto before = std::distance(fs::directory_iterator(folder.path()), {});

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"to-sv0", "-game1.sgm"},
          std::vector<std::string>{"to-sgm", "--rom", "game.gba", "-game.sv0"}}) {
        const testing::CommandResult result = testing::runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 2) << arguments[0] << ": " << result.out << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), before) << "a file was written";
}


#ifdef _WIN32
// Names that Windows does not allow, given as outputs and as inputs: refused with a line that
// names the file and says why, nothing written, and the input left alone.
TEST(HostileNameOnWindows, NamesWindowsDoesNotAllowAreRefusedWithAReason)
{
    testing::TempDir folder;
    auto state = testing::variedState(25);
    ASSERT_TRUE(state);
    testing::writeCartridge(folder / "game.gba", "NAMED", 192);
    ASSERT_TRUE(writeVbaFile(*state, folder / "game1.sgm", folder / "game.gba", TraceSink()));
    const auto before = std::distance(fs::directory_iterator(folder.path()), {});
    for (const char* name : {"a|b.sgm", "a<b>.sv0", "what?.sv0", "star*.sv0", "quote\".sv0"}) {
        const testing::CommandResult asOutput = testing::runCli({"to-sv0", "game1.sgm", "-o", name}, folder.path());
        EXPECT_EQ(asOutput.exitStatus, 1) << name;
        EXPECT_NE(asOutput.err.find(name), std::string::npos) << asOutput.err;
        EXPECT_NE(asOutput.err.find("Windows does not allow"), std::string::npos) << asOutput.err;

        const testing::CommandResult asInput = testing::runCli({"info", name}, folder.path());
        EXPECT_EQ(asInput.exitStatus, 1) << name;
        EXPECT_NE(asInput.err.find(name), std::string::npos) << asInput.err;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), before) << "something was written";
}

// Text goes out as Windows programs write it, each line ended by CR LF, and as one line
// per line: no CR is doubled, none is left without its LF.
TEST(HostileNameOnWindows, OutputLinesEndInCarriageReturnAndLineFeed)
{
    testing::TempDir folder;
    auto state = testing::variedState(26);
    ASSERT_TRUE(state);
    testing::writeCartridge(folder / "game.gba", "NAMED", 192);
    ASSERT_TRUE(writeVbaFile(*state, folder / "game1.sgm", folder / "game.gba", TraceSink()));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"info", "game1.sgm"}, std::vector<std::string>{"to-sv0", "game1.sgm"},
          std::vector<std::string>{"--help"}}) {
        const testing::CommandResult result = testing::runCli(arguments, folder.path());
        ASSERT_EQ(result.exitStatus, 0) << arguments[0] << ": " << result.err;
        const std::string& raw = result.rawOut;
        ASSERT_FALSE(raw.empty()) << arguments[0];
        EXPECT_TRUE(raw.ends_with("\r\n")) << arguments[0];
        EXPECT_EQ(std::count(raw.begin(), raw.end(), '\r'), std::count(raw.begin(), raw.end(), '\n')) << arguments[0];
        EXPECT_EQ(raw.find("\r\r"), std::string::npos) << arguments[0];
    }
}
#endif

}  // namespace
}  // namespace vantrixer
