// Where the outputs go on Windows, through the real binary: the device NUL, an output that
// is one of the inputs however it is spelled (Windows names are case-blind, hard links share
// a file index), and "-" for standard input and output, whose bytes must pass unchanged.
#include "output_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace vantrixer::testing {
namespace {

// Reads each regular file below the folder into a map keyed by its path relative to that folder.
// Two snapshots are equal only if no file was added, removed, renamed or changed in content; a new
// empty folder does not show.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // The generic form has forward slashes on Windows too. In C++20 a u8string holds
            // char8_t, so its bytes are copied one by one to make a plain std::string key.
            const std::u8string name = entry.path().lexically_relative(folder).generic_u8string();
            files[std::string(name.begin(), name.end())] = readBytes(entry.path());
        }
    }
    return files;
}

TEST_F(OutputTest, NulIsWrittenThroughWithoutForceAndNothingIsCreated)
{
    const auto before = snapshot(folder.path());
    // No command carries -f, so a check for an existing output must not stop on the device. Both
    // spellings, NUL and nul, are tried; a real file of either name would be an extra key in the
    // second snapshot.
    for (const Arguments& arguments : {Arguments{"to-sv0", "game1.sgm", "-o", "NUL"},
                                       Arguments{"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "nul"},
                                       Arguments{"extract-save", "game1.sgm", "--type", "sram", "-o", "NUL"}}) {
        const auto result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 0) << arguments[0] << ": " << result.err;
    }
    EXPECT_EQ(snapshot(folder.path()), before);
}

TEST_F(OutputTest, AnOutputThatIsOneOfItsInputsIsRefusedHoweverItIsSpelled)
{
    std::filesystem::create_directory(folder / "sub");
    // A hard link is a second name for the same data: its path has nothing in common with
    // game1.sgm, yet writing through it would change the state.
    std::filesystem::create_hard_link(folder / "game1.sgm", folder / "hard.sgm");
    std::filesystem::copy_file(folder / "game.sv0", folder / "base.sv0");
    struct Case {
        Arguments arguments;
        const char* message;
    };
    // The output comes last in each row, since the failure text prints arguments.back() as the -o
    // value.
    const std::vector<Case> cases{
        {{"to-sv0", "game1.sgm", "-o", ".\\sub\\..\\game1.sgm"}, "is the save state itself"},
        {{"to-sv0", "game1.sgm", "-o", "GAME1.SGM"}, "is the save state itself"},
        {{"to-sv0", "game1.sgm", "-o", "hard.sgm"}, "is the save state itself"},
        {{"to-sv0", "game1.sgm", "--base", "base.sv0", "-o", "Base.sv0"}, "is the --base file itself"},
        {{"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "sub/../Game.gba"}, "is the cartridge image itself"},
        {{"extract-save", "game1.sgm", "--type", "sram", "-o", "./Game1.sgm"}, "is the save state itself"},
    };
    const auto before = snapshot(folder.path());
    for (const Case& c : cases) {
        Arguments arguments = c.arguments;
        // With -f the ordinary refusal of an existing file is out of the way, so the runs must
        // fail because output and input are one file.
        arguments.push_back("-f");
        const auto result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 1) << arguments[0] << " -o " << c.arguments.back() << ": " << result.err;
        EXPECT_TRUE(contains(result.err, c.message)) << result.err;
    }
    EXPECT_EQ(snapshot(folder.path()), before);
}

TEST_F(OutputTest, DashReadsStandardInputAndWritesStandardOutputByteForByte)
{
    const auto game1 = readBytes(folder / "game1.sgm");
    const auto game = readBytes(folder / "game.sv0");

    const auto fromStdin = runPiped({"to-sv0", "-", "-o", "in.sv0"}, folder.path(), game1);
    EXPECT_EQ(fromStdin.exitStatus, 0) << fromStdin.err;
    EXPECT_EQ(withoutMemoryMap(readBytes(folder / "in.sv0")), sv0);

    // A null input means nothing is piped in. A null output means there are no prepared bytes, and
    // the result is compared with a file written by the same command.
    struct Case {
        Arguments arguments;
        const std::vector<std::uint8_t>* input;
        const std::vector<std::uint8_t>* output;
        bool sv0;
    };
    const std::vector<Case> streamed{
        {{"to-sv0", "game1.sgm", "-o", "-"}, nullptr, &sv0, true},
        {{"to-sv0", "-", "-o", "-"}, &game1, &sv0, true},
        {{"to-sgm", "-", "--rom", "game.gba", "-o", "-"}, &game, &sgm, false},
        {{"convert", "-", "-o", "-"}, &game1, &sv0, true},
        {{"extract-save", "-", "--type", "flash", "-o", "-"}, &game1, nullptr, false},
    };
    for (const Case& c : streamed) {
        const auto run = runPiped(c.arguments, folder.path(), c.input ? *c.input : std::vector<std::uint8_t>{});
        EXPECT_EQ(run.exitStatus, 0) << c.arguments[0] << ": " << run.err;
        if (c.output) {
            // The flag tells which format came out: save files pass through withoutMemoryMap
            // before the comparison, while sgm bytes are compared as they are.
            EXPECT_EQ(c.sv0 ? withoutMemoryMap(bytesOf(run.out)) : bytesOf(run.out), *c.output) << c.arguments[0];
        } else {
            // A flash save is mostly erased bytes and holds line feeds: none may gain a CR.
            const auto file = runCli({"extract-save", "game1.sgm", "--type", "flash", "-o", "flash.sav"}, folder.path());
            EXPECT_EQ(file.exitStatus, 0) << file.err;
            EXPECT_EQ(bytesOf(run.out), readBytes(folder / "flash.sav"));
        }
    }
}

}  // namespace
}  // namespace vantrixer::testing
