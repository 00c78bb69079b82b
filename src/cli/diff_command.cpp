#include "convert/file_edge.h"
#include "cli/diff_command.h"

#include "cli/command_support.h"
#include "convert/state_diff.h"
#include "convert/state_facts.h"
#include "cli/terminal_text.h"
#include "convert/state_loader.h"

#include <array>

namespace vantrixer::cli {

const char* const diffHelp =
    "Usage: vantrixer-cli diff [OPTION]... A B\n"
    "Compare two save states, each a .sgm or a .sv0 (told by its content), field by\n"
    "field. A .sv0 is first translated into the VBA emulator's form, so both are seen\n"
    "the same way: the registers, every variable of the .sgm variable lists and the\n"
    "memory areas. Each field that differs is listed with both values; for a block of\n"
    "memory, the number of differing bytes and the offset and values of the first. When\n"
    "both are .sgm files their version and game title (all 16 bytes) are compared too.\n"
    "A or B named - is read from standard input.\n"
    "\n"
    "  -q, --quiet  list nothing, only set the exit status\n"
    "  -h, --help   show this help\n"
    "\n"
    "Exit status: 0 when the states are equal, 1 when they differ, 2 for a usage error\n"
    "or a file that cannot be read.\n";

namespace {

constexpr OptionSpec diffOptions[] = {
    {"quiet", 'q', false},
    {"help", 'h', false},
};

std::string headerLine(const char* name, const std::string& first, const std::string& second)
{
    char label[32];
    std::snprintf(label, sizeof label, "%-18s ", name);
    return label + first + "  " + second;
}

std::vector<std::string> headerDifferences(const LoadedState& a, const LoadedState& b)
{
    std::vector<std::string> lines;
    if (!a.isSgm() || !b.isSgm()) {
        return lines;
    }
    if (a.sgm.version != b.sgm.version) {
        lines.push_back(headerLine("version", std::to_string(a.sgm.version), std::to_string(b.sgm.version)));
    }
    // The emulator compares all 16 bytes, also those after the title's first zero.
    if (a.sgm.titleBytes != b.sgm.titleBytes) {
        lines.push_back(headerLine("romName", terminalSafe(titleDescription(a.sgm.titleBytes, true)),
                                   terminalSafe(titleDescription(b.sgm.titleBytes, true))));
    }
    return lines;
}

}  // namespace

int runDiff(std::span<const std::string> arguments, const Console& console)
{
    std::string error;
    const auto parsed = parseArguments(arguments, diffOptions, error);
    if (!parsed) {
        usageError(console, "diff", error);
        return exitTrouble;
    }
    if (parsed->has("help")) {
        std::fputs(diffHelp, console.out);
        return exitSuccess;
    }
    if (parsed->operands.size() != 2) {
        usageError(console, "diff", "give two save states to compare");
        return exitTrouble;
    }
    std::array<LoadedState, 2> states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string& file = parsed->operands[i];
        if (Outcome read = loadState(pathFromUtf8(file), states[i]); !read) {
            reportError(console, file + ": " + read.reason());
            return exitTrouble;
        }
    }
    std::vector<std::string> lines = headerDifferences(states[0], states[1]);
    for (const FieldDifference& difference : differences(*states[0].state, *states[1].state)) {
        lines.push_back(describe(difference));
    }
    if (lines.empty()) {
        return exitSuccess;
    }
    if (!parsed->has("quiet")) {
        for (const std::string& line : lines) {
            std::fprintf(console.out, "%s\n", line.c_str());
        }
        std::fprintf(console.out, "%zu field%s differ%s\n", lines.size(), lines.size() == 1 ? "" : "s",
                     lines.size() == 1 ? "s" : "");
    }
    return exitDifferent;
}

}  // namespace vantrixer::cli
