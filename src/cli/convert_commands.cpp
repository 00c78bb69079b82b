/*
 * Converts save states in one fixed direction per command. The three entry points share one
 * function, which parses the arguments, reads the shared options, plans each input, refuses
 * clashing outputs and only then runs the batch, so a usage mistake ends the command before a
 * conversion starts. The direction decides whether a cartridge image is demanded and which slots
 * are accepted.
 */
#include "convert/file_edge.h"
#include "cli/convert_commands.h"

#include "cli/command_support.h"
#include "cli/conversion_jobs.h"

#include <algorithm>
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
    // Without --rom, a .sv0 is converted with the cartridge image of its name beside it,
    // when each one has it: game.gba for game.sv0.
    const bool cartridgesBeside = direction == Direction::toSgm && !args.has("rom") && !args.has("rom-dir") &&
                                  std::ranges::all_of(args.operands, [](const std::string& input) {
                                      return hasCartridgeBeside(pathFromUtf8(input));
                                  });
    // A to-mgba run does not look beside the input, so it needs --rom or --rom-dir. For to-sgm one
    // input without its image is enough to stop here, even when the others have theirs.
    if (!toSv0 && !args.has("rom") && !args.has("rom-dir") && !cartridgesBeside) {
        return usageError(console, command, "the cartridge image is missing: give --rom GAME.gba");
    }
    int exitStatus = exitSuccess;
    const auto settings = readConversionSettings(args, command, console, exitStatus);
    if (!settings) {
        return exitStatus;
    }
    // This check needs the slot from the settings, and by then the folders for --out-dir may have
    // been made, so this early return has to remove them itself.
    if (direction == Direction::toMgba && settings->slot > lastMgbaSlot) {
        removeFoldersLeftEmpty(settings->madeFolders);
        return usageError(console, command, "the mGBA emulator's slots go from 1 to 9");
    }
    std::vector<PlannedConversion> plans;
    for (const std::string& input : args.operands) {
        plans.push_back(planConversion(pathFromUtf8(input), direction, *settings, cartridgesBeside));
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
