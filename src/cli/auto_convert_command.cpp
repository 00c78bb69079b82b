#include "convert/file_edge.h"
#include "convert/state_files.h"
#include "cli/auto_convert_command.h"

#include "cli/command_support.h"
#include "cli/conversion_jobs.h"

#include <memory>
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

PlannedConversion planDetected(const std::filesystem::path& input, const ConversionSettings& settings,
                               bool keepOpen)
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
    std::shared_ptr<const InputFile> opened;
    if (Outcome outcome = detectStateFormat(input, detected, opened); !outcome) {
        return refusedPlan(input, outcome.reason());
    }
    PlannedConversion plan;
    if (detected.format == StateFormat::vba) {
        plan = planConversion(input, Direction::toSv0, settings);
    } else if (detected.format == StateFormat::mgba) {
        // An mGBA state becomes a .sgm, titled from its own record when no cartridge is given.
        plan = planConversion(input, Direction::toSgm, settings);
    } else if (settings.rom || settings.romDir) {
        plan = planConversion(input, Direction::toSgm, settings);
    } else if (hasCartridgeBeside(input)) {
        plan = planConversion(input, Direction::toSgm, settings, true);
    } else {
        return refusedPlan(input, "is a Vantrix save state (.sv0); converting it into a .sgm needs "
                                  "the game's cartridge image: give --rom GAME.gba or --rom-dir DIR");
    }
    if (keepOpen) {
        plan.opened = std::move(opened);
    }
    return plan;
}

// The first inputs of a batch stay open from their planning to their conversion; the rest,
// which may wait long for their turn, are opened again (each held file is a descriptor).
constexpr std::size_t inputsKeptOpen = 64;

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
        plans.push_back(planDetected(pathFromUtf8(input), *settings, plans.size() < inputsKeptOpen));
    }
    refuseClashes(plans);
    return runConversions(plans, *settings, console);
}

}  // namespace vantrixer::cli
