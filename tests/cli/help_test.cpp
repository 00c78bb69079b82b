// Every subcommand documents itself, and the man page documents what the help offers; the
// version, mistyped names and file names the shell did not expand, through the real binary.
#include "cli_fixtures.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace vantrixer::testing {
namespace {

// Runs the command-line program in a temporary folder and compares its exit status and output with
// texts spelled out here or with the man page. This list drives the two tests that go through the
// subcommands, so a new subcommand is covered by them only once it is added here. For the man
// page, longOptions() takes the option names out of a help text and inRoff() turns them into the
// spelling to search for in what manPage() loaded. Two further tests pair arguments with the exact
// message expected.
const std::vector<std::string> commands{"to-sv0", "to-sgm", "to-mgba", "convert", "info", "diff", "extract-save", "preview"};

// A page that cannot be opened gives an empty string rather than an error, so a caller that relies
// on the text has to check for that.
std::string manPage()
{
    std::ifstream in(VANTRIXER_MAN_PAGE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of "--name" options in a help text.
std::set<std::string> longOptions(const std::string& help)
{
    std::set<std::string> names;
    // In "--out-dir=DIR" the name runs from after the two hyphens up to the "=", which gives
    // "out-dir"; the single hyphen inside it is not taken for another option. If a name ends the
    // text, end is npos and substr stops at the end of the text.
    for (auto at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        const auto end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        const std::string name = help.substr(at + 2, end - at - 2);
        // A bare "--" gives an empty name, and a row of three or more hyphens gives one that
        // starts with a hyphen. Neither is an option.
        if (!name.empty() && name.front() != '-') {
            names.insert(name);
        }
    }
    return names;
}

// How roff spells an option: every hyphen as "\-".
std::string inRoff(const std::string& option)
{
    // "out-dir" becomes "\-\-out\-dir": the two leading hyphens are put in here, as the names from
    // longOptions() come without them.
    std::string roff = "\\-\\-";
    for (const char c : option) {
        roff += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return roff;
}

TEST(Help, EverySubcommandHasItsOwnHelpAndTheManPageKnowsItsOptions)
{
    TempDir folder;
    const std::string man = manPage();
    // With an empty page every search below would fail, so stop here and show the path instead.
    ASSERT_FALSE(man.empty()) << VANTRIXER_MAN_PAGE;
    const auto general = runCli({"--help"}, folder.path());
    ASSERT_EQ(general.exitStatus, 0);

    for (const std::string& command : commands) {
        const auto help = runCli({command, "--help"}, folder.path());
        EXPECT_EQ(help.exitStatus, 0) << command;
        // The space after the command keeps a longer name that starts the same from matching. The
        // search in the general help ends in a space for the same reason.
        EXPECT_TRUE(help.out.starts_with("Usage: vantrixer-cli " + command + " ")) << help.out;
        EXPECT_EQ(runCli({command, "-h"}, folder.path()).out, help.out) << command;
        EXPECT_NE(general.out.find("  " + command + " "), std::string::npos) << command;
        // Here the command keeps its plain hyphens, unlike the options, which are searched for in
        // their roff spelling.
        EXPECT_NE(man.find(".B vantrixer-cli " + command), std::string::npos) << command;

        const auto options = longOptions(help.out);
        // This also proves that longOptions() found something; with an empty set the loop below
        // would check nothing.
        EXPECT_TRUE(options.count("help")) << command;
        for (const std::string& option : options) {
            EXPECT_NE(man.find(inRoff(option)), std::string::npos)
                << command << " --" << option << " is not in the man page";
        }
    }
}

TEST(Help, HelpCommandAndVersionAnswerForTheProgramAndEveryCommand)
{
    TempDir folder;
    const std::string version = std::string("vantrixer-cli ") + VANTRIXER_VERSION + "\n";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-V"}, {"--version"}, {"-V", "to-sv0"}}) {
        // The last case puts a command after -V; the loop further down tries the opposite order.
        const auto run = runCli(arguments, folder.path());
        EXPECT_EQ(run.exitStatus, 0) << arguments.front();
        EXPECT_EQ(run.out, version) << arguments.front();
    }
    EXPECT_EQ(runCli({"help"}, folder.path()).out, runCli({"--help"}, folder.path()).out);
    for (const std::string& command : commands) {
        // -V wins over the missing inputs and options a command would otherwise ask for.
        for (const char* option : {"-V", "--version"}) {
            const auto run = runCli({command, option}, folder.path());
            EXPECT_EQ(run.exitStatus, 0) << command << " " << option;
            EXPECT_EQ(run.out, version) << command << " " << option;
        }
        const auto help = runCli({"help", command}, folder.path());
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_EQ(help.out, runCli({command, "--help"}, folder.path()).out) << command;
        EXPECT_NE(help.out.find("  -V, --version "), std::string::npos) << command;
    }
    // The man page shows the same version.
    EXPECT_NE(manPage().find("\"Vantrixer " VANTRIXER_VERSION "\""), std::string::npos);
}

TEST(Help, AMistypedCommandOrOptionNamesTheNearestOnes)
{
    TempDir folder;
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // the first line on standard error
    };
    // "to-sv" is one letter from "to-sv0" and two from "to-sgm", so only the nearer is named;
    // "to-s" is two from both, so both are. "zzz" is near nothing and gets no suggestion. Names
    // that are merely cut short count as near too, as "extract" does. "--rom" gets no suggestion
    // after to-sv0, although to-sgm takes that option.
    const Case cases[] = {
        {{"tosv0", "game1.sgm"}, "unknown command 'tosv0'; did you mean 'to-sv0'?"},
        {{"TO-SGM"}, "unknown command 'TO-SGM'; did you mean 'to-sgm'?"},
        {{"to-sv"}, "unknown command 'to-sv'; did you mean 'to-sv0'?"},
        {{"to-s"}, "unknown command 'to-s'; did you mean 'to-sv0' or 'to-sgm'?"},
        {{"extract"}, "unknown command 'extract'; did you mean 'extract-save'?"},
        {{"zzz"}, "unknown command 'zzz'"},
        {{"help", "prevew"}, "unknown command 'prevew'; did you mean 'preview'?"},
        {{"--verison"}, "unknown option '--verison'; did you mean '--version'?"},
        {{"to-sv0", "--froce", "a.sgm"}, "unknown option '--froce'; did you mean '--force'?"},
        {{"to-sgm", "--rom-dri", "x", "a.sv0"}, "unknown option '--rom-dri'; did you mean '--rom-dir'?"},
        {{"extract-save", "--tipe", "sram", "a.sgm"}, "unknown option '--tipe'; did you mean '--type'?"},
        {{"diff", "--quite", "a", "b"}, "unknown option '--quite'; did you mean '--quiet'?"},
        {{"info", "--jason", "a.sgm"}, "unknown option '--jason'; did you mean '--json'?"},
        {{"to-sv0", "--out", "x", "a.sgm"}, "unknown option '--out'; did you mean '--output' or '--out-dir'?"},
        {{"to-sv0", "--rom", "g.gba", "a.sgm"}, "unknown option '--rom'"},
    };
    for (const Case& c : cases) {
        const auto run = runCli(c.arguments, folder.path());
        EXPECT_EQ(run.exitStatus, 2) << c.error;
        // Only the first line is compared, so further lines may follow it. Without a newline, find
        // gives npos and the whole text is taken.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "vantrixer-cli: " + c.error);
        EXPECT_EQ(run.out, "");
    }
}

TEST(Help, AFileNameStartingWithAnUnexpandedTildeIsRefused)
{
    TempDir folder;
    writeSgm(*freshState(), folder / "game1.sgm");
    writeCartridge(folder / "game.gba", "FIXTURE GAME");
#ifdef _WIN32
    const std::string advice = "the shell did not expand ~; write %USERPROFILE%\\...";
#else
    const std::string advice = "the shell did not expand ~; write $HOME/...";
#endif
    struct Case {
        std::vector<std::string> arguments;
        std::string name;  // the name refused
    };
    // The name is tried as an input and as an option's value, attached with "=", attached to -o
    // and as a separate argument. game.sv0 does not exist, yet only the tilde is complained about,
    // so that check has to come before inputs are opened.
    const Case cases[] = {
        {{"to-sv0", "--out-dir=~/x", "game1.sgm"}, "~/x"},
        {{"to-sv0", "-o", "~/x.sv0", "game1.sgm"}, "~/x.sv0"},
        {{"to-sv0", "-o~/x.sv0", "game1.sgm"}, "~/x.sv0"},
        {{"to-sv0", "--base=~/old.sv0", "game1.sgm"}, "~/old.sv0"},
        {{"to-sv0", "~/a.sgm"}, "~/a.sgm"},
        {{"to-sgm", "game.sv0", "--rom=~/game.gba"}, "~/game.gba"},
        {{"convert", "--rom-dir=~/roms", "game1.sgm"}, "~/roms"},
        {{"info", "game1.sgm", "~nobody/a.sgm"}, "~nobody/a.sgm"},
        {{"diff", "game1.sgm", "~/b.sgm"}, "~/b.sgm"},
        {{"extract-save", "game1.sgm", "--output=~/game.sav"}, "~/game.sav"},
        {{"preview", "--out-dir=~", "game1.sgm"}, "~"},
    };
    for (const Case& c : cases) {
        const auto run = runCli(c.arguments, folder.path());
        EXPECT_EQ(run.exitStatus, 2) << c.name;
        EXPECT_EQ(run.err, "vantrixer-cli: " + c.name + ": " + advice + "\n");
        // Just the two fixtures may be left: a refusal must not create an output or a folder named
        // "~".
        EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"game.gba", "game1.sgm"})) << c.name;
    }
    // A "~" that is there is meant: a folder of that name is written into.
    std::filesystem::create_directory(folder / "~");
    // These are the arguments the first case above had refused; only the folder "~" is new, so it
    // must not be created before that loop. The program has to make the subfolder "x" itself.
    const auto literal = runCli({"to-sv0", "-q", "--out-dir=~/x", "game1.sgm"}, folder.path());
    EXPECT_EQ(literal.exitStatus, 0) << literal.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "~" / "x" / "game.sv0"));
}

TEST(Help, MessagesSeparateFoldersAsTheSystemDoes)
{
    TempDir folder;
    writeSgm(*freshState(), folder / "game1.sgm");
#ifdef _WIN32
    const std::string written = "game1.sgm -> out dir\\sub\\game.sv0\n";
#else
    const std::string written = "game1.sgm -> out dir/sub/game.sv0\n";
#endif
    // The folder is given with a forward slash on every system; the message has to show the
    // system's own separator, and the space in the name stays unquoted.
    const auto run = runCli({"to-sv0", "--out-dir", "out dir/sub", "game1.sgm"}, folder.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, written);
}

}  // namespace
}  // namespace vantrixer::testing
