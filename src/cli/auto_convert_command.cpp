#include "convert/file_edge.h"
#include "convert/state_files.h"
#include "cli/auto_convert_command.h"

#include "cli/command_support.h"
#include "cli/conversion_jobs.h"

#include <vector>

namespace vantrixer::cli {

namespace {

PlannedConversion refusedPlan(const std::filesystem::path& input, std::string reason)
{
    PlannedConversion refused;
    refused.input = input;
    refused.refusal = utf8Name(input) + ": " + std::move(reason);
    return refused;
}

PlannedConversion planDetected(const std::filesystem::path& input, const ConversionSettings& settings)
{
    // The output is known before the content is looked at: refuse it before reading.
    if (settings.output) {
        PlannedConversion early;
        early.input = input;
        early.output = *settings.output;
        early.cartridge = settings.rom.value_or(std::filesystem::path());
        if (auto refusal = overwrittenInput(early, settings)) {
            early.refusal = std::move(refusal);
            return early;
        }
    }
    DetectedFormat detected;
    if (Outcome outcome = detectStateFormat(input, detected); !outcome) {
        return refusedPlan(input, outcome.reason());
    }
    if (detected.format == StateFormat::vba) {
        return planConversion(input, Direction::toSv0, settings);
    }
    // An mGBA state becomes a .sgm, titled from its own record when no cartridge is given.
    if (detected.format == StateFormat::mgba) {
        return planConversion(input, Direction::toSgm, settings);
    }
    if (!settings.rom && !settings.romDir) {
        if (hasCartridgeBeside(input)) {
            return planConversion(input, Direction::toSgm, settings, true);
        }
        return refusedPlan(input, "is a Vantrix save state (.sv0); converting it into a .sgm needs "
                                  "the game's cartridge image: give --rom GAME.gba or --rom-dir DIR");
    }
    return planConversion(input, Direction::toSgm, settings);
}

}  // namespace

int runConvert(std::span<const std::string> arguments, const Console& console)
{
    const InterruptionGuard stopCleanly;
    ParsedCommand parsed = parseCommand(arguments, "convert", console);
    if (!parsed.arguments) {
        return parsed.exitStatus;
    }
    int exitStatus = exitSuccess;
    const auto settings = readConversionSettings(*parsed.arguments, "convert", console, exitStatus);
    if (!settings) {
        return exitStatus;
    }
    std::vector<PlannedConversion> plans;
    for (const std::string& input : parsed.arguments->operands) {
        plans.push_back(planDetected(pathFromUtf8(input), *settings));
    }
    refuseClashes(plans);
    return runConversions(plans, *settings, console);
}

}  // namespace vantrixer::cli
