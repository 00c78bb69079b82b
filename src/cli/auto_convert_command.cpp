#include "convert/file_edge.h"
#include "convert/state_files.h"
#include "cli/auto_convert_command.h"

#include "cli/command_support.h"
#include "cli/conversion_jobs.h"

#include <vector>

namespace vantrixer::cli {

const char* const convertHelp =
    "Usage: vantrixer-cli convert [OPTION]... FILE...\n"
    "Convert each save state into the other emulator's format, telling the format from\n"
    "the content, not the name: a gzip stream, or an uncompressed image of the .sgm\n"
    "layout, is a VBA state and becomes a .sv0; a file of 505,766 to 512,000 bytes is\n"
    "a Vantrix state and becomes a .sgm, which needs the game's cartridge image.\n"
    "Anything else is refused with the reason. Outputs are named as by to-sv0 and to-sgm.\n"
    "\n"
    "  -r, --rom FILE      the cartridge image (.gba) for every .sv0 input\n"
    "      --rom-dir DIR   find each .sv0's cartridge image in DIR as <name of FILE>.gba\n"
    "  -o, --output FILE   write the output to FILE (one input only); - for\n"
    "                      standard output\n"
    "      --out-dir DIR   write the outputs into DIR (made if missing)\n"
    "  -s, --slot N        name .sgm outputs for save slot N, 1 to 10 (default 1)\n"
    "  -j, --jobs N        convert N files at a time (default: one per processor)\n"
    "  -f, --force         replace existing output files\n"
    "      --strict        fail, writing nothing, when a conversion would warn\n"
    "      --unchecked     convert, with a warning, a state that no emulator writes\n"
    "  -q, --quiet         print nothing on success, and no progress bar\n"
    "      --trace         print the diagnostic trace lines on standard output\n"
    "                      (on standard error with -o -)\n"
    "  -h, --help          show this help\n"
    "\n"
    "An input named - is read from standard input, and then needs -o. An output that\n"
    "is an input, however spelled, is refused. An existing device or FIFO is written\n"
    "through (no --force needed); a link keeps pointing at its replaced target.\n"
    "Ctrl-C stops cleanly: finished files stay, none is left half-written.\n"
    "Exit status: 0 when every file was converted, 1 when one failed, 2 for a usage error,\n"
    "130 when interrupted (128 + the signal).\n";

namespace {

constexpr OptionSpec convertOptions[] = {
    {"rom", 'r', true},     {"rom-dir", 0, true}, {"output", 'o', true}, {"out-dir", 0, true},
    {"slot", 's', true},    {"jobs", 'j', true},  {"force", 'f', false}, {"strict", 0, false}, {"unchecked", 0, false},
    {"quiet", 'q', false},  {"trace", 0, false},  {"help", 'h', false},
};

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
    if (!settings.rom && !settings.romDir) {
        return refusedPlan(input, "is a Vantrix save state (.sv0); converting it into a .sgm needs "
                                  "the game's cartridge image: give --rom GAME.gba or --rom-dir DIR");
    }
    return planConversion(input, Direction::toSgm, settings);
}

}  // namespace

int runConvert(std::span<const std::string> arguments, const Console& console)
{
    const InterruptionGuard stopCleanly;
    ParsedCommand parsed = parseCommand(arguments, convertOptions, "convert", convertHelp, console);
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
