#include "cli/conversion_jobs.h"
#include "files/path_text.h"
#include "state/per_thread.h"

#include "cli/command_support.h"
#include "convert/output_names.h"
#include "files/file_identity.h"
#include "files/interruption.h"
#include "cli/terminal_text.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "convert/conversion.h"
#include "convert/input_kinds.h"

#include <map>
#include <memory>
#include <system_error>

namespace vantrixer::cli {
namespace {

// One spelling per file ("a.sv0", "./a.sv0", "out/../a.sv0"), so that clashes show.
std::filesystem::path comparable(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : canonical;
}

std::string shown(const std::filesystem::path& path)
{
    return terminalSafe(utf8Name(path));
}

StateFormat formatRead(Direction direction)
{
    return direction == Direction::toSv0 ? StateFormat::vba : StateFormat::vantrix;
}

StateFormat otherFormat(StateFormat format)
{
    return format == StateFormat::vba ? StateFormat::vantrix : StateFormat::vba;
}

// Why `file`, given as a save state of `expected`, is the other kind, said first and plainly
// rather than as whatever the reader of the expected kind would trip over.
std::optional<std::string> kindRefusal(const std::filesystem::path& file, StateFormat expected,
                                       const std::string& advice)
{
    const StateKind kind = judgeStateKind(file, expected);
    switch (kind.verdict) {
    case StateKind::Verdict::notJudged:
        return std::nullopt;
    case StateKind::Verdict::otherKind:
        return shown(file) + " " + otherKindPhrase(otherFormat(expected)) +
               ": " + advice;
    case StateKind::Verdict::compressedNoState:
        return shown(file) + " is gzip-compressed, so it is no Vantrix save state (.sv0), nor a readable VBA one: " +
               kind.reason;
    }
    return std::nullopt;
}

// "game1.sgm is a save state, not a cartridge image", or "game.gba: <reason>".
std::string cartridgeRefusal(const std::filesystem::path& cartridge, const Outcome& judged)
{
    return shown(cartridge) + (judged.reason().starts_with("is ") ? " " : ": ") + judged.reason();
}

const char* kindAdvice(Direction direction)
{
    return direction == Direction::toSv0 ? "use to-sgm, or convert" : "use to-sv0, or convert";
}

// What is wrong with the inputs themselves, if anything is that reading them tells: the state
// of the other kind, or a cartridge image that is none.
std::optional<std::string> misjudgedInput(const PlannedConversion& plan)
{
    if (auto refusal = kindRefusal(plan.input, formatRead(plan.direction), kindAdvice(plan.direction))) {
        return refusal;
    }
    if (plan.direction == Direction::toSgm) {
        const CartridgeJudgement judgement = judgeCartridge(plan.cartridge);
        if (!judgement.outcome) {
            return cartridgeRefusal(plan.cartridge, judgement.outcome);
        }
    }
    return std::nullopt;
}

// Reads the earlier state that supplies what the input does not carry.
bool readBase(MachineState& state, const PlannedConversion& plan, const ConversionSettings& settings,
              const TraceSink& trace, FileReport& report)
{
    const std::filesystem::path& base = *settings.base;
    const ReadCheck check = settings.unchecked ? ReadCheck::none : ReadCheck::plausible;
    // The base is of the other format than the input.
    const StateFormat baseFormat = otherFormat(formatRead(plan.direction));
    const std::string advice = plan.direction == Direction::toSv0 ? "--base of to-sv0 takes an earlier .sv0"
                                                                  : "--base of to-sgm takes an earlier .sgm";
    if (const auto refusal = kindRefusal(base, baseFormat, advice)) {
        report.error(*refusal);
        return false;
    }
    SgmFileInfo info;
    const Outcome read = baseFormat == StateFormat::vantrix ? readVantrixFile(state, base, check)
                                                            : readVbaFile(state, base, trace, &info, check);
    if (!read) {
        report.error(shown(base) + ": " + read.reason());
        return false;
    }
    std::vector<ConversionWarning> warnings;
    if (baseFormat == StateFormat::vba && !isKnownSgmVersion(info.version)) {
        warnings.push_back(unknownVersionWarning(shown(base), info.version));
    }
    if (settings.unchecked) {
        if (auto warning = implausibleStateWarning(state, baseFormat, shown(base))) {
            warnings.push_back(std::move(*warning));
        }
    }
    for (const ConversionWarning& warning : warnings) {
        if (settings.strict) {
            report.error("not converted (--strict): " + warning.text);
            return false;
        }
        report.warning(warning.text);
    }
    return true;
}

// Opens and judges the cartridge image before anything is converted with it.
bool judgeCartridgeOf(const PlannedConversion& plan, const ConversionSettings& settings, FileReport& report)
{
    const CartridgeJudgement judgement = judgeCartridge(plan.cartridge);
    if (!judgement.outcome) {
        report.error(cartridgeRefusal(plan.cartridge, judgement.outcome));
        return false;
    }
    if (!judgement.warning.empty()) {
        const std::string text = shown(plan.cartridge) + ": " + judgement.warning;
        if (settings.strict) {
            report.error("not converted (--strict): " + text);
            return false;
        }
        report.warning(text);
    }
    return true;
}

}  // namespace

std::optional<ConversionSettings> readConversionSettings(const ParsedArguments& arguments,
                                                         const char* command, const Console& console,
                                                         int& exitStatus)
{
    ConversionSettings settings;
    const auto fail = [&](const std::string& text) {
        exitStatus = usageError(console, command, text);
        return std::nullopt;
    };
    const auto path = [&](std::string_view name) -> std::optional<std::filesystem::path> {
        if (const auto value = arguments.value(name)) {
            return pathFromUtf8(*value);
        }
        return std::nullopt;
    };
    settings.output = path("output");
    settings.outDir = path("out-dir");
    settings.rom = path("rom");
    settings.romDir = path("rom-dir");
    settings.base = path("base");
    settings.force = arguments.has("force");
    settings.strict = arguments.has("strict");
    settings.unchecked = arguments.has("unchecked");
    settings.quiet = arguments.has("quiet");
    settings.trace = arguments.has("trace");
    settings.jobs = defaultJobCount();

    if (settings.output && arguments.operands.size() > 1) {
        return fail("-o names one output file; for several inputs use --out-dir DIR");
    }
    if (const auto mistake = streamUsageMistake(arguments.operands, arguments.value("output"))) {
        return fail(*mistake);
    }
    if (settings.output && settings.outDir) {
        return fail("give either -o or --out-dir, not both");
    }
    if (settings.rom && settings.romDir) {
        return fail("give either --rom or --rom-dir, not both");
    }
    if (const auto slotText = arguments.value("slot")) {
        const auto slot = parseSlot(*slotText);
        if (!slot) {
            return fail("--slot takes a number from 1 to 10, not '" + *slotText + "'");
        }
        settings.slot = *slot;
    }
    if (const auto jobsText = arguments.value("jobs")) {
        const auto jobs = parseJobCount(*jobsText);
        if (!jobs) {
            return fail("-j takes a number of parallel conversions from 1 to 1024, not '" + *jobsText + "'");
        }
        settings.jobs = *jobs;
    }
    if (const auto refusal = refusalToWriteTerminal(arguments.value("output"))) {
        reportError(console, *refusal);
        exitStatus = exitFailure;
        return std::nullopt;
    }
    if (settings.outDir) {
        std::error_code error;
        for (std::filesystem::path folder = *settings.outDir; !folder.empty() &&
                                                              !std::filesystem::exists(folder, error);
             folder = folder.parent_path()) {
            settings.madeFolders.push_back(folder);
            if (folder == folder.parent_path()) {
                break;
            }
        }
        std::filesystem::create_directories(*settings.outDir, error);
        if (!std::filesystem::is_directory(*settings.outDir, error)) {
            reportError(console, settings.outDir->string() + ": cannot be used as the output folder" +
                                     (error ? ": " + error.message() : std::string()));
            exitStatus = exitFailure;
            return std::nullopt;
        }
    }
    return settings;
}

PlannedConversion planConversion(const std::filesystem::path& input, Direction direction,
                                 const ConversionSettings& settings)
{
    PlannedConversion plan;
    plan.input = input;
    plan.direction = direction;
    std::filesystem::path defaultName;
    if (direction == Direction::toSv0) {
        defaultName = defaultSv0Name(input);
    } else {
        if (settings.romDir) {
            plan.cartridge = *settings.romDir / pathFromUtf8(utf8Name(input.stem()) + ".gba");
            std::error_code error;
            if (!std::filesystem::exists(plan.cartridge, error)) {
                plan.refusal = shown(input) + ": no cartridge image " + shown(plan.cartridge) +
                               " for it (--rom-dir looks for <name of the save state>.gba)";
            }
        } else if (settings.rom) {
            plan.cartridge = *settings.rom;
        }
        defaultName = defaultSgmName(input, plan.cartridge, settings.slot);
    }
    if (settings.output) {
        plan.output = *settings.output;
    } else if (settings.outDir) {
        plan.output = *settings.outDir / defaultName.filename();
    } else {
        plan.output = defaultName;
    }
    if (!plan.refusal) {
        if (auto overwritten = overwrittenInput(plan, settings)) {
            // Given a .sv0 by mistake, `to-sv0 game.sv0` would write over it; the mistake is
            // its kind, and judging it only reads it.
            plan.refusal = misjudgedInput(plan).value_or(*overwritten);
        }
    }
    return plan;
}

std::optional<std::string> overwrittenInput(const PlannedConversion& plan, const ConversionSettings& settings)
{
    const NamedInput inputs[] = {
        {plan.input, "the save state"},
        {plan.cartridge, "the cartridge image"},
        {settings.base.value_or(std::filesystem::path()), "the --base file"},
    };
    return refusalToOverwriteInput(plan.output, inputs);
}

void refuseClashes(std::vector<PlannedConversion>& plans)
{
    std::map<std::filesystem::path, std::size_t> inputs;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        inputs.emplace(comparable(plans[i].input), i);
    }
    std::map<std::filesystem::path, std::size_t> outputs;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        PlannedConversion& plan = plans[i];
        if (plan.refusal) {
            continue;
        }
        const std::filesystem::path output = comparable(plan.output);
        const auto [claimed, isNew] = outputs.emplace(output, i);
        const auto input = inputs.find(output);
        if (!isNew) {
            plan.refusal = shown(plan.input) + ": not converted: its output " + shown(plan.output) +
                           " is also the output of " + shown(plans[claimed->second].input) +
                           "; convert it on its own with -o";
        } else if (input != inputs.end() && input->second != i) {
            plan.refusal = shown(plan.input) + ": not converted: its output " + shown(plan.output) +
                           " is another input of this batch";
        }
    }
}

FileReport runConversion(const PlannedConversion& plan, const ConversionSettings& settings)
{
    FileReport report;
    if (plan.refusal) {
        report.error(*plan.refusal);
        return report;
    }
    // Standard output may carry only the file itself then: everything else goes to standard error.
    const bool toStandardOutput = isStandardOutput(plan.output);
    std::string& notes = toStandardOutput ? report.err : report.out;
    const TraceSink trace = settings.trace ? TraceSink(&notes) : TraceSink();
    // What is wrong with an input is said before anything about the output: first the input's
    // kind, then the cartridge image and the base, then the input as read.
    if (const auto refusal = kindRefusal(plan.input, formatRead(plan.direction), kindAdvice(plan.direction))) {
        report.error(*refusal);
        return report;
    }
    if (plan.direction == Direction::toSgm && !judgeCartridgeOf(plan, settings, report)) {
        return report;
    }
    // One state per worker thread for the whole batch, given its initial values for each file.
    std::unique_ptr<MachineState>& state = perThread<std::unique_ptr<MachineState>>();
    if (state) {
        resetMachineState(*state);
    } else if (state = makeMachineState(); !state) {
        report.error("not enough memory for a machine state");
        return report;
    }
    if (settings.base && !readBase(*state, plan, settings, trace, report)) {
        return report;
    }
    ConversionOptions options{.strict = settings.strict, .unchecked = settings.unchecked};
    options.beforeWrite = [&]() {
        if (const auto refusal = refusalToReplace(plan.output, settings.force)) {
            return Outcome::failure(Failure::cannotCreate, *refusal);
        }
        return Outcome::success();
    };
    const std::string source = shown(plan.input);
    ConversionResult result;
    if (plan.direction == Direction::toSv0) {
        result = convertVbaToVantrix(*state, plan.input, plan.output, trace, options);
    } else {
        result = convertVantrixToVba(*state, plan.input, plan.cartridge, plan.output, trace, options);
    }
    // A file stopped by a signal is only counted: the last line tells what was not done.
    if (!result && interruptingSignal() != 0) {
        return FileReport{};
    }
    // A --strict refusal names its warning itself.
    if (result.failedAt != ConversionResult::Stage::check) {
        for (const ConversionWarning& warning : result.warnings) {
            report.warning(warning.text);
        }
    }
    if (!result) {
        if (result.failedAt == ConversionResult::Stage::beforeWrite) {
            report.error(result.outcome.reason());
        } else {
            const bool atWrite = result.failedAt == ConversionResult::Stage::write;
            report.error(shown(atWrite ? plan.output : plan.input) + ": " + result.outcome.reason());
        }
        return report;
    }
    if (!settings.quiet) {
        notes += source + " -> " + shown(plan.output) + "\n";
    }
    report.succeeded = true;
    return report;
}

int runConversions(const std::vector<PlannedConversion>& plans, const ConversionSettings& settings,
                   const Console& console)
{
    const int exitStatus = runBatch(
        plans.size(), [&](std::size_t index) { return runConversion(plans[index], settings); },
        {.jobs = settings.jobs, .quiet = settings.quiet}, console);
    for (const std::filesystem::path& folder : settings.madeFolders) {
        std::error_code error;
        if (!std::filesystem::is_empty(folder, error) || error || !std::filesystem::remove(folder, error)) {
            break;  // something went in, or another program uses it: it stays
        }
    }
    return exitStatus;
}

}  // namespace vantrixer::cli
