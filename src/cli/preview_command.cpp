#include "convert/file_edge.h"
#include "cli/preview_command.h"

#include "cli/batch.h"
#include "cli/command_support.h"
#include "cli/terminal_text.h"
#include "convert/picture_files.h"
#include "picture/rgb_image.h"

#include <map>
#include <system_error>
#include <vector>

namespace vantrixer::cli {

const char* const previewHelp =
    "Usage: vantrixer-cli preview [OPTION]... STATE...\n"
    "Write the picture each save state (.sgm or .sv0, told by its content) shows, as a PNG\n"
    "file: the 240 x 160 frame drawn from the state's video memory, palette, sprites and\n"
    "display registers. Without -o or --out-dir the picture is written next to the state,\n"
    "named after it: game1.sgm gives game1.png.\n"
    "\n"
    "  -o, --output FILE   write the picture to FILE (one state only; - for standard output)\n"
    "      --out-dir DIR   write the pictures into DIR\n"
    "      --scale N       enlarge each pixel to N x N, 1 to 16 (default 1)\n"
    "  -f, --force         replace existing output files\n"
    "  -q, --quiet         print nothing on success\n"
    "  -h, --help          show this help\n"
    "\n"
    "Exit status: 0 when every picture was written, 1 when one was not, 2 for a usage error,\n"
    "128 + the signal after SIGINT, SIGTERM or SIGHUP.\n";

namespace {

constexpr OptionSpec previewOptions[] = {
    {"output", 'o', true}, {"out-dir", 0, true},  {"scale", 0, true},
    {"force", 'f', false}, {"quiet", 'q', false}, {"help", 'h', false},
};

std::optional<std::string> scaleMistake(const ParsedArguments& args)
{
    const auto text = args.value("scale");
    if (text && !parseWholeNumber(*text, 1, picture::largestScale)) {
        return "--scale takes a whole number from 1 to " + std::to_string(picture::largestScale) + ", not '" +
               *text + "'";
    }
    return std::nullopt;
}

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

// One spelling per file ("a.png", "./a.png", "out/../a.png"), so that clashes show.
std::filesystem::path comparable(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : canonical;
}

struct PlannedPicture {
    PictureRequest request;
    std::optional<std::string> refusal;
};

// Everything refused before any file is read: the state itself as its own picture, two
// states with one picture, a picture over another state of the same command.
std::vector<PlannedPicture> planPictures(const ParsedArguments& args, unsigned scale)
{
    std::vector<PlannedPicture> plans;
    std::map<std::filesystem::path, std::size_t> inputs;
    for (const std::string& name : args.operands) {
        PlannedPicture plan;
        plan.request.input = pathFromUtf8(name);
        plan.request.output = pictureName(plan.request.input, args);
        plan.request.scale = scale;
        plan.request.force = args.has("force");
        inputs.emplace(comparable(plan.request.input), plans.size());
        plans.push_back(std::move(plan));
    }
    std::map<std::filesystem::path, std::size_t> outputs;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        PlannedPicture& plan = plans[i];
        const std::string input = utf8Name(plan.request.input);
        const std::string output = utf8Name(plan.request.output);
        const std::filesystem::path written = comparable(plan.request.output);
        const auto [claimed, isNew] = outputs.emplace(written, i);
        const auto other = inputs.find(written);
        if (const auto refusal = pictureOverwritesInput(plan.request)) {
            plan.refusal = *refusal;
        } else if (!isNew) {
            plan.refusal = input + ": its picture " + output + " is another state's picture too";
        } else if (other != inputs.end() && other->second != i && !isStandardStream(plan.request.output)) {
            plan.refusal = input + ": its picture " + output + " is another state of this command";
        }
    }
    return plans;
}

FileReport writePicture(const PlannedPicture& plan, bool quiet)
{
    FileReport report;
    if (plan.refusal) {
        report.error(*plan.refusal);
        return report;
    }
    const PictureResult result = writeStatePicture(plan.request);
    if (result.interrupted) {
        return FileReport{};  // counted as not done by the last line
    }
    if (!result) {
        report.error(result.line);
        return report;
    }
    if (!quiet) {
        // With -o - standard output carries the picture itself.
        std::string& notes = isStandardOutput(plan.request.output) ? report.err : report.out;
        notes += terminalSafe(utf8Name(plan.request.input)) + " -> " + terminalSafe(utf8Name(plan.request.output)) +
                 " (" + std::to_string(result.width) + " x " + std::to_string(result.height) + ")\n";
    }
    report.succeeded = true;
    return report;
}

}  // namespace

int runPreview(std::span<const std::string> arguments, const Console& console)
{
    const InterruptionGuard stopCleanly;
    ParsedCommand parsed = parseCommand(arguments, previewOptions, "preview", previewHelp, console, scaleMistake);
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
    if (const auto refusal = refusalToWriteTerminal(args.value("output"), "a picture")) {
        reportError(console, *refusal);
        return exitFailure;
    }
    std::vector<std::filesystem::path> madeFolders;
    if (const auto folder = args.value("out-dir")) {
        if (const auto refusal = makeOutputFolder(pathFromUtf8(*folder), madeFolders)) {
            reportError(console, *refusal);
            return exitFailure;
        }
    }
    const std::vector<PlannedPicture> plans = planPictures(args, scale);
    const bool quiet = args.has("quiet");
    const int status = runBatch(
        plans.size(), [&](std::size_t index) { return writePicture(plans[index], quiet); },
        {.jobs = defaultJobCount(), .quiet = quiet, .done = "written"}, console);
    removeEmptyFolders(madeFolders);
    return status;
}

}  // namespace vantrixer::cli
