#include "cli/command_support.h"
#include "convert/file_edge.h"
#include "convert/output_names.h"

#include <thread>

namespace vantrixer::cli {

namespace {
constexpr unsigned maximumJobs = 1'024;
}

ParsedCommand parseCommand(std::span<const std::string> arguments, std::span<const OptionSpec> options,
                           const char* command, const char* help, const Console& console)
{
    std::string error;
    ParsedCommand parsed;
    parsed.arguments = parseArguments(arguments, options, error);
    if (!parsed.arguments) {
        parsed.exitStatus = usageError(console, command, error);
    } else if (parsed.arguments->has("help")) {
        std::fputs(help, console.out);
        parsed.arguments.reset();
    } else if (parsed.arguments->operands.empty()) {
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

std::optional<std::string> refusalToWriteTerminal(const std::optional<std::string>& output)
{
    if (output && isStandardOutput(pathFromUtf8(*output)) && standardOutputIsTerminal()) {
        return "will not write a save state to a terminal: send standard output to a file or a "
               "program (> FILE, | ...), or give -o FILE";
    }
    return std::nullopt;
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
    return cores == 0 ? 1 : cores;
}

}  // namespace vantrixer::cli
