#include "cli/cli.h"

#include "cli/auto_convert_command.h"
#include "cli/convert_commands.h"
#include "cli/diff_command.h"
#include "cli/extract_save_command.h"
#include "cli/info_command.h"
#include "cli/mgba_command.h"
#include "cli/preview_command.h"
#include "cli/terminal_text.h"

#include <string_view>

namespace vantrixer::cli {
namespace {

constexpr const char* generalHelp =
    "Usage: vantrixer-cli COMMAND [OPTION]... FILE...\n"
    "Convert Game Boy Advance save states between the VBA emulator (.sgm) and the\n"
    "Vantrix handheld emulator (.sv0), and look inside them.\n"
    "\n"
    "Commands:\n"
    "  to-sv0 IN.sgm... [-o OUT.sv0]         convert VBA save states to .sv0\n"
    "  to-sgm IN.sv0... --rom GAME.gba       convert .sv0 save states to .sgm\n"
    "  to-mgba STATE --rom GAME.gba          write a .sgm or .sv0 as an mGBA state (GAME.ss1)\n"
    "  convert FILE... [--rom GAME.gba]      convert each file into the other format\n"
    "  info FILE... [--json]                 show what save states hold\n"
    "  diff A B                              list the fields in which two states differ\n"
    "  extract-save FILE [-o OUT.sav]        write the game's battery save\n"
    "  preview STATE... [-o OUT.png]         write the picture each state shows\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help (or 'vantrixer-cli COMMAND --help')\n"
    "      --version  show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when a conversion failed, 2 for a usage error\n"
    "(diff: 0 equal, 1 different, 2 trouble).\n"
#ifdef _WIN32
    // No man pages on Windows: the download's own guide sits beside the program.
    "See also README.txt, next to vantrixer-cli.exe.\n";
#else
    "See also vantrixer-cli(1).\n";
#endif

constexpr const char* versionText = "vantrixer-cli 1.0.0\n";

}  // namespace

void reportError(const Console& console, const std::string& text)
{
    std::fprintf(console.err, "%s: %s\n", programName, terminalSafe(text).c_str());
}

int usageError(const Console& console, const std::string& command, const std::string& text)
{
    reportError(console, text);
    std::fprintf(console.err, "Try '%s%s%s --help' for more information.\n", programName,
                 command.empty() ? "" : " ", command.c_str());
    return exitUsage;
}

int run(std::span<const std::string> arguments, const Console& console)
{
    if (arguments.empty()) {
        return usageError(console, "", "no command given");
    }
    const std::string_view command = arguments.front();
    const auto rest = arguments.subspan(1);
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(generalHelp, console.out);
        return exitSuccess;
    }
    if (command == "--version") {
        std::fputs(versionText, console.out);
        return exitSuccess;
    }
    if (command == "to-mgba") {
        return runToMgba(rest, console);
    }
    if (takesMgbaInput(command, rest)) {
        return runFromMgba(command, rest, console);
    }
    if (command == "to-sv0") {
        return runToSv0(rest, console);
    }
    if (command == "to-sgm") {
        return runToSgm(rest, console);
    }
    if (command == "convert") {
        return runConvert(rest, console);
    }
    if (command == "info") {
        return runInfo(rest, console);
    }
    if (command == "diff") {
        return runDiff(rest, console);
    }
    if (command == "extract-save") {
        return runExtractSave(rest, console);
    }
    if (command == "preview") {
        return runPreview(rest, console);
    }
    return usageError(console, "", "unknown command '" + std::string(command) + "'");
}

}  // namespace vantrixer::cli
