/*
 * Holds the constant table that drives the command line: each row ties a command's name to its
 * help texts, its options and the function that runs it. The dispatcher finds a row by name and
 * calls its function, which can have parseCommand look up the same row to parse the options and
 * print the help. An option is therefore accepted by a command only if it stands in that command's
 * list. All of it is constexpr data that lasts for the whole run, so pointers and spans into it
 * never go stale.
 */
#include "cli/command_table.h"

#include "cli/auto_convert_command.h"
#include "cli/convert_commands.h"
#include "cli/diff_command.h"
#include "cli/extract_save_command.h"
#include "cli/info_command.h"
#include "cli/preview_command.h"

#include <algorithm>

namespace vantrixer::cli {
namespace {

// Options that several commands take, each described once.
constexpr OptionSpec help{"help", 'h', false, {}, "show this help"};
// The entries follow one pattern: long name, letter, whether a value follows, the word that stands
// for the value, and the description. A letter of 0 leaves just the long name, and an option
// without a value has {} for the word. parseCommand asks for "help" and "version" by these long
// names, so renaming either here would stop it from being answered.
constexpr OptionSpec version{"version", 'V', false, {}, "show the version"};
// Line breaks inside a description are set by hand, so rewording a text means placing its \n
// again.
constexpr OptionSpec conversionOutput{"output", 'o', true, "FILE",
                                      "write the output to FILE (one input only; its folder\nis made if missing); - for standard output"};
constexpr OptionSpec conversionOutDir{"out-dir", 0, true, "DIR", "write the outputs into DIR (made if missing)"};
// The default named here holds for to-sgm and convert. The usage line of to-mgba asks for --rom or
// --rom-dir, so that command describes both itself under the same names.
constexpr OptionSpec rom{"rom", 'r', true, "FILE",
                         "the game's cartridge image (.gba), for every .sv0 input\n(default: <its name>.gba beside each one)"};
constexpr OptionSpec romDir{"rom-dir", 0, true, "DIR",
                            "find each .sv0's cartridge image in DIR as <its name>.gba"};
// This text only tells the range; parseSlot enforces it with firstSlot and lastSlot, so a new
// limit has to be changed in both places.
constexpr OptionSpec slot{"slot", 's', true, "N", "name .sgm outputs for save slot N, 1 to 10 (default 1)"};
// The default matches defaultJobCount, which falls back to 1 when the number of processors is
// unknown. parseJobCount also sets an upper limit of 1,024 that the text does not mention.
constexpr OptionSpec jobs{"jobs", 'j', true, "N", "convert N files at a time (default: one per processor)"};
// It answers to the same --jobs and -j as the entry above and differs in its wording and line
// break, so a command may list one of the two but not both.
constexpr OptionSpec extractJobs{"jobs", 'j', true, "N", "extract N files at a time (default: one per\nprocessor)"};
constexpr OptionSpec force{"force", 'f', false, {}, "replace existing output files"};
constexpr OptionSpec strict{"strict", 0, false, {}, "fail, writing nothing, when a conversion would warn"};
constexpr OptionSpec unchecked{"unchecked", 0, false, {},
                               "convert, with a warning, a state that no emulator writes"};
// extract-save and preview take this entry too, as their closing notes also promise a progress bar
// on a terminal.
constexpr OptionSpec conversionQuiet{"quiet", 'q', false, {}, "print nothing on success, and no progress bar"};
constexpr OptionSpec quiet{"quiet", 'q', false, {}, "print nothing on success"};
// With -o - standard output carries the converted file, and trace lines mixed into it would spoil
// the data; hence the other stream.
constexpr OptionSpec trace{"trace", 0, false, {},
                           "print the diagnostic trace lines on standard output\n(on standard error with -o -)"};

// Closes the help of to-sv0, to-sgm, to-mgba and convert, so each sentence has to hold for all
// four. The compiler joins the pieces without adding anything between them, which is why each ends
// in its own \n. The status 130 is 128 + 2, the number of the interrupt signal that Ctrl-C sends.
constexpr std::string_view conversionNotes =
    "A file that fails does not stop the others. With several inputs the last line\n"
    "says \"N converted, M failed\", and on a terminal a progress bar shows meanwhile.\n"
    "An input named - is read from standard input, and then needs -o. An output that\n"
    "is an input, however spelled, is refused. An existing device or FIFO is written\n"
    "through (no --force needed); a link keeps pointing at its replaced target.\n"
    "Ctrl-C stops cleanly: finished files stay, none is left half-written.\n"
    "Exit status: 0 when every file was converted, 1 when one failed, 2 for a usage error,\n"
    "130 when interrupted (128 + the signal).\n";

// There is no --slot, because the output's name carries none: game1.sgm gives game.sv0. No
// cartridge option is listed either. --base is described in place, not shared, since the earlier
// file has to be in the format of the output, which is .sv0 here and .sgm for to-sgm.
constexpr OptionSpec toSv0Options[] = {
    conversionOutput, conversionOutDir,
    {"base", 0, true, "FILE", "take what a .sgm does not carry from this earlier .sv0"},
    jobs, force, strict, unchecked, conversionQuiet, trace, help, version,
};

// This direction needs more from the user than to-sv0: the cartridge image supplies the game
// title, and the slot becomes part of the output's name, so slot 3 turns game.sv0 into game3.sgm.
constexpr OptionSpec toSgmOptions[] = {
    rom, romDir, conversionOutput, conversionOutDir, slot,
    {"base", 0, true, "FILE", "take what a .sv0 does not carry from this earlier .sgm"},
    jobs, force, strict, unchecked, conversionQuiet, trace, help, version,
};

// Slots end at 9 here, not at 10, so the shared slot entry would state a wrong range. The
// cartridge entries have their own texts as well, because the title and CRC-32 are checked against
// the image. No --base is offered.
constexpr OptionSpec toMgbaOptions[] = {
    {"rom", 'r', true, "FILE", "the game's cartridge image (.gba): mGBA checks its title\nand CRC-32"},
    {"rom-dir", 0, true, "DIR", "find each state's cartridge image in DIR as <game>.gba"},
    conversionOutput, conversionOutDir,
    {"slot", 's', true, "N", "name outputs for save slot N, 1 to 9 (default 1)"},
    jobs, force, strict, unchecked, conversionQuiet, trace, help, version,
};

// One run can convert in both directions, so this is what to-sv0 and to-sgm take together, less
// --base: a base has to be in the output's format, and that can change from file to file here. The
// cartridge and slot options matter to the .sv0 inputs, whose outputs are .sgm files.
constexpr OptionSpec convertOptions[] = {
    rom, romDir, conversionOutput, conversionOutDir, slot, jobs, force, strict, unchecked, conversionQuiet,
    trace, help, version,
};

// The command only prints, so it has no options for outputs, overwriting or jobs.
constexpr OptionSpec infoOptions[] = {
    {"json", 0, false, {}, "print one JSON object per file, one per line"},
    help, version,
};

// --quiet is described anew because it means something else here: it drops the list of differences
// and leaves the exit status as the only answer, where in the conversions it silences messages and
// the progress bar.
constexpr OptionSpec diffOptions[] = {
    {"significant", 0, false, {}, "leave out the fields that a .sv0 does not hold"},
    {"quiet", 'q', false, {}, "list nothing, only set the exit status"},
    help, version,
};

// The three words offered for --type are the ones parseSaveMemory accepts, in lower case only:
// "SRAM" gives nothing. Another kind of memory would need its word in both places. There is no
// --rom, as the save's bytes come from the state alone.
constexpr OptionSpec extractSaveOptions[] = {
    {"output", 'o', true, "FILE",
     "write the save to FILE (one state only; its\nfolder is made if missing); - for standard\noutput"},
    {"out-dir", 0, true, "DIR", "write the saves into DIR (made if missing)"},
    {"type", 't', true, "eeprom|sram|flash", "the memory the game saves to"},
    {"size", 0, true, "BYTES",
     "the save's size: 512 or 8192 for EEPROM, 32768 or\n65536 for SRAM, 65536 or 131072 for flash"},
    {"unchecked", 0, false, {}, "extract, with a warning, from a state that no\nemulator writes"},
    extractJobs,
    {"force", 'f', false, {}, "replace existing output files"},
    conversionQuiet, help, version,
};

// The scale applies to both directions, so the picture grows with its square: the 240 x 160 frame
// becomes 480 x 320 at 2 and 3,840 x 2,560 at 16, which is 256 times the pixels.
constexpr OptionSpec previewOptions[] = {
    {"output", 'o', true, "FILE", "write the picture to FILE (one state only; its folder\nis made if missing)"},
    {"out-dir", 0, true, "DIR", "write the pictures into DIR"},
    {"scale", 0, true, "N", "enlarge each pixel to N x N, 1 to 16 (default 1)"},
    {"jobs", 'j', true, "N", "draw N pictures at a time (default: one per processor)"},
    {"force", 'f', false, {}, "replace existing pictures"},
    conversionQuiet, help, version,
};

// Rows are filled by position, so a field added in the middle of Command has to be added to each
// of them. Names must be unique, since findCommand returns the first match. A row called "help"
// would never run, because the dispatcher takes that word before it searches here. The texts are
// plain literals, and nothing ties the defaults, limits and exit statuses they promise to the code
// that carries them out: a change in a command's behaviour has to be repeated in its row.
constexpr Command table[] = {
    {"to-sv0", "IN.sgm... [-o OUT.sv0]", "convert VBA save states to .sv0",
     "Usage: vantrixer-cli to-sv0 [OPTION]... IN.sgm...\n"
     "Convert VBA emulator save states (.sgm) into Vantrix save states (.sv0).\n"
     "Without -o each output is written next to its input, named after the game:\n"
     "game1.sgm (slot 1 of game.gba) gives game.sv0.\n",
     toSv0Options, 22, conversionNotes, runToSv0},
    {"to-sgm", "IN.sv0... --rom GAME.gba", "convert .sv0 save states to .sgm",
     "Usage: vantrixer-cli to-sgm [OPTION]... IN.sv0... [--rom GAME.gba | --rom-dir DIR]\n"
     "Convert Vantrix save states (.sv0) into VBA emulator save states (.sgm).\n"
     "The cartridge image supplies the game title. Without --rom and --rom-dir each\n"
     "IN.sv0 takes the cartridge image of its name beside it (game.gba for game.sv0),\n"
     "which every one must have. Without -o each output is written into the\n"
     "cartridge's folder as <name of IN>N.sgm, N being the slot (default 1). The VBA\n"
     "emulator running rom.gba looks for slot N in romN.sgm: a warning names that file\n"
     "when the output is called otherwise (real.sv0 with --rom rom.gba gives real1.sgm).\n",
     toSgmOptions, 22, conversionNotes, runToSgm},
    {"to-mgba", "STATE... --rom GAME.gba", "convert .sgm or .sv0 states to mGBA states",
     "Usage: vantrixer-cli to-mgba [OPTION]... STATE... (--rom GAME.gba | --rom-dir DIR)\n"
     "Convert VBA (.sgm) or Vantrix (.sv0) save states, told by their content, into state\n"
     "files of the mGBA emulator 0.10: a PNG of the screen holding the state and the\n"
     "battery save, as mGBA's own windows write them. The cartridge image supplies the\n"
     "title, game code and CRC-32 that mGBA checks. Without -o each output is written\n"
     "beside the cartridge as <cartridge name>.ssN, N being the slot (default 1).\n"
     "What one emulator keeps and the other has no place for (each one's sound channels'\n"
     "inner state, a save chip's command under way) is named in a warning.\n",
     toMgbaOptions, 22, conversionNotes, runToMgba},
    {"convert", "FILE... [--rom GAME.gba]", "convert each file into the other format",
     "Usage: vantrixer-cli convert [OPTION]... FILE...\n"
     "Convert each save state into the other emulator's format, telling the format from\n"
     "the content, not the name: a gzip stream, or an uncompressed image of the .sgm\n"
     "layout, is a VBA state and becomes a .sv0; a file of 505,766 to 512,000 bytes is\n"
     "a Vantrix state and becomes a .sgm, which needs the game's cartridge image (without\n"
     "--rom and --rom-dir, the one of its name beside it: game.gba for game.sv0).\n"
     "Anything else is refused with the reason. Outputs are named as by to-sv0 and to-sgm.\n",
     convertOptions, 22, conversionNotes, runConvert},
    {"info", "FILE... [--json]", "show what save states hold",
     "Usage: vantrixer-cli info [OPTION]... FILE...\n"
     "Show what each save state (.sgm or .sv0, told by its content) holds: its format and\n"
     "size, for a .sgm the version and the game title (all 16 bytes: a title of up to 12\n"
     "letters shows the game code after it, other bytes after the title show in hex), the\n"
     "program counter, ARM or Thumb state, the processor mode, the condition flags (NZCV;\n"
     "'-' for a clear flag), the display mode and the layers and windows it switches on,\n"
     "what the picture shows (the layers in front somewhere, or white for a forced blank),\n"
     "whether the EEPROM is in use, the save type as the VBA emulator numbers it (0 not\n"
     "decided yet, 1 SRAM, 2 flash, 3 EEPROM, 5 none), the memory its battery save comes\n"
     "from (the EEPROM once the game has used it, whatever the save type), the EEPROM and\n"
     "flash sizes (for a 128 KiB flash also whether its second half, which a .sv0 cannot\n"
     "carry, holds data), whether direct sound A is on, which timers run and, for each one\n"
     "that does, its counter, its prescaler and the cycles gone by since its last step\n"
     "(counted so for every version: a version 9 file's count of cycles left is shown\n"
     "converted). A .sv0 records neither size.\n"
     "A state that no emulator writes is shown too, with the reason it is not converted.\n"
     "A FILE named - is read from standard input.\n",
     infoOptions, 17,
     "Exit status: 0 when every file was read, 1 when one could not be, 2 for a usage error.\n", runInfo},
    {"diff", "A B", "list the fields in which two states differ",
     "Usage: vantrixer-cli diff [OPTION]... A B\n"
     "Compare two save states, each a .sgm or a .sv0 (told by its content), field by\n"
     "field. A .sv0 is first translated into the VBA emulator's form, so both are seen\n"
     "the same way: the registers, every variable of the .sgm variable lists and the\n"
     "memory areas. The first two lines name A and B; then each field that differs is\n"
     "listed with A's value and B's; for a block of memory, the number of differing bytes\n"
     "and the offset and values of the first. When both are .sgm files their version and\n"
     "game title (all 16 bytes) are compared too. Equal states give \"no differences\".\n"
     "A field that a .sv0 does not hold (the picture buffer, most of the sound state, the\n"
     "EEPROM's and flash memory's own state, the second half of the flash memory, the\n"
     "version) is marked \"(not in a .sv0)\": a round trip through a .sv0 without --base\n"
     "gives it its initial value, which tells nothing about the game.\n"
     "A or B named - is read from standard input.\n",
     diffOptions, 20,
     "Exit status: 0 when the states are equal (with --significant: in every field a .sv0\n"
     "holds), 1 when they differ, 2 for a usage error or a file that cannot be read.\n",
     runDiff},
    {"extract-save", "FILE... [-o OUT.sav]", "write the games' battery saves",
     "Usage: vantrixer-cli extract-save [OPTION]... FILE...\n"
     "Write the game's battery save, the part of a save state (.sgm or .sv0) that the game\n"
     "itself keeps, as the raw .sav file the VBA emulator writes for it. As in the\n"
     "emulator, a game that has used its EEPROM saves the EEPROM's bytes, whatever its\n"
     "save type; otherwise the save type says which memory that is: 1 (SRAM) gives 65,536\n"
     "bytes, 2 (flash) the flash memory, 3 (EEPROM) the EEPROM's bytes. For 0 (not decided\n"
     "yet), 4 and 5 (none), --type must say it. A --type naming another memory than the\n"
     "state's is followed, with a warning. A .sv0 records\n"
     "neither the EEPROM's size (give --size) nor the flash size, and holds only the first\n"
     "64 KiB of a flash save. A state that no emulator writes is refused.\n"
     "Without -o the output is written next to FILE, named after the game:\n"
     "game1.sgm (slot 1 of game.gba) gives game.sav.\n",
     extractSaveOptions, 31,
     "A file that fails does not stop the others. With several inputs the last line\n"
     "says \"N converted, M failed\", and on a terminal a progress bar shows meanwhile.\n"
     "Two states with one output name (game1.sgm and game2.sgm both give game.sav):\n"
     "the later one is refused.\n"
     "Exit status: 0 when every save was written, 1 when one was not, 2 for a usage error.\n",
     runExtractSave},
    {"preview", "STATE... [-o OUT.png]", "write the picture each state shows",
     "Usage: vantrixer-cli preview [OPTION]... STATE...\n"
     "Write the picture each save state (.sgm or .sv0, told by its content) shows, as a PNG\n"
     "file: the 240 x 160 frame drawn from the state's video memory, palette, sprites and\n"
     "display registers. Without -o or --out-dir the picture is written next to the state,\n"
     "named after it: game1.sgm gives game1.png.\n",
     previewOptions, 22,
     "A state that fails does not stop the others. With several states the last line\n"
     "says \"N written, M failed\", and on a terminal a progress bar shows meanwhile.\n"
     "Of two states whose pictures would have one name, the later one is refused.\n"
     "Exit status: 0 when every picture was written, 1 when one was not, 2 for a usage error.\n", runPreview},
};

}  // namespace

// A view of the static table in row order, valid for the whole run; the caller owns nothing. The
// dispatcher collects the names from it for its suggestions, so a new row is suggested without
// further work.
std::span<const Command> commands()
{
    return table;
}

// The whole name must match, case included: "to-sv" and "To-sv0" both give null, and there are no
// abbreviations. A caller passing a word typed by the user has to test for null before using the
// result.
const Command* findCommand(std::string_view name)
{
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const Command& command) { return command.name == name; });
    // Searching a plain array yields a pointer to the row itself, which can be handed out as it
    // is. The end pointer refers to no row, so it is turned into null.
    return found == std::end(table) ? nullptr : found;
}

}  // namespace vantrixer::cli
