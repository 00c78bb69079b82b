/*
 * Steps that the commands share: reading the arguments, checking values and preparing output
 * folders. parseCommand reports its own errors and leaves just an exit status, while the other
 * checks hand back a text or an empty value for the caller to act on. The folder functions add
 * what they create to the caller's `made` list, which removeFoldersLeftEmpty takes to undo the
 * work when no output was written.
 */
#include "cli/command_support.h"
#include "cli/command_table.h"
#include "cli/help_text.h"
#include "cli/unexpanded_home.h"
#include "convert/file_edge.h"
#include "convert/output_names.h"

#include <system_error>
#include <thread>

namespace vantrixer::cli {

namespace {
constexpr unsigned maximumJobs = 1'024;
}

ParsedCommand parseCommand(std::span<const std::string> arguments, const char* command, const Console& console,
                           OperandRule operands, const OptionCheck& checkOptions)
{
    // The result is dereferenced unchecked, so `command` must be a name in the table.
    const Command& entry = *findCommand(command);
    std::string error;
    ParsedCommand parsed;
    parsed.arguments = parseArguments(arguments, entry.options, error);
    // The first branch that applies decides, so the order matters: `to-sv0 --help` shows the help
    // although no input is given, but a parse error comes before it. Help and version keep the
    // initial exitSuccess. An empty `checkOptions` objects to nothing.
    if (!parsed.arguments) {
        parsed.exitStatus = usageError(console, command, error);
    } else if (parsed.arguments->has("help")) {
        std::fputs(commandHelp(entry).c_str(), console.out);
        parsed.arguments.reset();
    } else if (parsed.arguments->has("version")) {
        std::fputs(versionText().c_str(), console.out);
        parsed.arguments.reset();
    } else if (const auto refusal = unexpandedHome(*parsed.arguments, entry.options)) {
        // Reported without the pointer to --help, yet with the status of a usage error.
        reportError(console, *refusal);
        parsed.exitStatus = exitUsage;
        parsed.arguments.reset();
    } else if (const auto mistake = checkOptions ? checkOptions(*parsed.arguments) : std::nullopt) {
        parsed.exitStatus = usageError(console, command, *mistake);
        parsed.arguments.reset();
    } else if (operands == OperandRule::atLeastOne && parsed.arguments->operands.empty()) {
        parsed.exitStatus = usageError(console, command, "no input file given");
        parsed.arguments.reset();
    }
    return parsed;
}

std::optional<std::string> streamUsageMistake(std::span<const std::string> inputs,
                                              const std::optional<std::string>& output)
{
    for (const std::string& input : inputs) {
        if (isStandardStream(input) && !output) {
            return "reading standard input (-) needs -o FILE, or -o - for standard output";
        }
    }
    return std::nullopt;
}

std::optional<std::string> refusalToWriteTerminal(const std::optional<std::string>& output, const char* what)
{
    if (!output) {
        return std::nullopt;
    }
    // The qualification is needed: the bare name would find this function again, not the one in
    // the outer namespace.
    return vantrixer::refusalToWriteTerminal(pathFromUtf8(*output), what);
}

std::optional<int> parseSlot(const std::string& text)
{
    if (const auto slot = parseWholeNumber(text, static_cast<unsigned>(firstSlot), static_cast<unsigned>(lastSlot))) {
        return static_cast<int>(*slot);
    }
    return std::nullopt;
}


std::optional<unsigned> parseJobCount(const std::string& text)
{
    return parseWholeNumber(text, 1, maximumJobs);
}

unsigned defaultJobCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // The library returns 0 when it cannot tell the number of processors; one job still works
    // then.
    return cores == 0 ? 1 : cores;
}

std::optional<std::string> makeFolders(const std::filesystem::path& folder,
                                       std::vector<std::filesystem::path>& made)
{
    std::error_code error;
    std::vector<std::filesystem::path> missing;
    // Collected before anything is created, since afterwards new folders look like old ones. If
    // only `a` exists, `a/b/c` gives `a/b/c`, then `a/b`.
    for (std::filesystem::path above = folder; !above.empty() && !std::filesystem::exists(above, error);
         above = above.parent_path()) {
        missing.push_back(above);
        // A root is its own parent, so a root that does not exist would keep the loop going
        // forever.
        if (above == above.parent_path()) {
            break;
        }
    }
    std::filesystem::create_directories(folder, error);
    // What counts is that the folder is there in the end, so one that existed before passes and
    // adds nothing to `made`.
    if (!std::filesystem::is_directory(folder, error)) {
        removeFoldersLeftEmpty(missing);
        return error ? error.message() : std::string("it is no folder");
    }
    made.insert(made.end(), missing.begin(), missing.end());
    return std::nullopt;
}

std::optional<std::string> makeOutputFolder(const std::filesystem::path& output,
                                            std::vector<std::filesystem::path>& made)
{
    if (isStandardOutput(output) || !output.has_filename()) {
        return std::nullopt;
    }
    const std::filesystem::path folder = output.parent_path();
    std::error_code error;
    // A bare file name has an empty parent, the current folder, and needs nothing made.
    if (folder.empty() || std::filesystem::exists(folder, error)) {
        return std::nullopt;  // a file there is refused as the output's folder when written
    }
    if (auto refusal = makeFolders(folder, made)) {
        return utf8Name(folder) + ": cannot make the folder for " + utf8Name(output.filename()) + ": " + *refusal;
    }
    return std::nullopt;
}

std::optional<std::string> makeOutputFolders(const std::optional<std::filesystem::path>& outDir,
                                             const std::optional<std::filesystem::path>& output,
                                             std::vector<std::filesystem::path>& made)
{
    if (outDir) {
        if (const auto reason = makeFolders(*outDir, made)) {
            return utf8Name(*outDir) + ": cannot be used as the output folder: " + *reason;
        }
    }
    if (output) {
        return makeOutputFolder(*output, made);
    }
    return std::nullopt;
}

void removeFoldersLeftEmpty(const std::vector<std::filesystem::path>& made)
{
    for (const std::filesystem::path& folder : made) {
        std::error_code error;
        // Removing `a/b/c` can leave `a/b` empty for the next round, which is why the deepest
        // comes first. A folder that stays keeps those above it non-empty, so the walk can end
        // there.
        if (!std::filesystem::is_empty(folder, error) || error || !std::filesystem::remove(folder, error)) {
            break;  // something went in, or another program uses it: it stays
        }
    }
}

}  // namespace vantrixer::cli
