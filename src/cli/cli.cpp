/*
 * Sends a command line to its command by the first word and returns the exit status. Help and
 * version flags are answered here, then `help`, then the names in the command table; anything left
 * is a usage error, with a suggestion where one can be made. Answers go to the console's `out`,
 * errors to its `err`.
 */
#include "cli/cli.h"

#include "cli/command_table.h"
#include "cli/help_text.h"
#include "cli/suggestions.h"
#include "cli/terminal_text.h"

#include <string_view>
#include <vector>

namespace vantrixer::cli {
namespace {

bool isHelp(std::string_view word)
{
    return word == "-h" || word == "--help";
}

bool isVersion(std::string_view word)
{
    return word == "-V" || word == "--version";
}

// "unknown command 'tosv0'; did you mean 'to-sv0'?"
int unknownCommand(const Console& console, std::string_view word)
{
    // `help` is handled before the table is searched and has no row there, so it is added by hand
    // to be suggested too.
    std::vector<std::string_view> names{"help"};
    for (const Command& command : commands()) {
        names.push_back(command.name);
    }
    return usageError(console, "", "unknown command '" + std::string(word) + "'" + didYouMean(word, names));
}

// `help` alone is the general help, `help COMMAND` that command's.
int runHelp(std::span<const std::string> rest, const Console& console)
{
    // `help help` would find no row, so it gets the general help as well.
    if (rest.empty() || rest.front() == "help") {
        std::fputs(generalHelp().c_str(), console.out);
        return exitSuccess;
    }
    if (rest.size() > 1) {
        return usageError(console, "", "help takes one command");
    }
    const Command* command = findCommand(rest.front());
    if (command == nullptr) {
        return unknownCommand(console, rest.front());
    }
    std::fputs(commandHelp(*command).c_str(), console.out);
    return exitSuccess;
}

}  // namespace

void reportError(const Console& console, const std::string& text)
{
    std::fprintf(console.err, "%s: %s\n", programName, terminalSafe(text).c_str());
}

int usageError(const Console& console, const std::string& command, const std::string& text)
{
    reportError(console, text);
    // An empty command leaves out its blank too: "vantrixer-cli --help" against "vantrixer-cli
    // to-sv0 --help".
    std::fprintf(console.err, "Try '%s%s%s --help' for more information.\n", programName,
                 command.empty() ? "" : " ", command.c_str());
    return exitUsage;
}

int run(std::span<const std::string> arguments, const Console& console)
{
    if (arguments.empty()) {
        return usageError(console, "", "no command given");
    }
    const std::string_view word = arguments.front();
    const auto rest = arguments.subspan(1);
    // Only the first word counts here; a flag after a command name is left to that command.
    if (isHelp(word)) {
        std::fputs(generalHelp().c_str(), console.out);
        return exitSuccess;
    }
    if (isVersion(word)) {
        std::fputs(versionText().c_str(), console.out);
        return exitSuccess;
    }
    if (word == "help") {
        return runHelp(rest, console);
    }
    if (const Command* command = findCommand(word)) {
        return command->run(rest, console);
    }
    if (word.starts_with("--")) {
        const std::string_view options[] = {"help", "version"};
        // The candidates carry no dashes, so `--versoin` is compared as "versoin".
        return usageError(console, "", "unknown option '" + std::string(word) + "'" +
                                           didYouMean(word.substr(2), options, "--"));
    }
    // A lone `-` has size 1 and falls through to the unknown command error.
    if (word.starts_with('-') && word.size() > 1) {
        return usageError(console, "", "unknown option '" + std::string(word) + "'");
    }
    return unknownCommand(console, word);
}

}  // namespace vantrixer::cli
