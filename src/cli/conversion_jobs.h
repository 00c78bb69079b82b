#pragma once

#include "cli/arguments.h"
#include "cli/batch.h"
#include "cli/cli.h"
#include "convert/conversion.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrixer::cli {

// The options that the conversion commands share, checked.
struct ConversionSettings {
    std::optional<std::filesystem::path> output;  // -o: only with one input
    std::optional<std::filesystem::path> outDir;
    std::optional<std::filesystem::path> rom;
    std::optional<std::filesystem::path> romDir;
    std::optional<std::filesystem::path> base;
    int slot = 1;
    bool force = false;
    bool strict = false;
    bool unchecked = false;
    bool quiet = false;
    bool trace = false;
    unsigned jobs = 1;
    // The folders made for --out-dir, deepest first: removed again if nothing went into them.
    std::vector<std::filesystem::path> madeFolders;
};

// Reads the shared options of `command`; on a mistake reports it and returns nothing, with
// the usage status in `exitStatus`.
std::optional<ConversionSettings> readConversionSettings(const ParsedArguments& arguments,
                                                         const char* command, const Console& console,
                                                         int& exitStatus);

// One input with everything decided before any file is written. A refusal found while
// planning (its direction cannot be told, its output is another file's too) fails the file
// without touching anything.
struct PlannedConversion {
    std::filesystem::path input;
    Direction direction = Direction::toSv0;
    std::filesystem::path cartridge;
    std::filesystem::path output;
    std::optional<std::string> refusal;
    std::string note;  // said before the result: the cartridge image found beside the input
    // The output's name is not the one the VBA emulator looks for with this cartridge: a
    // warning once the inputs are judged, a refusal with --strict.
    std::optional<std::string> nameWarning;
    // The input, when its kind was told by reading it: the conversion reads it from here.
    std::shared_ptr<const InputFile> opened;
};

// The output name and cartridge of `input` converted in `direction`. Without --rom and
// --rom-dir, `cartridgeBesideInput` takes the cartridge image named after the input beside it.
PlannedConversion planConversion(const std::filesystem::path& input, Direction direction,
                                 const ConversionSettings& settings, bool cartridgeBesideInput = false);

// game.gba beside game.sv0: the cartridge image a .sv0 converted without --rom or --rom-dir
// uses, when that file exists (standard input has no name, so none).
std::filesystem::path cartridgeBeside(const std::filesystem::path& input);
bool hasCartridgeBeside(const std::filesystem::path& input);

// How a refusal of refuseClashes words what the batch makes.
struct ClashWording {
    const char* notDone = "not converted";
    const char* output = "output";
    const char* alone = "convert it on its own with -o";
};

// Two files of one batch must not write the same output, nor one write over another's
// input while that is read: the later file in command-line order is refused, so that which
// file wins never depends on timing.
void refuseClashes(std::vector<PlannedConversion>& plans, const ClashWording& wording = {});

// With `durable`, a written output is left there under `key` (FileReport::waitsForDisk).
FileReport runConversion(const PlannedConversion& plan, const ConversionSettings& settings,
                         DurableBatch* durable = nullptr, std::size_t key = 0);

// The output `plan` would write over one of its own inputs: the refusal.
std::optional<std::string> overwrittenInput(const PlannedConversion& plan, const ConversionSettings& settings);

// Runs the planned conversions as one batch, then removes the --out-dir folders it made if
// they stayed empty.
int runConversions(const std::vector<PlannedConversion>& plans, const ConversionSettings& settings,
                   const Console& console);

}  // namespace vantrixer::cli
