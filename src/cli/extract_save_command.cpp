/*
 * Writes the battery save held in a save state to a file of its own, for one input or for many.
 * The options are checked first, then each input gets a plan with its output path or a refusal,
 * and clashes between plans are refused before a save is written. The batch hands the plans by
 * index to extract, which loads the state, takes the save out of it and writes it. Plans and
 * settings are not changed once the batch starts, so its jobs can share them.
 */
#include "convert/conversion.h"
#include "convert/file_edge.h"
#include "convert/state_files.h"
#include "cli/extract_save_command.h"

#include "convert/battery_save.h"
#include "cli/batch.h"
#include "cli/command_support.h"
#include "cli/conversion_jobs.h"
#include "convert/output_names.h"
#include "cli/terminal_text.h"

#include <system_error>
#include <vector>

namespace vantrixer::cli {
namespace {

// Filled by readSettings and only read after that. Without --type and --size the request keeps its
// defaults.
struct ExtractSettings {
    SaveRequest request;
    std::optional<std::filesystem::path> output;  // -o: only with one input
    std::optional<std::filesystem::path> outDir;
    bool force = false;
    bool quiet = false;
    bool unchecked = false;
    unsigned jobs = 1;
    // The folders made for --out-dir or -o: removed again if nothing went into them.
    std::vector<std::filesystem::path> madeFolders;
};

// The .sav of game1.sgm is game.sav, of game1.sv0 game1.sav: where the name depends on the
// kind of state, its first bytes tell it before anything is written. A FIFO or a device
// can be read only once, so there the name's ending decides.
std::optional<std::string> defaultOutput(const std::filesystem::path& input, const ExtractSettings& settings,
                                         std::filesystem::path& output)
{
    const std::filesystem::path asSgm = defaultSavName(input, true);
    bool isSgm = false;
    std::error_code error;
    // When both kinds of state lead to the same name, the input need not be opened, and the value
    // of isSgm makes no difference.
    if (asSgm == defaultSavName(input, false)) {
        isSgm = true;
    } else if (!std::filesystem::is_regular_file(input, error)) {
        isSgm = input.extension() == ".sgm";
    } else {
        DetectedFormat detected;
        if (Outcome outcome = detectStateFormat(input, detected); !outcome) {
            return utf8Name(input) + ": " + outcome.reason();
        }
        isSgm = detected.format == StateFormat::vba;
    }
    const std::filesystem::path name = defaultSavName(input, isSgm);
    // With --out-dir just the file name is kept: states/game1.sgm with --out-dir saves gives
    // saves/game.sav.
    output = settings.outDir ? *settings.outDir / name.filename() : name;
    return std::nullopt;
}

// The output of one input, and its refusal when it would write over the input.
PlannedConversion planExtraction(const std::filesystem::path& input, const ExtractSettings& settings)
{
    PlannedConversion plan;
    plan.input = input;
    // A path given with -o is taken as it is, so the input's kind is not looked at for the name.
    if (settings.output) {
        plan.output = *settings.output;
    } else if (auto refusal = defaultOutput(input, settings, plan.output)) {
        plan.refusal = std::move(refusal);
        return plan;
    }
    const NamedInput inputs[] = {{input, "the save state"}};
    plan.refusal = refusalToOverwriteInput(plan.output, inputs);
    return plan;
}

// Handles one file of the batch. Messages are collected in the report instead of printed, since
// several files may be in work at a time, and succeeded is set only after the write has gone
// through.
FileReport extract(const PlannedConversion& plan, const ExtractSettings& settings)
{
    FileReport report;
    if (plan.refusal) {
        report.error(*plan.refusal);
        return report;
    }
    const std::string input = utf8Name(plan.input);
    LoadedState loaded;
    if (Outcome read = loadState(plan.input, loaded, settings.unchecked ? ReadCheck::none : ReadCheck::plausible);
        !read) {
        // A read that fails once a signal has come is put down to the interruption, not to the
        // file, so no error is reported for it. The write below follows the same rule.
        if (interruptingSignal() != 0) {
            return FileReport{};  // counted: the last line tells what was not done
        }
        report.error(input + ": " + read.reason());
        return report;
    }
    // With --unchecked the load above does not refuse an implausible state, so the doubt is told
    // here as a warning and the extraction goes on.
    if (settings.unchecked) {
        if (const auto warning = implausibleStateWarning(*loaded.state, loaded.detected.format, input, "extracted")) {
            report.warning(warning->text);
        }
    }
    // A --type that does not fit what the state says is a warning, not a refusal: the request is
    // still passed on as given.
    if (settings.request.memory) {
        if (const auto disagreement = saveTypeDisagreement(*loaded.state, *settings.request.memory)) {
            report.warning(input + ": " + *disagreement);
        }
    }
    const BatterySave save = batterySave(loaded, settings.request);
    if (!save) {
        report.error(input + ": " + save.refusal);
        return report;
    }
    // Asked only once there is a save to write, so a state without one is reported as such even
    // when the output already exists.
    if (const auto refusal = refusalToReplace(plan.output, settings.force)) {
        report.error(*refusal);
        return report;
    }
    if (Outcome written = writeWholeFile(plan.output, save.bytes); !written) {
        if (interruptingSignal() != 0) {
            return FileReport{};
        }
        report.error(utf8Name(plan.output) + ": " + written.reason());
        return report;
    }
    if (!settings.quiet) {
        // With -o - standard output carries the save itself.
        std::string& notes = isStandardOutput(plan.output) ? report.err : report.out;
        notes += terminalSafe(input) + " -> " + terminalSafe(utf8Name(plan.output)) + " (" +
                 saveMemoryName(save.memory) + ", " + groupedNumber(save.bytes.size()) + " bytes)\n";
    }
    report.succeeded = true;
    return report;
}

// The options, checked; on a mistake it is reported and nothing returned, the status in
// `exitStatus`.
std::optional<ExtractSettings> readSettings(const ParsedArguments& args, const Console& console, int& exitStatus)
{
    constexpr const char* command = "extract-save";
    // Reports the mistake, sets the status and yields the empty result, so that each check below
    // can leave with a single return.
    const auto fail = [&](const std::string& text) {
        exitStatus = usageError(console, command, text);
        return std::nullopt;
    };
    ExtractSettings settings;
    if (const auto type = args.value("type")) {
        settings.request.memory = parseSaveMemory(*type);
        if (!settings.request.memory) {
            return fail("--type takes eeprom, sram or flash, not '" + *type + "'");
        }
    }
    if (const auto size = args.value("size")) {
        // The range only bounds the number, and the second test narrows it to the sizes in the
        // message: 1000 passes the first and fails the second.
        const auto bytes = parseWholeNumber(*size, 1, 131'072);
        if (!bytes || !isAcceptedSaveSize(*bytes)) {
            return fail("--size takes 512, 8192, 32768, 65536 or 131072, not '" + *size + "'");
        }
        settings.request.size = *bytes;
    }
    if (const auto output = args.value("output")) {
        settings.output = pathFromUtf8(*output);
    }
    if (const auto outDir = args.value("out-dir")) {
        settings.outDir = pathFromUtf8(*outDir);
    }
    if (settings.output && args.operands.size() > 1) {
        return fail("-o names one output file; for several inputs use --out-dir DIR");
    }
    if (settings.output && settings.outDir) {
        return fail("give either -o or --out-dir, not both");
    }
    settings.jobs = defaultJobCount();
    if (const auto jobsText = args.value("jobs")) {
        const auto jobs = parseJobCount(*jobsText);
        if (!jobs) {
            return fail("-j takes a number of files at a time from 1 to 1024, not '" + *jobsText + "'");
        }
        settings.jobs = *jobs;
    }
    if (const auto mistake = streamUsageMistake(args.operands, args.value("output"))) {
        return fail(*mistake);
    }
    settings.force = args.has("force");
    settings.quiet = args.has("quiet");
    settings.unchecked = args.has("unchecked");

    // From here on the failures are no usage mistakes, so they are reported without the usage
    // error and end with exitFailure.
    if (const auto refusal = refusalToWriteTerminal(args.value("output"), "a battery save")) {
        reportError(console, *refusal);
        exitStatus = exitFailure;
        return std::nullopt;
    }
    // Comes last because it changes the disk: a mistake in the options has already returned by
    // now, before a folder was made for it.
    if (const auto refusal = makeOutputFolders(settings.outDir, settings.output, settings.madeFolders)) {
        reportError(console, *refusal);
        exitStatus = exitFailure;
        return std::nullopt;
    }
    return settings;
}

}  // namespace

int runExtractSave(std::span<const std::string> arguments, const Console& console)
{
    const InterruptionGuard stopCleanly;
    ParsedCommand parsed = parseCommand(arguments, "extract-save", console);
    if (!parsed.arguments) {
        return parsed.exitStatus;
    }
    int exitStatus = exitSuccess;
    const auto settings = readSettings(*parsed.arguments, console, exitStatus);
    if (!settings) {
        return exitStatus;
    }
    std::vector<PlannedConversion> plans;
    for (const std::string& input : parsed.arguments->operands) {
        plans.push_back(planExtraction(pathFromUtf8(input), *settings));
    }
    // Needs the plans of all inputs, since a clash can only be seen between two of them; that is
    // why planning is a loop of its own before the batch.
    refuseClashes(plans);
    // The job refers to the plans and settings of this function, so both have to outlive the
    // batch.
    exitStatus = runBatch(
        plans.size(), [&](std::size_t index) { return extract(plans[index], *settings); },
        {.jobs = settings->jobs, .quiet = settings->quiet}, console);
    // Must follow the batch: before it, a folder made for the outputs is still empty and would be
    // removed too early.
    removeFoldersLeftEmpty(settings->madeFolders);
    return exitStatus;
}

}  // namespace vantrixer::cli
