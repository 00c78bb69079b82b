#include "cli/diff_command.h"
#include "files/path_text.h"

#include "cli/command_support.h"
#include "convert/state_diff.h"
#include "convert/state_facts.h"
#include "cli/terminal_text.h"
#include "convert/state_loader.h"

#include <array>

namespace vantrixer::cli {

namespace {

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
    // A usage mistake is trouble too: exitUsage and exitTrouble are both 2.
    const ParsedCommand command = parseCommand(arguments, "diff", console, OperandRule::counted);
    if (!command.arguments) {
        return command.exitStatus;
    }
    const auto& parsed = command.arguments;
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
