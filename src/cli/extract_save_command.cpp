#include "convert/conversion.h"
#include "convert/file_edge.h"
#include "cli/extract_save_command.h"

#include "convert/battery_save.h"
#include "cli/command_support.h"
#include "convert/output_names.h"
#include "cli/terminal_text.h"

namespace vantrixer::cli {


int runExtractSave(std::span<const std::string> arguments, const Console& console)
{
    const InterruptionGuard stopCleanly;
    ParsedCommand parsed = parseCommand(arguments, "extract-save", console);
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
        if (const auto warning = implausibleStateWarning(*loaded.state, loaded.detected.format, utf8Name(input),
                                                         "extracted")) {
            reportError(console, "warning: " + warning->text);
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
