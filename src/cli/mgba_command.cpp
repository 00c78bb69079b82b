/*
 * Runs the commands that go to and from mGBA state files: conversion to one, conversion from one
 * to .sgm or .sv0, and the info listing. One small parser serves both directions; takesMgbaInput
 * looks at the arguments first, and runFromMgba parses the same arguments again once it has said
 * yes. A conversion checks its output name before it reads a state, so a refused name costs no
 * work. What a conversion could not carry over is shown as warnings and leaves the exit status a
 * success.
 */
#include "cli/mgba_command.h"

#include "cli/help_text.h"
#include "cli/terminal_text.h"
#include "convert/mgba_conversion.h"
#include "convert/state_files.h"
#include "convert/file_edge.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vantrixer::cli {
namespace {

// An empty error means the arguments were understood; an empty rom or output means the option was
// not given, which is how the callers know to pick a default or refuse.
struct Parsed {
    std::vector<std::filesystem::path> inputs;
    std::optional<std::filesystem::path> rom;
    std::optional<std::filesystem::path> output;
    bool force = false;
    bool help = false;
    std::string error;
};

// Stops at the first mistake, so what follows it is not looked at: "-h --bogus" sets both help and
// error, but "--bogus -h" sets only the error. If --rom or -o is repeated, the last value wins.
Parsed parse(std::span<const std::string> arguments)
{
    Parsed parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "-h" || a == "--help") {
            parsed.help = true;
        } else if (a == "-f" || a == "--force") {
            parsed.force = true;
        } else if (a == "--rom" || a == "-o") {
            // The next argument is taken as the value whatever it looks like: "-o -f" names a file
            // "-f" and does not set force.
            if (!hasValue) {
                parsed.error = "option '" + a + "' needs a value";
                return parsed;
            }
            (a == "--rom" ? parsed.rom : parsed.output) = pathFromUtf8(arguments[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" fails the length test above and is kept as an input name.
            parsed.error = "unknown option '" + a + "'";
            return parsed;
        } else {
            parsed.inputs.push_back(pathFromUtf8(a));
        }
    }
    return parsed;
}

void warnAll(const Console& console, const std::string& shown, const std::vector<std::string>& notes)
{
    for (const std::string& note : notes) {
        reportError(console, "warning: " + shown + ": " + note);
    }
}

// With force the file system is not asked at all.
bool outputTaken(const Console& console, const std::filesystem::path& output, bool force)
{
    // The error_code overload does not throw; a look-up that fails counts as no file there, and
    // the write is left to report the trouble.
    std::error_code error;
    if (!force && std::filesystem::exists(output, error)) {
        reportError(console, utf8Name(output) + " exists already; -f replaces it");
        return true;
    }
    return false;
}

// The title is a fixed-size field, so a name that fills it has no closing zero: the loop ends at
// the field's end or at the first zero, whichever comes first.
std::string titleOf(const MgbaRecord& record)
{
    std::string text;
    for (std::uint8_t c : record.title) {
        if (c == 0) {
            break;
        }
        text += static_cast<char>(c);
    }
    return text;
}

// Reads the whole state before it prints anything, so a file that fails gives one error line and
// no half listing.
int printInfo(const std::filesystem::path& input, const Console& console)
{
    std::unique_ptr<MachineState> state = makeMachineState();
    MgbaRead read;
    if (Outcome outcome = readMgbaState(input, *state, read); !outcome) {
        reportError(console, utf8Name(input) + ": " + outcome.reason());
        return exitFailure;
    }
    // Relies on the read above having succeeded, which is what fills in the record.
    const MgbaRecord& record = *read.file.record;
    // The version is counted from the base magic: a magic of base + 7 is version 7.
    const std::uint32_t version = record.versionMagic - mgbaMagicBase;
    // Bit 5 of the ARM status register is set while the processor runs Thumb code.
    const bool thumb = (record.cpsr & 0x20) != 0;
    // Null when the file has no such block, shown as "none" below.
    const MgbaExtra* battery = read.file.extra(mgba_extra::savedata);
    char line[160];
    std::fprintf(console.out, "%s\n", terminalSafe(utf8Name(input)).c_str());
    std::fprintf(console.out, "  format           mGBA save state (%s)\n",
                 read.file.container == MgbaContainer::png ? "PNG with the state record" : "raw state record");
    std::fprintf(console.out, "  version          %u (%s)\n", version, version == mgbaRecordVersion ? "known" : "older");
    std::fprintf(console.out, "  title            %s, game code %s\n", terminalSafe(titleOf(record)).c_str(),
                 terminalSafe(std::string(record.gameCode.begin(), record.gameCode.end())).c_str());
    // The stored r15 is taken to be one instruction ahead, 2 bytes in Thumb and 4 in ARM:
    // 0x08000104 is shown as 0x08000100 in ARM state and as 0x08000102 in Thumb state.
    std::snprintf(line, sizeof line, "0x%08X, %s state", record.gprs[15] - (thumb ? 2u : 4u), thumb ? "Thumb" : "ARM");
    std::fprintf(console.out, "  program counter  %s\n", line);
    // The mode is the low five bits; the mask drops the Thumb bit and the flags, so 0x6000003F
    // shows 0x1F.
    std::fprintf(console.out, "  processor mode   0x%02X\n", record.cpsr & 0x1F);
    std::fprintf(console.out, "  cartridge CRC-32 0x%08X\n", record.romCrc32);
    // Goes through a signed byte so that 0xFF is shown as -1, not 255.
    std::fprintf(console.out, "  save chip        type %d\n", static_cast<int>(static_cast<std::int8_t>(record.savedata.type)));
    // The temporary string lives until the end of this whole statement, so its c_str() is still
    // valid while fprintf reads it.
    std::fprintf(console.out, "  battery save     %s\n",
                 battery ? (std::to_string(battery->data.size()) + " bytes").c_str() : "none");
    return exitSuccess;
}

}  // namespace

// Help is looked at before the error, so a request for help that came ahead of a mistake is still
// answered.
int runToMgba(std::span<const std::string> arguments, const Console& console)
{
    const Parsed parsed = parse(arguments);
    if (parsed.help) {
        std::fputs(commandHelp(*findCommand("to-mgba")).c_str(), console.out);
        return exitSuccess;
    }
    if (!parsed.error.empty()) {
        return usageError(console, "to-mgba", parsed.error);
    }
    if (parsed.inputs.size() != 1) {
        return usageError(console, "to-mgba", parsed.inputs.empty() ? "no save state given" : "one save state at a time");
    }
    if (!parsed.rom) {
        return usageError(console, "to-mgba", "--rom GAME.gba is needed: mGBA checks the cartridge's title and CRC-32");
    }
    // The default name comes from the cartridge file, not from the save state.
    const std::filesystem::path output = parsed.output ? *parsed.output : mgbaOutputName(*parsed.rom);
    if (outputTaken(console, output, parsed.force)) {
        return exitFailure;
    }
    std::unique_ptr<MachineState> state = makeMachineState();
    const MgbaWriteResult result = convertToMgba(*state, parsed.inputs.front(), *parsed.rom, output, TraceSink());
    if (!result.outcome) {
        reportError(console, utf8Name(parsed.inputs.front()) + ": " + result.outcome.reason());
        return exitFailure;
    }
    warnAll(console, utf8Name(parsed.inputs.front()), result.notCarried);
    std::fprintf(console.out, "wrote %s\n", terminalSafe(utf8Name(output)).c_str());
    return exitSuccess;
}

// One mGBA file among the inputs is enough for a yes, so runFromMgba has to deal with mixed lists.
// Arguments this parser does not understand, and requests for help, give a no.
bool takesMgbaInput(std::string_view command, std::span<const std::string> arguments)
{
    if (command != "to-sgm" && command != "to-sv0" && command != "info") {
        return false;
    }
    const Parsed parsed = parse(arguments);
    if (!parsed.error.empty() || parsed.help) {
        return false;
    }
    for (const std::filesystem::path& input : parsed.inputs) {
        if (isMgbaStateFile(input)) {
            return true;
        }
    }
    return false;
}

// Call it only after takesMgbaInput said yes to the same arguments: parse errors and help are not
// looked at again here, and a command other than info and to-sgm is treated as to-sv0.
int runFromMgba(std::string_view command, std::span<const std::string> arguments, const Console& console)
{
    const Parsed parsed = parse(arguments);
    if (command == "info") {
        // One bad file does not stop the listing, but the failure it sets stays to the end.
        int status = exitSuccess;
        for (const std::filesystem::path& input : parsed.inputs) {
            if (!isMgbaStateFile(input)) {
                reportError(console, utf8Name(input) + ": info shows mGBA state files one kind at a time; "
                                                       "give the other files in a call of their own");
                status = exitFailure;
            } else if (printInfo(input, console) != exitSuccess) {
                status = exitFailure;
            }
        }
        return status;
    }
    const std::string name(command);
    if (parsed.inputs.size() != 1 || (parsed.output && parsed.inputs.size() != 1)) {
        return usageError(console, name, "an mGBA state file is converted one at a time");
    }
    const std::filesystem::path& input = parsed.inputs.front();
    const bool toSgm = command == "to-sgm";
    std::filesystem::path output = parsed.output ? *parsed.output : input;
    if (!parsed.output) {
        // game.ss1 gives game1.sgm (slot 1 of VBA) or game.sv0, beside it.
        output.replace_extension(toSgm ? "" : ".sv0");
        if (toSgm) {
            // += adds plain text without a path separator, so "game" becomes "game1.sgm" and not a
            // file inside a folder.
            output += "1.sgm";
        }
    }
    if (outputTaken(console, output, parsed.force)) {
        return exitFailure;
    }
    std::unique_ptr<MachineState> state = makeMachineState();
    MgbaRead read;
    if (Outcome outcome = readMgbaState(input, *state, read); !outcome) {
        reportError(console, utf8Name(input) + ": " + outcome.reason());
        return exitFailure;
    }
    // A failed read is reported under the input's name, a failed write under the output's.
    if (Outcome written = writeMgbaStateAs(*state, read, output, toSgm); !written) {
        reportError(console, utf8Name(output) + ": " + written.reason());
        return exitFailure;
    }
    warnAll(console, utf8Name(input), read.notCarried);
    std::fprintf(console.out, "wrote %s\n", terminalSafe(utf8Name(output)).c_str());
    return exitSuccess;
}

}  // namespace vantrixer::cli
