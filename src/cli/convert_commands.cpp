#include "convert/file_edge.h"
#include "cli/convert_commands.h"

#include "cli/command_support.h"
#include "cli/conversion_jobs.h"

#include <vector>

namespace vantrixer::cli {

namespace {

int runInOneDirection(std::span<const std::string> arguments, Direction direction, const Console& console)
{
    const InterruptionGuard stopCleanly;
    const bool toSv0 = direction == Direction::toSv0;
    const char* command = toSv0 ? "to-sv0" : "to-sgm";
    ParsedCommand parsed = parseCommand(arguments, command, console);
    if (!parsed.arguments) {
        return parsed.exitStatus;
    }
    const ParsedArguments& args = *parsed.arguments;
    if (!toSv0 && !args.has("rom") && !args.has("rom-dir")) {
        return usageError(console, command, "the cartridge image is missing: give --rom GAME.gba");
    }
    int exitStatus = exitSuccess;
    const auto settings = readConversionSettings(args, command, console, exitStatus);
    if (!settings) {
        return exitStatus;
    }
    std::vector<PlannedConversion> plans;
    for (const std::string& input : args.operands) {
        plans.push_back(planConversion(pathFromUtf8(input), direction, *settings));
    }
    refuseClashes(plans);
    return runConversions(plans, *settings, console);
}

}  // namespace

int runToSv0(std::span<const std::string> arguments, const Console& console)
{
    return runInOneDirection(arguments, Direction::toSv0, console);
}

int runToSgm(std::span<const std::string> arguments, const Console& console)
{
    return runInOneDirection(arguments, Direction::toSgm, console);
}

}  // namespace vantrixer::cli
