/*
 * Reads the command line in two passes that share the same rule for "--". startAction looks for
 * help and version requests, which need no window; readStartArguments then settles on one file or
 * a refusal text. Nothing here opens a file, and its kind is judged by its extension alone.
 */
#include "app/start_arguments.h"

#include "convert/file_edge.h"

#include <algorithm>

namespace vantrixer::app {
namespace {

// The help text repeats this line as its first, so the two have to change together.
constexpr const char* usageText = "Usage: vantrixer [FILE.sgm | FILE.sv0]";

std::string quoted(const std::string& argument)
{
    return "\"" + argument + "\"";
}

bool isOption(const std::string& argument)
{
    // A lone "-" is taken as a file name, not as an option.
    return argument.size() > 1 && argument.front() == '-';
}

}  // namespace

const char* const startHelpText =
    "Usage: vantrixer [FILE.sgm | FILE.sv0]\n"
    "Opens the Vantrixer window, which converts save states between the VBA emulator (.sgm)\n"
    "and the Vantrix emulator (.sv0). Given a file, it converts it as if it had been dropped\n"
    "on the window: a .sgm becomes a .sv0 next to it; a .sv0 asks for the game's cartridge\n"
    "image and becomes a .sgm in the cartridge's folder. An existing, different file is\n"
    "replaced only when you say so.\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "      --         end of the options: a file name may begin with a dash\n"
    "\n"
    "Many files at once, and more: vantrixer-cli --help\n";

const char* const startVersionText = "vantrixer 1.0.0\n";

StartAction startAction(const std::vector<std::string>& arguments)
{
    // The first match wins and unknown options are passed over: "--foo --help" still prints the
    // help. After "--" nothing is looked at, so "-- --help" opens the window.
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        if (argument == "--help" || argument == "-h") {
            return StartAction::printHelp;
        }
        if (argument == "--version") {
            return StartAction::printVersion;
        }
    }
    return StartAction::openWindow;
}

StartArguments readStartArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // Only the first "--" is dropped; a second one is a file name.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && isOption(argument)) {
            // The first unknown option refuses the whole command line, even if a file came before
            // it. Help and version requests count as unknown here too, so startAction has to be
            // asked first.
            return {std::nullopt, "Unknown option " + quoted(argument) + ".\n\n" + usageText};
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        return {};
    }
    // With several files none is picked, so the refusal can truthfully say that nothing was
    // converted.
    if (files.size() > 1) {
        return {std::nullopt, "Vantrixer opens one save state at a time, but was given " +
                                  std::to_string(files.size()) + " files. Nothing was converted.\n\n" + usageText};
    }
    return {files.front(), {}};
}

std::string notASaveStateText(const std::string& argument)
{
    return quoted(argument) +
           " is neither a VBA save state (.sgm) nor a Vantrix save state (.sv0), so it was not converted.";
}

std::optional<SaveStateKind> saveStateKindOf(const std::filesystem::path& file)
{
    std::string extension = utf8Name(file.extension());
    // Lowers only A to Z, whatever the locale: ".SGM" becomes ".sgm". A file named just ".sgm" has
    // no extension for std::filesystem and gets no kind.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (extension == ".sgm") {
        return SaveStateKind::sgm;
    }
    if (extension == ".sv0") {
        return SaveStateKind::sv0;
    }
    return std::nullopt;
}

}  // namespace vantrixer::app
