#include "convert/file_edge.h"
#include "cli/convert_commands.h"

#include "cli/command_support.h"
#include "cli/conversion_jobs.h"

#include <vector>

namespace vantrixer::cli {

namespace {

constexpr int lastMgbaSlot = 9;

int runInOneDirection(std::span<const std::string> arguments, Direction direction, const Console& console)
{
    const InterruptionGuard stopCleanly;
    const bool toSv0 = direction == Direction::toSv0;
    const char* command = toSv0 ? "to-sv0" : direction == Direction::toSgm ? "to-sgm" : "to-mgba";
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
    if (direction == Direction::toMgba && settings->slot > lastMgbaSlot) {
        return usageError(console, command, "the mGBA emulator's slots go from 1 to 9");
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

int runToMgba(std::span<const std::string> arguments, const Console& console)
{
    return runInOneDirection(arguments, Direction::toMgba, console);
}

}  // namespace vantrixer::cli
