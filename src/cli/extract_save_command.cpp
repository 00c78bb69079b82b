#include "convert/file_edge.h"
#include "cli/extract_save_command.h"

#include "convert/battery_save.h"
#include "cli/command_support.h"
#include "convert/output_names.h"
#include "cli/terminal_text.h"

namespace vantrixer::cli {

const char* const extractSaveHelp =
    "Usage: vantrixer-cli extract-save [OPTION]... FILE\n"
    "Write the game's battery save, the part of a save state (.sgm or .sv0) that the game\n"
    "itself keeps, as the raw .sav file the VBA emulator writes for it. As in the\n"
    "emulator, a game that has used its EEPROM saves the EEPROM's bytes, whatever its\n"
    "save type; otherwise the save type says which memory that is: 1 (SRAM) gives 65,536\n"
    "bytes, 2 (flash) the flash memory, 3 (EEPROM) the EEPROM's bytes. For 0 (not decided\n"
    "yet), 4 and 5 (none), --type must say it. A .sv0 records\n"
    "neither the EEPROM's size (give --size) nor the flash size, and holds only the first\n"
    "64 KiB of a flash save. A state that no emulator writes is refused.\n"
    "Without -o the output is written next to FILE, named after the game:\n"
    "game1.sgm (slot 1 of game.gba) gives game.sav.\n"
    "\n"
    "  -o, --output FILE            write the save to FILE (- for standard output)\n"
    "  -t, --type eeprom|sram|flash the memory the game saves to\n"
    "      --size BYTES             the save's size: 512 or 8192 for EEPROM, 32768 or\n"
    "                               65536 for SRAM, 65536 or 131072 for flash\n"
    "      --unchecked              extract, with a warning, from a state that no\n"
    "                               emulator writes\n"
    "  -f, --force                  replace an existing output file\n"
    "  -q, --quiet                  print nothing on success\n"
    "  -h, --help                   show this help\n"
    "\n"
    "Exit status: 0 on success, 1 when nothing could be written, 2 for a usage error.\n";

namespace {

constexpr OptionSpec extractOptions[] = {
    {"output", 'o', true}, {"type", 't', true},   {"size", 0, true},   {"unchecked", 0, false},
    {"force", 'f', false}, {"quiet", 'q', false}, {"help", 'h', false},
};

}  // namespace

int runExtractSave(std::span<const std::string> arguments, const Console& console)
{
    const InterruptionGuard stopCleanly;
    ParsedCommand parsed = parseCommand(arguments, extractOptions, "extract-save", extractSaveHelp, console);
    if (!parsed.arguments) {
        return parsed.exitStatus;
    }
    const ParsedArguments& args = *parsed.arguments;
    if (args.operands.size() != 1) {
        return usageError(console, "extract-save", "give one save state at a time");
    }
    SaveRequest request;
    if (const auto type = args.value("type")) {
        request.memory = parseSaveMemory(*type);
        if (!request.memory) {
            return usageError(console, "extract-save", "--type takes eeprom, sram or flash, not '" + *type + "'");
        }
    }
    if (const auto size = args.value("size")) {
        const auto bytes = parseWholeNumber(*size, 1, 131'072);
        if (!bytes || !isAcceptedSaveSize(*bytes)) {
            return usageError(console, "extract-save",
                              "--size takes 512, 8192, 32768, 65536 or 131072, not '" + *size + "'");
        }
        request.size = *bytes;
    }

    if (const auto mistake = streamUsageMistake(args.operands, args.value("output"))) {
        return usageError(console, "extract-save", *mistake);
    }
    if (const auto refusal = refusalToWriteTerminal(args.value("output"), "a battery save")) {
        reportError(console, *refusal);
        return exitFailure;
    }
    const std::filesystem::path input = pathFromUtf8(args.operands.front());
    const auto overwritesInput = [&](const std::filesystem::path& output) {
        const NamedInput inputs[] = {{input, "the save state"}};
        const auto refusal = refusalToOverwriteInput(output, inputs);
        if (refusal) {
            reportError(console, *refusal);
        }
        return refusal.has_value();
    };
    // Refused before anything is read; a default name is known only after reading, below.
    const auto given = args.value("output");
    if (given && overwritesInput(pathFromUtf8(*given))) {
        return exitFailure;
    }
    const bool unchecked = args.has("unchecked");
    LoadedState loaded;
    if (Outcome read = loadState(input, loaded, unchecked ? ReadCheck::none : ReadCheck::plausible); !read) {
        reportError(console, utf8Name(input) + ": " + read.reason());
        return exitFailure;
    }
    if (unchecked) {
        const StateFormat format = loaded.detected.format;
        if (Outcome plausible = checkPlausibility(telltaleValues(*loaded.state, format)); !plausible) {
            reportError(console, "warning: " + utf8Name(input) + ": " + plausible.reason() +
                                     "; extracted anyway (--unchecked)");
        }
    }
    const BatterySave save = batterySave(loaded, request);
    if (!save) {
        reportError(console, utf8Name(input) + ": " + save.refusal);
        return exitFailure;
    }
    const std::filesystem::path output = given ? pathFromUtf8(*given) : defaultSavName(input, loaded.isSgm());
    if (!given && overwritesInput(output)) {
        return exitFailure;
    }
    if (const auto refusal = refusalToReplace(output, args.has("force"))) {
        reportError(console, *refusal);
        return exitFailure;
    }
    if (Outcome written = writeWholeFile(output, save.bytes); !written) {
        if (const int signal = interruptingSignal(); signal != 0) {
            std::fprintf(console.err, "interrupted: %s not written\n", terminalSafe(utf8Name(output)).c_str());
            return 128 + signal;
        }
        reportError(console, utf8Name(output) + ": " + written.reason());
        return exitFailure;
    }
    if (!args.has("quiet")) {
        // With -o - standard output carries the save itself.
        std::fprintf(isStandardOutput(output) ? console.err : console.out, "%s -> %s (%s, %s bytes)\n",
                     terminalSafe(utf8Name(input)).c_str(), terminalSafe(utf8Name(output)).c_str(),
                     saveMemoryName(save.memory), groupedNumber(save.bytes.size()).c_str());
    }
    return exitSuccess;
}

}  // namespace vantrixer::cli
