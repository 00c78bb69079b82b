#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrixer::app {

// What the program's command line asks for, the same on every desktop. Arguments are UTF-8
// text, without the program's name (and on Linux without the toolkit's own options).

// --help and --version are answered on standard output, without a window; "--" ends the
// options, so that a file named "--help" can still be opened.
enum class StartAction { openWindow, printHelp, printVersion };
StartAction startAction(const std::vector<std::string>& arguments);

extern const char* const startHelpText;
extern const char* const startVersionText;

// The one file to convert as if dropped on the window, or a refusal to tell the user
// before the window opens as usual. Neither for no arguments.
struct StartArguments {
    std::optional<std::string> file;
    std::string refusal;
};
StartArguments readStartArguments(const std::vector<std::string>& arguments);

// A named file that is neither kind of save state.
std::string notASaveStateText(const std::string& argument);

// The conversion a file's name calls for: ".sgm" or ".sv0" in any case; nothing for others.
enum class SaveStateKind { sgm, sv0 };
std::optional<SaveStateKind> saveStateKindOf(const std::filesystem::path& file);

}  // namespace vantrixer::app
