#include "convert/file_edge.h"
#include "cli/preview_command.h"

#include "cli/command_support.h"
#include "convert/png_output.h"
#include "convert/state_loader.h"
#include "cli/terminal_text.h"
#include "picture/render_frame.h"

#include <set>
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
    if (const auto folder = args.value("out-dir")) {
        std::error_code error;
        std::filesystem::create_directories(pathFromUtf8(*folder), error);
        if (error) {
            reportError(console, *folder + ": cannot make the folder: " + error.message());
            return exitFailure;
        }
    }

    std::vector<std::filesystem::path> madeFolders;  // -o's, removed again if nothing went in
    if (const auto output = args.value("output")) {
        if (const auto refusal = makeOutputFolder(pathFromUtf8(*output), madeFolders)) {
            reportError(console, *refusal);
            return exitFailure;
        }
    }

    int status = exitSuccess;
    std::set<std::filesystem::path> written;
    for (const std::string& name : args.operands) {
        const std::filesystem::path input = pathFromUtf8(name);
        if (name == "-" && !args.has("output")) {
            reportError(console, "standard input has no name to form the picture's name from; give -o");
            status = exitFailure;
            continue;
        }
        const std::filesystem::path output = pictureName(input, args);
        const auto fail = [&](const std::string& text) {
            reportError(console, text);
            status = exitFailure;
        };
        if (sameFile(input, output)) {
            fail(utf8Name(output) + ": is the input itself; the picture would write over it");
            continue;
        }
        if (!written.insert(output.lexically_normal()).second) {
            fail(utf8Name(input) + ": its picture " + utf8Name(output) + " is another state's picture too");
            continue;
        }
        if (const auto refusal = refusalToReplace(output, args.has("force"))) {
            fail(*refusal);
            continue;
        }
        LoadedState loaded;
        if (Outcome read = loadState(input, loaded); !read) {
            fail(utf8Name(input) + ": " + read.reason());
            continue;
        }
        const picture::RgbImage image = picture::scaledImage(picture::renderFrame(*loaded.state), scale);
        if (Outcome saved = writePngFile(output, image); !saved) {
            fail(utf8Name(output) + ": " + saved.reason());
            continue;
        }
        if (!args.has("quiet")) {
            std::fprintf(console.out, "%s -> %s (%u x %u)\n", terminalSafe(utf8Name(input)).c_str(),
                         terminalSafe(utf8Name(output)).c_str(),
                         image.width, image.height);
        }
    }
    removeFoldersLeftEmpty(madeFolders);
    return status;
}

}  // namespace vantrixer::cli
