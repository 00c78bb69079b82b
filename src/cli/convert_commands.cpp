#include "cli/convert_commands.h"

#include "cli/arguments.h"
#include "cli/output_names.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/conversion.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace vantrixer::cli {

const char* const toSv0Help =
    "Usage: vantrixer-cli to-sv0 [OPTION]... IN.sgm\n"
    "Convert a VBA emulator save state (.sgm) into a Vantrix save state (.sv0).\n"
    "Without -o the output is written next to the input, named after the game:\n"
    "game1.sgm (slot 1 of game.gba) gives game.sv0.\n"
    "\n"
    "  -o, --output FILE  write the .sv0 to FILE\n"
    "      --base FILE    take what a .sgm does not carry from this earlier .sv0\n"
    "  -f, --force        replace an existing output file\n"
    "      --strict       fail, writing nothing, when the conversion would warn\n"
    "  -q, --quiet        print nothing on success\n"
    "      --trace        print the diagnostic trace lines on standard output\n"
    "  -h, --help         show this help\n";

const char* const toSgmHelp =
    "Usage: vantrixer-cli to-sgm [OPTION]... IN.sv0 --rom GAME.gba\n"
    "Convert a Vantrix save state (.sv0) into a VBA emulator save state (.sgm).\n"
    "The cartridge image supplies the game title. Without -o the output is written\n"
    "into the cartridge's folder as <name of IN>N.sgm, N being the slot (default 1).\n"
    "\n"
    "  -r, --rom FILE     the game's cartridge image (.gba); required\n"
    "  -o, --output FILE  write the .sgm to FILE\n"
    "  -s, --slot N       name the output for save slot N, 1 to 10 (default 1)\n"
    "      --base FILE    take what a .sv0 does not carry from this earlier .sgm\n"
    "  -f, --force        replace an existing output file\n"
    "  -q, --quiet        print nothing on success\n"
    "      --trace        print the diagnostic trace lines on standard output\n"
    "  -h, --help         show this help\n";

namespace {

constexpr std::array<OptionSpec, 8> toSv0Options{{
    {"output", 'o', true},
    {"base", 0, true},
    {"force", 'f', false},
    {"strict", 0, false},
    {"quiet", 'q', false},
    {"trace", 0, false},
    {"help", 'h', false},
}};

constexpr std::array<OptionSpec, 9> toSgmOptions{{
    {"rom", 'r', true},
    {"output", 'o', true},
    {"slot", 's', true},
    {"base", 0, true},
    {"force", 'f', false},
    {"quiet", 'q', false},
    {"trace", 0, false},
    {"help", 'h', false},
}};

void reportFailure(const Console& console, const std::filesystem::path& file, const Outcome& outcome)
{
    reportError(console, file.string() + ": " + outcome.reason());
}

void reportWarnings(const Console& console, const std::vector<ConversionWarning>& warnings)
{
    for (const ConversionWarning& warning : warnings) {
        std::fprintf(console.err, "%s: warning: %s\n", programName, warning.text.c_str());
    }
}

// An existing output is kept unless --force, as gzip does.
bool mayWrite(const Console& console, const std::filesystem::path& output, bool force)
{
    std::error_code error;
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(output, error))) {
        reportError(console, output.string() + ": already exists; use --force to replace it");
        return false;
    }
    return true;
}

struct Prepared {
    std::optional<ParsedArguments> arguments;
    int exitStatus = exitSuccess;
};

Prepared prepare(std::span<const std::string> arguments, std::span<const OptionSpec> options,
                 const char* command, const char* help, const Console& console)
{
    std::string error;
    Prepared prepared;
    prepared.arguments = parseArguments(arguments, options, error);
    if (!prepared.arguments) {
        prepared.exitStatus = usageError(console, command, error);
    } else if (prepared.arguments->has("help")) {
        std::fputs(help, console.out);
        prepared.arguments.reset();
    } else if (prepared.arguments->operands.size() != 1) {
        prepared.exitStatus = usageError(console, command,
                                         prepared.arguments->operands.empty()
                                             ? "no input file given"
                                             : "give one input file at a time");
        prepared.arguments.reset();
    }
    return prepared;
}

TraceSink traceFor(const ParsedArguments& arguments, const Console& console)
{
    return arguments.has("trace") ? TraceSink(console.out) : TraceSink();
}

}  // namespace

int runToSv0(std::span<const std::string> arguments, const Console& console)
{
    Prepared prepared = prepare(arguments, toSv0Options, "to-sv0", toSv0Help, console);
    if (!prepared.arguments) {
        return prepared.exitStatus;
    }
    const ParsedArguments& args = *prepared.arguments;
    const std::filesystem::path input = args.operands.front();
    const std::filesystem::path output = args.value("output").value_or(defaultSv0Name(input).string());
    const TraceSink trace = traceFor(args, console);

    const auto state = makeMachineState();
    if (!state) {
        reportError(console, "not enough memory for a machine state");
        return exitFailure;
    }
    if (const auto base = args.value("base")) {
        if (Outcome read = readVantrixFile(*state, *base); !read) {
            reportFailure(console, *base, read);
            return exitFailure;
        }
    }
    if (!mayWrite(console, output, args.has("force"))) {
        return exitFailure;
    }
    const ConversionResult result =
        convertVbaToVantrix(*state, input, output, trace, {.strict = args.has("strict")});
    if (result.failedAt != ConversionResult::Stage::check) {
        reportWarnings(console, result.warnings);
    }
    if (!result) {
        reportFailure(console, result.failedAt == ConversionResult::Stage::write ? output : input,
                      result.outcome);
        return exitFailure;
    }
    if (!args.has("quiet")) {
        std::fprintf(console.out, "%s -> %s\n", input.c_str(), output.c_str());
    }
    return exitSuccess;
}

int runToSgm(std::span<const std::string> arguments, const Console& console)
{
    Prepared prepared = prepare(arguments, toSgmOptions, "to-sgm", toSgmHelp, console);
    if (!prepared.arguments) {
        return prepared.exitStatus;
    }
    const ParsedArguments& args = *prepared.arguments;
    const auto rom = args.value("rom");
    if (!rom) {
        return usageError(console, "to-sgm", "the cartridge image is missing: give --rom GAME.gba");
    }
    int slot = firstSlot;
    if (const auto slotText = args.value("slot")) {
        const auto parsed = parseSlot(*slotText);
        if (!parsed) {
            return usageError(console, "to-sgm", "--slot takes a number from 1 to 10, not '" + *slotText + "'");
        }
        slot = *parsed;
    }
    const std::filesystem::path input = args.operands.front();
    const std::filesystem::path output =
        args.value("output").value_or(defaultSgmName(input, *rom, slot).string());
    const TraceSink trace = traceFor(args, console);

    const auto state = makeMachineState();
    if (!state) {
        reportError(console, "not enough memory for a machine state");
        return exitFailure;
    }
    if (const auto base = args.value("base")) {
        if (Outcome read = readVbaFile(*state, *base, trace); !read) {
            reportFailure(console, *base, read);
            return exitFailure;
        }
    }
    if (!mayWrite(console, output, args.has("force"))) {
        return exitFailure;
    }
    const ConversionResult result = convertVantrixToVba(*state, input, *rom, output, trace);
    if (!result) {
        reportFailure(console, result.failedAt == ConversionResult::Stage::write ? output : input,
                      result.outcome);
        return exitFailure;
    }
    if (!args.has("quiet")) {
        std::fprintf(console.out, "%s -> %s\n", input.c_str(), output.c_str());
    }
    return exitSuccess;
}

}  // namespace vantrixer::cli
