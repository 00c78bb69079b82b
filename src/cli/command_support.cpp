#include "cli/command_support.h"
#include "formats/path_text.h"

#include <system_error>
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

std::optional<std::string> refusalToReplace(const std::filesystem::path& output, bool force)
{
    std::error_code error;
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(output, error))) {
        return utf8Name(output) + ": already exists; use --force to replace it";
    }
    return std::nullopt;
}

std::optional<unsigned> parseJobCount(const std::string& text)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned count = static_cast<unsigned>(std::stoul(text));
    if (count == 0 || count > maximumJobs) {
        return std::nullopt;
    }
    return count;
}

unsigned defaultJobCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

}  // namespace vantrixer::cli
