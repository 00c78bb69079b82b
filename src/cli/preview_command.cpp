#include "convert/file_edge.h"
#include "cli/preview_command.h"

#include "cli/batch.h"
#include "cli/command_support.h"
#include "cli/conversion_jobs.h"
#include "convert/png_output.h"
#include "convert/state_loader.h"
#include "cli/terminal_text.h"
#include "picture/render_frame.h"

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

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// The picture of one state; its output name is decided and checked against the batch already.
FileReport writePreview(const PlannedConversion& plan, const ParsedArguments& args, unsigned scale)
{
    FileReport report;
    const std::filesystem::path& input = plan.input;
    const std::filesystem::path& output = plan.output;
    const auto fail = [&](const std::string& text) {
        report.error(text);
        return report;
    };
    if (plan.refusal) {
        return fail(*plan.refusal);
    }
    if (sameFile(input, output)) {
        return fail(utf8Name(output) + ": is the input itself; the picture would write over it");
    }
    if (const auto refusal = refusalToReplace(output, args.has("force"))) {
        return fail(*refusal);
    }
    LoadedState loaded;
    if (Outcome read = loadState(input, loaded); !read) {
        return fail(utf8Name(input) + ": " + read.reason());
    }
    const picture::RgbImage image = picture::scaledImage(picture::renderFrame(*loaded.state), scale);
    if (Outcome saved = writePngFile(output, image); !saved) {
        return fail(utf8Name(output) + ": " + saved.reason());
    }
    if (!args.has("quiet")) {
        report.out += terminalSafe(utf8Name(input)) + " -> " + terminalSafe(utf8Name(output)) + " (" +
                      std::to_string(image.width) + " x " + std::to_string(image.height) + ")\n";
    }
    report.succeeded = true;
    return report;
}

}  // namespace

int runPreview(std::span<const std::string> arguments, const Console& console)
{
    ParsedCommand parsed = parseCommand(arguments, "preview", console);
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
    unsigned scale = 1;
    if (const auto text = args.value("scale")) {
        const auto parsedScale = parseWholeNumber(*text, 1, picture::largestScale);
        if (!parsedScale) {
            return usageError(console, "preview", "--scale takes a whole number from 1 to " + std::to_string(picture::largestScale) + ", not '" + *text + "'");
        }
        scale = *parsedScale;
    }
    unsigned jobs = defaultJobCount();
    if (const auto text = args.value("jobs")) {
        const auto parsedJobs = parseJobCount(*text);
        if (!parsedJobs) {
            return usageError(console, "preview", "-j takes a number of pictures at a time from 1 to 1024, not '" + *text + "'");
        }
        jobs = *parsedJobs;
    }
    if (const auto folder = args.value("out-dir")) {
        std::error_code error;
        std::filesystem::create_directories(pathFromUtf8(*folder), error);
        if (error) {
            reportError(console, *folder + ": cannot make the folder: " + error.message());
            return exitFailure;
        }
    }

    // Every name is decided before any picture is drawn, so that two states with one picture
    // name are told apart by their order on the command line, not by which thread is first.
    std::vector<PlannedConversion> plans;
    for (const std::string& name : args.operands) {
        PlannedConversion& plan = plans.emplace_back();
        plan.input = pathFromUtf8(name);
        if (name == "-" && !args.has("output")) {
            plan.refusal = "standard input has no name to form the picture's name from; give -o";
            continue;
        }
        plan.output = pictureName(plan.input, args);
    }
    refuseClashes(plans, {.notDone = "no picture", .output = "picture", .alone = "preview it on its own with -o"});
    return runBatch(
        plans.size(), [&](std::size_t index) { return writePreview(plans[index], args, scale); },
        {.jobs = jobs, .quiet = args.has("quiet"), .done = "written"}, console);
}

}  // namespace vantrixer::cli
