/*
 * Builds the help and version texts as strings and leaves the printing to the caller. The general
 * help takes its command list from the command table, so a command added there appears without a
 * change here. A command's own help joins its about text, its options and its notes.
 */
#include "cli/help_text.h"

#include "vantrixer_version.h"

namespace vantrixer::cli {
namespace {

// Where the general help's command summaries start.
constexpr std::size_t summaryColumn = 40;

// A line that already reaches the column gets one space, so that the text after it never sticks to
// it: for column 40, a line of 30 characters gains 10 spaces and one of 45 gains 1.
void padTo(std::string& line, std::size_t column)
{
    line.append(line.size() < column ? column - line.size() : 1, ' ');
}

// "  -o, --output FILE   write ..." with the text's further lines indented to `column`.
std::string optionLines(const OptionSpec& option, std::size_t column)
{
    // Without a short name, six spaces take the place of "  -o, ", which keeps the long names in
    // one column.
    std::string line = option.shortName != 0 ? std::string("  -") + option.shortName + ", " : std::string(6, ' ');
    line += "--" + std::string(option.longName);
    if (!option.valueName.empty()) {
        line += " " + std::string(option.valueName);
    }
    padTo(line, column);
    std::string_view text = option.description;
    // The loop ends through the return at the last piece, where find gives npos and substr takes
    // all that is left. An empty description still passes once and ends the line.
    for (bool first = true;; first = false) {
        const std::size_t end = text.find('\n');
        if (!first) {
            line += std::string(column, ' ');
        }
        line += std::string(text.substr(0, end)) + "\n";
        if (end == std::string_view::npos) {
            return line;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::string generalHelp()
{
    std::string text =
        "Usage: vantrixer-cli COMMAND [OPTION]... FILE...\n"
        "Convert Game Boy Advance save states between the VBA emulator (.sgm) and the\n"
        "Vantrix handheld emulator (.sv0), and look inside them.\n"
        "\n"
        "Commands:\n";
    for (const Command& command : commands()) {
        std::string line = "  " + std::string(command.name) + " " + std::string(command.synopsis);
        padTo(line, summaryColumn);
        text += line + std::string(command.summary) + "\n";
    }
    text +=
        "\n"
        "Options:\n"
        "  -h, --help     show this help (or 'vantrixer-cli help COMMAND')\n"
        "  -V, --version  show the version\n"
        "\n"
        "Exit status: 0 on success, 1 when a conversion failed, 2 for a usage error\n"
        "(diff: 0 equal, 1 different, 2 trouble).\n"
#ifdef _WIN32
        // No man pages on Windows: the download's own guide sits beside the program.
        "See also README.txt, next to vantrixer-cli.exe.\n";
#else
        "See also vantrixer-cli(1).\n";
#endif
    return text;
}

std::string commandHelp(const Command& command)
{
    std::string text = std::string(command.about) + "\n";
    for (const OptionSpec& option : command.options) {
        text += optionLines(option, command.optionColumn);
    }
    return text + "\n" + std::string(command.notes);
}

std::string versionText()
{
    // VANTRIXER_VERSION has to be a string literal, as it is joined to the literals on both sides
    // of it at compile time.
    return std::string(programName) + " " VANTRIXER_VERSION "\n";
}

}  // namespace vantrixer::cli
