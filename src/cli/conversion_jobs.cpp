/*
 * Turns parsed arguments into settings, plans one conversion per input, refuses plans whose files
 * collide and runs the rest, several at a time if asked. Settings come first because planning
 * reads them, and refuseClashes needs the plans of the whole batch before any of them runs. A
 * refusal found on the way is stored in its plan and reported when runConversion reaches it, so
 * one bad input does not stop the others. During the run plans and settings are only read; each
 * worker thread has its own machine state, and a batch shares one DurableBatch.
 */
#include "convert/file_edge.h"
#include "cli/conversion_jobs.h"
#include "state/per_thread.h"

#include "cli/command_support.h"
#include "convert/output_names.h"
#include "cli/terminal_text.h"
#include "convert/conversion.h"

#include <map>
#include <memory>
#include <system_error>

namespace vantrixer::cli {
namespace {

// One spelling per file ("a.sv0", "./a.sv0", "out/../a.sv0"), so that clashes show.
std::filesystem::path comparable(const std::filesystem::path& path)
{
    // weakly_canonical follows links in the part of the path that exists and tidies the rest, so
    // an output that is not written yet can be compared too. If it fails, the absolute path is
    // tidied as text only, without following links.
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : canonical;
}

// The same for the many files of a batch, which live in a few folders: each folder is made
// canonical once (a dozen system calls for each step of its path), each file then looked at
// once to see whether it is a link, which is followed whole.
class ComparableNames {
public:
    std::filesystem::path operator()(const std::filesystem::path& path)
    {
        const std::filesystem::path name = path.filename();
        std::error_code error;
        // The shortcut below needs a plain last name. "out/.." has to be resolved as a whole, and
        // a link may lead to another folder, so both take the full route.
        if (name.empty() || name == "." || name == ".." ||
            std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
            return comparable(path);
        }
        const std::filesystem::path folder = path.parent_path();
        auto known = folders_.find(folder);
        if (known == folders_.end()) {
            // A bare "a.sv0" has an empty parent, which stands for the current folder. The key is
            // the folder as spelled: "out" and "./out" get an entry each, with the same value.
            known = folders_.emplace(folder, comparable(folder.empty() ? "." : folder)).first;
        }
        return known->second / name;
    }

private:
    std::map<std::filesystem::path, std::filesystem::path> folders_;
};

std::string shown(const std::filesystem::path& path)
{
    return terminalSafe(utf8Name(path));
}

// The hint for an input that turns out to be of the wrong kind: a state given to to-sv0 by mistake
// probably needs the opposite command. The direction to mGBA has no single opposite and gets the
// general hint.
const char* kindAdvice(Direction direction)
{
    switch (direction) {
    case Direction::toSv0:
        return "use to-sgm, or convert";
    case Direction::toSgm:
        return "use to-sv0, or convert";
    case Direction::toMgba:
        break;
    }
    return "use to-sgm or to-sv0";
}

const char* baseAdvice(Direction direction)
{
    return direction == Direction::toSv0 ? "--base of to-sv0 takes an earlier .sv0"
                                         : "--base of to-sgm takes an earlier .sgm";
}

// The VBA emulator running rom.gba looks for slot N in romN.sgm beside it; a name chosen
// here after the .sv0 (real.sv0 gives real1.sgm) may be another. The warning, naming the one
// it looks for; -o names the file as the user wants it.
std::optional<std::string> slotNameWarning(const std::filesystem::path& output,
                                           const std::filesystem::path& cartridge, int slot)
{
    // Passing the cartridge as the input too yields the name made after the cartridge: for
    // real.sv0 with rom.gba and slot 1 the output is real1.sgm, but rom1.sgm is expected. Only
    // file names are compared, so another folder alone gives no warning.
    const std::filesystem::path expected = defaultSgmName(cartridge, cartridge, slot);
    if (output.filename() == expected.filename()) {
        return std::nullopt;
    }
    return shown(output) + ": the VBA emulator running " + shown(cartridge.filename()) + " looks for slot " +
           std::to_string(slot) + " in " + shown(expected.filename()) +
           ", not in this file; rename it to load it there";
}

ConversionRequest requestOf(const PlannedConversion& plan, const ConversionSettings& settings)
{
    // Pairs each path with its printable spelling for messages, and passes on whatever the plan
    // has already opened.
    ConversionRequest request{.direction = plan.direction,
                              .input = {plan.input, shown(plan.input), std::nullopt, plan.opened},
                              .cartridge = {plan.cartridge, shown(plan.cartridge)},
                              .output = {plan.output, shown(plan.output)},
                              .base = std::nullopt,
                              .readsMgba = plan.direction != Direction::toMgba};
    if (settings.base) {
        request.base = NamedFile{*settings.base, shown(*settings.base)};
    }
    return request;
}

// What is wrong with the inputs themselves, if anything is that reading them tells: the state
// of the other kind, or a cartridge image that is none.
std::optional<std::string> misjudgedInput(const PlannedConversion& plan, const ConversionSettings& settings)
{
    const ConversionRequest request = requestOf(plan, settings);
    const ConversionResult judged = judgeInputs(request);
    // Inputs that pass give nothing back, and the caller then keeps its own refusal.
    if (judged) {
        return std::nullopt;
    }
    return failureLine(judged, request, {kindAdvice(plan.direction), baseAdvice(plan.direction)});
}

}  // namespace

// On failure the message has been reported and exitStatus set before nothing is returned; on
// success exitStatus is left alone. The checks come before the step that creates folders, so a
// usage mistake leaves none behind.
std::optional<ConversionSettings> readConversionSettings(const ParsedArguments& arguments,
                                                         const char* command, const Console& console,
                                                         int& exitStatus)
{
    ConversionSettings settings;
    // Returns nullopt so that `return fail(...)` reports and leaves in one statement.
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
    // Only the default; a valid -j replaces it below.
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
    // The command line is well formed here, so this ends with exitFailure and not as a usage
    // error.
    if (const auto refusal = refusalToWriteTerminal(arguments.value("output"))) {
        reportError(console, *refusal);
        exitStatus = exitFailure;
        return std::nullopt;
    }
    // Must stay last, as it changes the disk. It notes the folders in madeFolders, from which
    // runConversions later removes those left empty.
    if (const auto refusal = makeOutputFolders(settings.outDir, settings.output, settings.madeFolders)) {
        reportError(console, *refusal);
        exitStatus = exitFailure;
        return std::nullopt;
    }
    return settings;
}

// Only the last extension is replaced: "saves/game.1.sv0" gives "saves/game.1.gba".
std::filesystem::path cartridgeBeside(const std::filesystem::path& input)
{
    return input.parent_path() / pathFromUtf8(utf8Name(input.stem()) + ".gba");
}

// Standard input has no folder to look in. An error while looking counts as no cartridge.
bool hasCartridgeBeside(const std::filesystem::path& input)
{
    std::error_code error;
    return !isStandardStream(input) && std::filesystem::is_regular_file(cartridgeBeside(input), error);
}

// Picks the cartridge, then the output name, then checks that no input would be overwritten. It
// writes and reports nothing; problems go into plan.refusal. The cartridge comes from --rom-dir,
// else --rom, else from beside the input, the last only if the caller allows it.
PlannedConversion planConversion(const std::filesystem::path& input, Direction direction,
                                 const ConversionSettings& settings, bool cartridgeBesideInput)
{
    PlannedConversion plan;
    plan.input = input;
    plan.direction = direction;
    std::filesystem::path defaultName;
    // This direction leaves plan.cartridge empty, even when --rom or --rom-dir was given.
    if (direction == Direction::toSv0) {
        defaultName = defaultSv0Name(input);
    } else {
        if (settings.romDir) {
            // For --rom-dir roms, game.sv0 leads to roms/game.gba; states bound for mGBA have a
            // naming rule of their own.
            plan.cartridge = direction == Direction::toMgba
                                 ? cartridgeNamedAfter(input, *settings.romDir)
                                 : *settings.romDir / pathFromUtf8(utf8Name(input.stem()) + ".gba");
            std::error_code error;
            // An image that cannot be looked up counts as missing. Planning still goes on, so the
            // plan has an output name even when refused.
            if (!std::filesystem::exists(plan.cartridge, error)) {
                plan.refusal = shown(input) + ": no cartridge image " + shown(plan.cartridge) +
                               " for it (--rom-dir looks for <name of the save state>.gba)";
            }
        } else if (settings.rom) {
            plan.cartridge = *settings.rom;
        } else if (cartridgeBesideInput) {
            plan.cartridge = cartridgeBeside(input);
            plan.note = shown(input) + ": using the cartridge image " + shown(plan.cartridge) + " beside it";
        }
        // An mGBA state converted without a cartridge sits beside the cartridge already.
        defaultName = direction == Direction::toMgba
                          ? defaultMgbaName(plan.cartridge, settings.slot)
                          : defaultSgmName(input, plan.cartridge.empty() ? input : plan.cartridge, settings.slot);
    }
    // -o wins. --out-dir takes only the file name of the default, and without either the default
    // path is used whole.
    if (settings.output) {
        plan.output = *settings.output;
    } else if (settings.outDir) {
        plan.output = *settings.outDir / defaultName.filename();
    } else {
        plan.output = defaultName;
    }
    // With -o the user chose the name, and without a cartridge there is no name to compare with.
    if (direction == Direction::toSgm && !settings.output && !plan.cartridge.empty()) {
        plan.nameWarning = slotNameWarning(plan.output, plan.cartridge, settings.slot);
    }
    // An earlier refusal is kept, since it is the first cause.
    if (!plan.refusal) {
        if (auto overwritten = overwrittenInput(plan, settings)) {
            // Given a .sv0 by mistake, `to-sv0 game.sv0` would write over it; the mistake is
            // its kind, and judging it only reads it.
            plan.refusal = misjudgedInput(plan, settings).value_or(*overwritten);
        }
    }
    return plan;
}

std::optional<std::string> overwrittenInput(const PlannedConversion& plan, const ConversionSettings& settings)
{
    // A cartridge or --base file that is not in use enters as an empty path.
    const NamedInput inputs[] = {
        {plan.input, "the save state"},
        {plan.cartridge, "the cartridge image"},
        {settings.base.value_or(std::filesystem::path()), "the --base file"},
    };
    return refusalToOverwriteInput(plan.output, inputs);
}

// The first plan to claim an output keeps it and later ones are refused: with --out-dir out,
// a/x.sgm and b/x.sgm both lead to out/x.sv0, so only the first is converted. All inputs are
// collected before any output is checked, because an output may be an input that comes later.
void refuseClashes(std::vector<PlannedConversion>& plans, const ClashWording& wording)
{
    ComparableNames comparableName;
    std::map<std::filesystem::path, std::size_t> inputs;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        // Inputs of refused plans are listed too, so no other plan may write over them. For an
        // input given twice the first index stays.
        inputs.emplace(comparableName(plans[i].input), i);
    }
    std::map<std::filesystem::path, std::size_t> outputs;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        PlannedConversion& plan = plans[i];
        // A refused plan writes nothing, so it must not claim an output and block another plan.
        if (plan.refusal) {
            continue;
        }
        const std::filesystem::path output = comparableName(plan.output);
        const auto [claimed, isNew] = outputs.emplace(output, i);
        // A plan whose output is its own input passes this test; planConversion has dealt with
        // that case already.
        const auto input = inputs.find(output);
        if (!isNew) {
            plan.refusal = shown(plan.input) + ": " + wording.notDone + ": its " + wording.output + " " +
                           shown(plan.output) + " is also the " + wording.output + " of " +
                           shown(plans[claimed->second].input) + "; " + wording.alone;
        } else if (input != inputs.end() && input->second != i) {
            plan.refusal = shown(plan.input) + ": " + wording.notDone + ": its " + wording.output + " " +
                           shown(plan.output) + " is another input of this batch";
        }
    }
}

// Converts one file on the calling thread and prints nothing itself: every line goes into the
// returned report. `key` identifies the file within the durable batch.
FileReport runConversion(const PlannedConversion& plan, const ConversionSettings& settings, DurableBatch* durable,
                         std::size_t key)
{
    FileReport report;
    if (plan.refusal) {
        report.error(*plan.refusal);
        return report;
    }
    // Standard output may carry only the file itself then: everything else goes to standard error.
    const bool toStandardOutput = isStandardOutput(plan.output);
    std::string& notes = toStandardOutput ? report.err : report.out;
    if (!plan.note.empty() && !settings.quiet) {
        notes += plan.note + "\n";
    }
    // The sink writes into the report's own string, so the report has to live until the conversion
    // is over.
    const TraceSink trace = settings.trace ? TraceSink(&notes) : TraceSink();
    // One state per worker thread for the whole batch, given its initial values for each file.
    std::unique_ptr<MachineState>& state = perThread<std::unique_ptr<MachineState>>();
    // `state` refers to the thread's own slot, so a state made here is still there for the
    // thread's next file. If making it fails, the slot stays empty and the next file tries again.
    if (state) {
        resetMachineState(*state);
    } else if (state = makeMachineState(); !state) {
        report.error("not enough memory for a machine state");
        return report;
    }
    ConversionOptions options{
        .strict = settings.strict, .unchecked = settings.unchecked, .durableBatch = durable, .durableKey = key};
    bool outputNameWarned = false;
    // Holds references to locals of this call, so `options` must not outlive it. The name warning
    // comes first: under --strict it refuses the file before the question of replacing an existing
    // one arises. Otherwise the flag records that this point was reached, and a conversion that
    // fails earlier does not mention the name.
    options.beforeWrite = [&]() {
        if (plan.nameWarning) {
            if (settings.strict) {
                return Outcome::failure(Failure::refusedByWarning, "not converted (--strict): " + *plan.nameWarning);
            }
            outputNameWarned = true;
        }
        if (const auto refusal = refusalToReplace(plan.output, settings.force)) {
            return Outcome::failure(Failure::cannotCreate, *refusal);
        }
        return Outcome::success();
    };
    const ConversionRequest request = requestOf(plan, settings);
    // The qualified name is needed: unqualified lookup would stop at this namespace's function of
    // the same name.
    const ConversionResult result = vantrixer::runConversion(*state, request, trace, options);
    // A file stopped by a signal is only counted: the last line tells what was not done.
    if (!result && interruptingSignal() != 0) {
        // A fresh report also drops the notes and trace gathered so far.
        return FileReport{};
    }
    // A --strict refusal names its warning itself.
    if (result.outcome.failure() != Failure::refusedByWarning) {
        for (const ConversionWarning& warning : result.warnings) {
            report.warning(warning.text);
        }
        if (outputNameWarned) {
            report.warning(*plan.nameWarning);
        }
    }
    if (!result) {
        report.error(failureLine(result, request, {kindAdvice(plan.direction), baseAdvice(plan.direction)}));
        return report;
    }
    const std::string done = settings.quiet ? std::string() : request.input.shown + " -> " + request.output.shown + "\n";
    // In a batch the file may not be on disk yet, so the "a -> b" line is put in onDisk instead of
    // the notes and does not announce the file too early.
    if (result.waitsForDisk) {
        report.waitsForDisk = true;
        report.onDisk = done;
        report.output = request.output.shown;
    } else {
        notes += done;
    }
    report.succeeded = true;
    return report;
}

// Runs all plans and returns the batch's exit status. The lambda refers to locals, and a plan's
// index doubles as its durable key.
int runConversions(const std::vector<PlannedConversion>& plans, const ConversionSettings& settings,
                   const Console& console)
{
    // One file alone is written as ever: flushed, then renamed. A batch's outputs go to disk
    // together.
    DurableBatch durable;
    // Null for a single plan, which makes runConversion write that file on its own.
    DurableBatch* together = plans.size() > 1 ? &durable : nullptr;
    const int exitStatus = runBatch(
        plans.size(), [&](std::size_t index) { return runConversion(plans[index], settings, together, index); },
        {.jobs = settings.jobs, .quiet = settings.quiet, .durable = together}, console);
    // Has to follow the batch: only then is it known which of the folders made for this run
    // received no file.
    removeFoldersLeftEmpty(settings.madeFolders);
    return exitStatus;
}

}  // namespace vantrixer::cli
