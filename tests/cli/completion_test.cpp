// The shell completions that `cmake --install` delivers, asked by the real shells what they
// offer at a command line, in a folder of a few files: bash through its completion
// variables, fish with `complete -C`, zsh typed at on a pseudo-terminal.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vantrixer::testing {
namespace {

// The folder is compiled in through a macro, so the tests read the completion files from there and
// not from the shells' own search paths.
const std::filesystem::path completions = VANTRIXER_COMPLETIONS_DIR;

// Each test gets a fresh folder with one subfolder and two files starting with "game". The
// expected file and folder names in the cases below depend on exactly these entries.
class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(folder / "saves");
        std::ofstream(folder / "game1.sgm") << "x";
        std::ofstream(folder / "game.gba") << "x";
    }
    TempDir folder;
};

struct Case {
    std::vector<std::string> words;  // the command line, the last word being completed
    std::string offered;             // what the shell offers, one per line, sorted
};

// One table serves all three shells. The texts are in byte order, as sortedLines leaves them:
// "--help" comes before "-V", and "-V" before "-h", because '-' is 45, 'V' 86 and 'h' 104. An
// empty last word asks for everything that fits at that place, so "--out-dir" is expected to offer
// the folder but neither file.
const Case cases[] = {
    {{"to"}, "to-mgba\nto-sgm\nto-sv0\n"},
    {{"--v"}, "--version\n"},
    {{"help", "ex"}, "extract-save\n"},
    {{"to-sv0", "--o"}, "--out-dir\n--output\n"},
    {{"to-sgm", "--r"}, "--rom\n--rom-dir\n"},
    {{"extract-save", "--type", ""}, "eeprom\nflash\nsram\n"},
    {{"to-sv0", "--out-dir", ""}, "saves\n"},
    {{"to-sgm", "x.sv0", "--rom", "g"}, "game.gba\ngame1.sgm\n"},
    {{"info", "--j"}, "--json\n"},
    {{"diff", "-"}, "--help\n--quiet\n--significant\n--version\n-V\n-h\n-q\n"},
};

// Makes the comparison independent of the order in which a shell lists its offers. Text after the
// last newline is dropped: "b\na\n" gives "a\nb\n", but "b\na" gives just "b\n".
std::string sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type at = 0;
    for (auto end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at)) {
        lines.push_back(text.substr(at, end - at));
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const std::string& line : lines) {
        sorted += line + "\n";
    }
    return sorted;
}

// Nothing inside the word is escaped, so it must not contain a single quote itself. An empty word
// becomes '' and stays a word of its own.
std::string shellQuoted(const std::string& word)
{
    return "'" + word + "'";
}

TEST_F(Completion, BashOffersCommandsOptionsValuesAndFiles)
{
    for (const Case& c : cases) {
        std::string words = "vantrixer-cli";
        for (const std::string& word : c.words) {
            words += " " + shellQuoted(word);
        }
        // The script fills the variables bash would set at a Tab press and calls the completion
        // function itself. COMP_CWORD counts from 0 with the program at 0, so for "help", "ex" it
        // is 2, the number of words after the program.
        const auto run = runProgram("/bin/bash",
                                    {"-c", "source " + shellQuoted((completions / "vantrixer-cli.bash").string()) +
                                               "; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                                               std::to_string(c.words.size()) +
                                               "; _vantrixer_cli; printf '%s\\n' \"${COMPREPLY[@]}\""},
                                    folder.path());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        // With an empty COMPREPLY, printf still runs its format once and prints a lone newline,
        // which has to count as no offer.
        EXPECT_EQ(sortedLines(run.out == "\n" ? "" : run.out), c.offered) << words;
    }
}

// Counting from 0, the split words put "s" at index 4, after the program, "to-sv0", "--out-dir"
// and "=". The function has to look past the "=" to find the option whose value is being typed.
TEST_F(Completion, BashTakesAValueAfterEquals)
{
    // bash splits "--out-dir=s" into "--out-dir", "=", "s".
    const auto run = runProgram("/bin/bash",
                                {"-c", "source " + shellQuoted((completions / "vantrixer-cli.bash").string()) +
                                           "; COMP_WORDS=(vantrixer-cli to-sv0 --out-dir = s); COMP_CWORD=4"
                                           "; _vantrixer_cli; printf '%s\\n' \"${COMPREPLY[@]}\""},
                                folder.path());
    EXPECT_EQ(run.out, "saves\n") << run.err;
}

TEST_F(Completion, FishOffersCommandsOptionsValuesAndFiles)
{
    for (const Case& c : cases) {
        std::string line = "vantrixer-cli";
        for (const std::string& word : c.words) {
            // The words are joined unquoted, so an empty last word leaves a trailing space, which
            // tells the shell that a new word begins.
            line += " " + word;
        }
        // fish prints an offer and its description separated by a tab, and cut keeps the part
        // before it. Without --no-config the user's own settings could add or change offers.
        const auto run = runProgram("/usr/bin/fish",
                                    {"--no-config", "-c",
                                     "source " + shellQuoted((completions / "vantrixer-cli.fish").string()) + "; complete -C " +
                                         shellQuoted(line) + " | cut -f1"},
                                    folder.path());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        std::string offered = sortedLines(run.out);
        // fish shows folders with their slash
        if (c.offered == "saves\n") {
            EXPECT_EQ(offered, "saves/\n") << line;
        } else {
            EXPECT_EQ(offered, c.offered) << line;
        }
    }
}

TEST_F(Completion, ZshOffersCommandsOptionsValuesAndFiles)
{
    for (const Case& c : cases) {
        std::string line = "vantrixer-cli";
        for (const std::string& word : c.words) {
            line += " " + word;
        }
        // The -f keeps zsh from reading the user's startup files. The helper script gets the
        // completions folder and the typed line as its two arguments.
        const auto run =
            runProgram("/usr/bin/zsh", {"-f", VANTRIXER_COMPLETE_WITH_ZSH, completions.string(), line}, folder.path());
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(sortedLines(run.out), c.offered) << line;
    }
}

}  // namespace
}  // namespace vantrixer::testing
