// Every subcommand documents itself, and the man page documents what the help offers.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace vantrixer::testing {
namespace {

const std::vector<std::string> commands{"to-sv0", "to-sgm", "convert", "info", "diff", "extract-save", "preview"};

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
    for (auto at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        const auto end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        const std::string name = help.substr(at + 2, end - at - 2);
        if (!name.empty() && name.front() != '-') {
            names.insert(name);
        }
    }
    return names;
}

// How roff spells an option: every hyphen as "\-".
std::string inRoff(const std::string& option)
{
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
    ASSERT_FALSE(man.empty()) << VANTRIXER_MAN_PAGE;
    const auto general = runCli({"--help"}, folder.path());
    ASSERT_EQ(general.exitStatus, 0);

    for (const std::string& command : commands) {
        const auto help = runCli({command, "--help"}, folder.path());
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_TRUE(help.out.starts_with("Usage: vantrixer-cli " + command + " ")) << help.out;
        EXPECT_EQ(runCli({command, "-h"}, folder.path()).out, help.out) << command;
        EXPECT_NE(general.out.find("  " + command + " "), std::string::npos) << command;
        EXPECT_NE(man.find(".B vantrixer-cli " + command), std::string::npos) << command;

        const auto options = longOptions(help.out);
        EXPECT_TRUE(options.count("help")) << command;
        for (const std::string& option : options) {
            EXPECT_NE(man.find(inRoff(option)), std::string::npos)
                << command << " --" << option << " is not in the man page";
        }
    }
}

}  // namespace
}  // namespace vantrixer::testing
