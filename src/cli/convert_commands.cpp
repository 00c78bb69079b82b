#include "convert/file_edge.h"
#include "cli/convert_commands.h"

#include "cli/command_support.h"
#include "cli/conversion_jobs.h"

#include <vector>

namespace vantrixer::cli {

const char* const toSv0Help =
    "Usage: vantrixer-cli to-sv0 [OPTION]... IN.sgm...\n"
    "Convert VBA emulator save states (.sgm) into Vantrix save states (.sv0).\n"
    "Without -o each output is written next to its input, named after the game:\n"
    "game1.sgm (slot 1 of game.gba) gives game.sv0.\n"
    "\n"
    "  -o, --output FILE   write the .sv0 to FILE (one input only); - for\n"
    "                      standard output\n"
    "      --out-dir DIR   write the outputs into DIR (made if missing)\n"
    "      --base FILE     take what a .sgm does not carry from this earlier .sv0\n"
    "  -j, --jobs N        convert N files at a time (default: one per processor)\n"
    "  -f, --force         replace existing output files\n"
    "      --strict        fail, writing nothing, when a conversion would warn\n"
    "      --unchecked     convert, with a warning, a state that no emulator writes\n"
    "  -q, --quiet         print nothing on success, and no progress bar\n"
    "      --trace         print the diagnostic trace lines on standard output\n"
    "                      (on standard error with -o -)\n"
    "  -h, --help          show this help\n"
    "\n"
    "A file that fails does not stop the others. With several inputs the last line\n"
    "says \"N converted, M failed\", and on a terminal a progress bar shows meanwhile.\n"
    "An input named - is read from standard input, and then needs -o. An output that\n"
    "is an input, however spelled, is refused. An existing device or FIFO is written\n"
    "through (no --force needed); a link keeps pointing at its replaced target.\n"
    "Ctrl-C stops cleanly: finished files stay, none is left half-written.\n"
    "Exit status: 0 when every file was converted, 1 when one failed, 2 for a usage error,\n"
    "130 when interrupted (128 + the signal).\n";

const char* const toSgmHelp =
    "Usage: vantrixer-cli to-sgm [OPTION]... IN.sv0... (--rom GAME.gba | --rom-dir DIR)\n"
    "Convert Vantrix save states (.sv0) into VBA emulator save states (.sgm).\n"
    "The cartridge image supplies the game title. Without -o each output is written\n"
    "into the cartridge's folder as <name of IN>N.sgm, N being the slot (default 1).\n"
    "\n"
    "  -r, --rom FILE      the game's cartridge image (.gba), for every input\n"
    "      --rom-dir DIR   find each input's cartridge image in DIR as <name of IN>.gba\n"
    "  -o, --output FILE   write the .sgm to FILE (one input only); - for\n"
    "                      standard output\n"
    "      --out-dir DIR   write the outputs into DIR (made if missing)\n"
    "  -s, --slot N        name the outputs for save slot N, 1 to 10 (default 1)\n"
    "      --base FILE     take what a .sv0 does not carry from this earlier .sgm\n"
    "  -j, --jobs N        convert N files at a time (default: one per processor)\n"
    "  -f, --force         replace existing output files\n"
    "      --strict        fail, writing nothing, when a conversion would warn\n"
    "      --unchecked     convert, with a warning, a state that no emulator writes\n"
    "  -q, --quiet         print nothing on success, and no progress bar\n"
    "      --trace         print the diagnostic trace lines on standard output\n"
    "                      (on standard error with -o -)\n"
    "  -h, --help          show this help\n"
    "\n"
    "A file that fails does not stop the others. With several inputs the last line\n"
    "says \"N converted, M failed\", and on a terminal a progress bar shows meanwhile.\n"
    "An input named - is read from standard input, and then needs -o. An output that\n"
    "is an input, however spelled, is refused. An existing device or FIFO is written\n"
    "through (no --force needed); a link keeps pointing at its replaced target.\n"
    "Ctrl-C stops cleanly: finished files stay, none is left half-written.\n"
    "Exit status: 0 when every file was converted, 1 when one failed, 2 for a usage error,\n"
    "130 when interrupted (128 + the signal).\n";

namespace {

constexpr OptionSpec toSv0Options[] = {
    {"output", 'o', true}, {"out-dir", 0, true}, {"base", 0, true},   {"jobs", 'j', true},
    {"force", 'f', false}, {"strict", 0, false}, {"unchecked", 0, false}, {"quiet", 'q', false}, {"trace", 0, false},
    {"help", 'h', false},
};

constexpr OptionSpec toSgmOptions[] = {
    {"rom", 'r', true},   {"rom-dir", 0, true},   {"output", 'o', true}, {"out-dir", 0, true},
    {"slot", 's', true},  {"base", 0, true},      {"jobs", 'j', true},   {"force", 'f', false},
    {"strict", 0, false}, {"unchecked", 0, false}, {"quiet", 'q', false},  {"trace", 0, false},   {"help", 'h', false},
};

int runInOneDirection(std::span<const std::string> arguments, Direction direction, const Console& console)
{
    const InterruptionGuard stopCleanly;
    const bool toSv0 = direction == Direction::toSv0;
    const char* command = toSv0 ? "to-sv0" : "to-sgm";
    ParsedCommand parsed = toSv0 ? parseCommand(arguments, toSv0Options, command, toSv0Help, console)
                                 : parseCommand(arguments, toSgmOptions, command, toSgmHelp, console);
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
