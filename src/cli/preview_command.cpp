#include "convert/file_edge.h"
#include "cli/preview_command.h"

#include "cli/batch.h"
#include "cli/command_support.h"
#include "cli/conversion_jobs.h"
#include "cli/terminal_text.h"
#include "convert/picture_files.h"
#include "picture/rgb_image.h"

#include <system_error>
#include <vector>

namespace vantrixer::cli {

namespace {

std::filesystem::path pictureName(const std::filesystem::path& input, const ParsedArguments& args)
{
    if (const auto output = args.value("output")) {
        return pathFromUtf8(*output);
    }
    std::filesystem::path name = input.filename();
    name.replace_extension(".png");
    if (const auto folder = args.value("out-dir")) {
        return pathFromUtf8(*folder) / name;
    }
    return input.parent_path() / name;
}

std::optional<std::string> scaleMistake(const ParsedArguments& args)
{
    const auto text = args.value("scale");
    if (text && !parseWholeNumber(*text, 1, picture::largestScale)) {
        return "--scale takes a whole number from 1 to " + std::to_string(picture::largestScale) + ", not '" +
               *text + "'";
    }
    return std::nullopt;
}

// The picture of one state; its output name is decided and checked against the batch already.
// It is written through the conversions' file edge: the state itself is never its picture, an
// existing picture is kept unless forced, and a signal leaves no file half-written.
FileReport writePreview(const PlannedConversion& plan, const ParsedArguments& args, unsigned scale)
{
    FileReport report;
    if (plan.refusal) {
        report.error(*plan.refusal);
        return report;
    }
    const PictureResult result =
        writeStatePicture({.input = plan.input, .output = plan.output, .scale = scale, .fittedTo = std::nullopt, .force = args.has("force")});
    if (result.interrupted) {
        return FileReport{};  // counted as not done by the last line
    }
    if (!result) {
        report.error(result.line);
        return report;
    }
    if (!args.has("quiet")) {
        // With -o - standard output carries the picture itself.
        std::string& notes = isStandardOutput(plan.output) ? report.err : report.out;
        notes += terminalSafe(utf8Name(plan.input)) + " -> " + terminalSafe(utf8Name(plan.output)) + " (" +
                 std::to_string(result.width) + " x " + std::to_string(result.height) + ")\n";
    }
    report.succeeded = true;
    return report;
}

}  // namespace

int runPreview(std::span<const std::string> arguments, const Console& console)
{
    const InterruptionGuard stopCleanly;
    ParsedCommand parsed = parseCommand(arguments, "preview", console, OperandRule::atLeastOne, scaleMistake);
    if (!parsed.arguments) {
        return parsed.exitStatus;
    }
    const ParsedArguments& args = *parsed.arguments;
    if (args.has("output") && args.has("out-dir")) {
        return usageError(console, "preview", "give -o or --out-dir, not both");
    }
    if (args.has("output") && args.operands.size() != 1) {
        return usageError(console, "preview", "-o takes one state; use --out-dir for several");
    }
    if (const auto mistake = streamUsageMistake(args.operands, args.value("output"))) {
        return usageError(console, "preview", *mistake);
    }
    const unsigned scale = args.value("scale") ? *parseWholeNumber(*args.value("scale"), 1, picture::largestScale) : 1;
    unsigned jobs = defaultJobCount();
    if (const auto text = args.value("jobs")) {
        const auto parsedJobs = parseJobCount(*text);
        if (!parsedJobs) {
            return usageError(console, "preview", "-j takes a number of pictures at a time from 1 to 1024, not '" + *text + "'");
        }
        jobs = *parsedJobs;
    }
    if (const auto refusal = refusalToWriteTerminal(args.value("output"), "a picture")) {
        reportError(console, *refusal);
        return exitFailure;
    }
    // The folders made for --out-dir or -o, removed again if nothing went into them.
    std::vector<std::filesystem::path> madeFolders;
    const auto pathOf = [&](const char* option) -> std::optional<std::filesystem::path> {
        const auto value = args.value(option);
        return value ? std::optional(pathFromUtf8(*value)) : std::nullopt;
    };
    if (const auto refusal = makeOutputFolders(pathOf("out-dir"), pathOf("output"), madeFolders)) {
        reportError(console, *refusal);
        return exitFailure;
    }

    // Every name is decided before any picture is drawn, so that two states with one picture
    // name are told apart by their order on the command line, not by which thread is first.
    std::vector<PlannedConversion> plans;
    for (const std::string& name : args.operands) {
        PlannedConversion& plan = plans.emplace_back();
        plan.input = pathFromUtf8(name);
        plan.output = pictureName(plan.input, args);
        // Before anything is read: the state as its own picture, however it is spelled.
        plan.refusal = pictureOverwritesInput({.input = plan.input, .output = plan.output, .scale = 1, .fittedTo = std::nullopt, .force = false});
    }
    refuseClashes(plans, {.notDone = "no picture", .output = "picture", .alone = "preview it on its own with -o"});
    const int status = runBatch(
        plans.size(), [&](std::size_t index) { return writePreview(plans[index], args, scale); },
        {.jobs = jobs, .quiet = args.has("quiet"), .done = "written"}, console);
    removeFoldersLeftEmpty(madeFolders);
    return status;
}

}  // namespace vantrixer::cli
