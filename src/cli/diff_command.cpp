/*
 * Compares two save states field by field and answers with text and an exit status. Both files are
 * loaded first; then the header differences, which are looked for just between two .sgm files, go
 * into one list ahead of those of the emulated state. Each entry carries a flag that decides
 * whether --significant drops it. The exit status follows from the lines left after that filter,
 * so --quiet silences the result without changing the status.
 */
#include "convert/file_edge.h"
#include "cli/diff_command.h"

#include "cli/command_support.h"
#include "convert/state_diff.h"
#include "convert/state_facts.h"
#include "cli/terminal_text.h"
#include "convert/state_loader.h"

#include <array>

namespace vantrixer::cli {


namespace {

// An entry with inSv0 false is counted apart from the others, and --significant leaves it out of
// the lines and so out of the exit status.
struct ShownDifference {
    std::string line;
    bool inSv0 = true;
};

std::string headerLine(const char* name, const std::string& first, const std::string& second)
{
    char label[32];
    // The name is padded to 18 columns and a space, so that the values line up. A name too long
    // for the buffer is cut at 31 characters, not written past its end.
    std::snprintf(label, sizeof label, "%-18s ", name);
    return label + first + "  " + second;
}

std::vector<ShownDifference> headerDifferences(const LoadedState& a, const LoadedState& b)
{
    std::vector<ShownDifference> lines;
    if (!a.isSgm() || !b.isSgm()) {
        return lines;
    }
    // Every .sgm written from a .sv0 has version 8.
    if (a.sgm.version != b.sgm.version) {
        lines.push_back({headerLine("version", std::to_string(a.sgm.version), std::to_string(b.sgm.version)) +
                             sv0Mark,
                         false});
    }
    // The emulator compares all 16 bytes, also those after the title's first zero. Not
    // marked: the cartridge image gives a round trip its title, and another title means the
    // wrong cartridge.
    if (a.sgm.titleBytes != b.sgm.titleBytes) {
        lines.push_back({headerLine("romName", terminalSafe(titleDescription(a.sgm.titleBytes, true)),
                                    terminalSafe(titleDescription(b.sgm.titleBytes, true))),
                         true});
    }
    return lines;
}

std::string fileLine(const char* label, const std::string& file, const LoadedState& loaded)
{
    return std::string(label) + terminalSafe(file == "-" ? "- (standard input)" : file) +
           (loaded.isSgm() ? ", a VBA save state (.sgm)" : ", a Vantrix save state (.sv0)");
}

std::string countText(std::size_t count)
{
    return groupedNumber(count) + (count == 1 ? " field" : " fields");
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
        // The first file that cannot be read ends the command: with two bad files just the first
        // is named, and no comparison is printed.
        if (Outcome read = loadState(pathFromUtf8(file), states[i]); !read) {
            reportError(console, file + ": " + read.reason());
            return exitTrouble;
        }
    }
    std::vector<ShownDifference> found = headerDifferences(states[0], states[1]);
    for (const FieldDifference& difference : differences(*states[0].state, *states[1].state)) {
        found.push_back({describe(difference), difference.inSv0});
    }
    const bool significantOnly = parsed->has("significant");
    std::vector<std::string> lines;
    std::size_t notInSv0 = 0;
    for (const ShownDifference& difference : found) {
        if (!difference.inSv0) {
            // Counted before the filter, because the summary tells the number both when these
            // fields are shown and when they are left out.
            ++notInSv0;
            if (significantOnly) {
                continue;
            }
        }
        lines.push_back(difference.line);
    }
    if (!parsed->has("quiet")) {
        std::fprintf(console.out, "%s\n%s\n", fileLine("A: ", parsed->operands[0], states[0]).c_str(),
                     fileLine("B: ", parsed->operands[1], states[1]).c_str());
        for (const std::string& line : lines) {
            std::fprintf(console.out, "%s\n", line.c_str());
        }
        std::string summary;
        // No lines can mean equal states or that the filter took them all. With three fields not
        // in a .sv0 and nothing else, --significant gives "no differences (--significant left out
        // 3 fields not in a .sv0)" and status 0.
        if (lines.empty()) {
            summary = "no differences";
            if (notInSv0 != 0) {
                summary += " (--significant left out " + countText(notInSv0) + " not in a .sv0)";
            }
        } else {
            // Five lines, two of them not in a .sv0, give "5 fields differ, 2 of them not in a
            // .sv0 (--significant leaves them out)".
            summary = countText(lines.size()) + (lines.size() == 1 ? " differs" : " differ");
            if (significantOnly && notInSv0 != 0) {
                summary += " (--significant left out " + countText(notInSv0) + " not in a .sv0)";
            } else if (notInSv0 != 0) {
                summary += ", " + groupedNumber(notInSv0) + " of them not in a .sv0 (--significant leaves " +
                           (notInSv0 == 1 ? "it" : "them") + " out)";
            }
        }
        std::fprintf(console.out, "%s\n", summary.c_str());
    }
    return lines.empty() ? exitSuccess : exitDifferent;
}

}  // namespace vantrixer::cli
