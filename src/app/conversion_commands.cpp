#include "app/conversion_commands.h"

#include "app/command_messages.h"
#include "convert/conversion.h"
#include "convert/output_names.h"

#include <utility>
#include <vector>

namespace vantrixer::app {
namespace {

// What the window says when a conversion stops: the file that was read or written, and why.
std::string failureText(const ConversionResult& result, const ConversionRequest& request)
{
    using Stage = ConversionResult::Stage;
    switch (result.failedAt) {
    case Stage::input:
        if (result.otherKind) {
            // A save state of the other kind, chosen with the wrong button, is named as such.
            const bool sgm = *result.otherKind == StateFormat::vba;
            return readFailedText(request.input.shown,
                                  Outcome::failure(result.outcome.failure(),
                                                   "it " + result.outcome.reason() + ": use \"" +
                                                       (sgm ? sgmToSv0ButtonText : sv0ToSgmButtonText) + "\""));
        }
        return readFailedText(request.input.shown, result.outcome);
    case Stage::cartridge:
        if (result.cartridgeIsState) {
            return readFailedText(request.cartridge.shown,
                                  Outcome::failure(result.outcome.failure(), "it " + result.outcome.reason()));
        }
        // A cartridge image that cannot be read keeps the .sgm from being written.
        return writeFailedText(request.output.shown,
                               Outcome::failure(result.outcome.failure(),
                                                "cartridge image " + request.cartridge.shown + ": " +
                                                    result.outcome.reason()));
    case Stage::write:
        return writeFailedText(request.output.shown, result.outcome);
    case Stage::beforeWrite:
        return result.outcome.reason();  // the user kept the existing file
    default:
        return readFailedText(request.input.shown, result.outcome);
    }
}

ChosenFile chosenAt(const std::filesystem::path& path)
{
    return {path.parent_path(), utf8Name(path.filename())};
}

}  // namespace

ConversionCommands::ConversionCommands(MachineState& state, Platform& platform, TraceSink trace,
                                       std::filesystem::path startFolder)
    : state_(state), platform_(platform), trace_(trace), folder_(std::move(startFolder))
{
}

std::optional<ChosenFile> ConversionCommands::choose(const char* pattern)
{
    // A cartridge image may have another extension (.agb, .bin): all files are offered too.
    std::optional<ChosenFile> chosen = platform_.chooseFileToOpen(pattern, folder_, pattern == std::string("*.gba"));
    if (chosen) {
        folder_ = chosen->folder;
    }
    return chosen;
}

void ConversionCommands::ConvertSgmToSv0()
{
    if (const std::optional<ChosenFile> sgm = choose("*.sgm")) {
        ConvertSgmToSv0(*sgm);
    }
}

void ConversionCommands::ConvertSgmToSv0(const ChosenFile& sgm)
{
    folder_ = sgm.folder;
    // The command line's name: the slot number that VBA adds to the game's name is dropped.
    const ChosenFile output = chosenAt(defaultSv0Name(sgm.path()));
    convert({.direction = Direction::toSv0,
             .input = {sgm.path(), sgm.name},
             .cartridge = {},
             .output = {output.path(), output.name},
             .base = std::nullopt},
            output, sgm.folder);
}

void ConversionCommands::convert(const ConversionRequest& request, const ChosenFile& output,
                                 const std::filesystem::path& chosenFolder)
{
    const std::string folderShown = utf8Name(output.folder);
    ConversionOptions options;
    options.beforeReplacing = [&] {
        if (platform_.askYesNo(replaceQuestionText(output.name, folderShown))) {
            return Outcome::success();
        }
        return Outcome::failure(Failure::cannotCreate, notReplacedText(output.name, folderShown));
    };
    const ConversionResult result = runConversion(state_, request, trace_, options);
    if (!result) {
        platform_.showMessage(failureText(result, request));
        return;
    }
    // Named with its folder when it is not beside the file the user chose.
    const std::string shown = output.folder == chosenFolder ? output.name : utf8Name(output.path());
    platform_.showMessage(request.direction == Direction::toSv0 ? sv0WrittenText(shown) : sgmWrittenText(shown));
    // Told after the completion message: the conversion went ahead. The cartridge's warning
    // is a message of its own; the state's follow together.
    std::vector<ConversionWarning> stateWarnings;
    for (const ConversionWarning& warning : result.warnings) {
        if (warning.kind == ConversionWarning::Kind::cartridgeWithoutFixedByte) {
            platform_.showMessage(warning.text);
        } else {
            stateWarnings.push_back(warning);
        }
    }
    if (!stateWarnings.empty()) {
        platform_.showMessage(warningsText(stateWarnings));
    }
}

void ConversionCommands::ConvertSv0ToSgm()
{
    if (const std::optional<ChosenFile> sv0 = choose("*.sv0")) {
        ConvertSv0ToSgm(*sv0);
    }
}

void ConversionCommands::ConvertSv0ToSgm(const ChosenFile& sv0)
{
    folder_ = sv0.folder;
    platform_.showMessage(selectCartridgeText);
    const std::optional<ChosenFile> cartridge = choose("*.gba");
    if (!cartridge) {
        platform_.showMessage(noCartridgeText);
        return;
    }

    const ChosenFile output = chosenAt(defaultSgmName(sv0.path(), cartridge->path(), firstSlot));
    // Written whole rather than through a fixed-size format buffer: names may be long.
    trace_.write(">> sgm file = " + output.name + "\n");

    // Read where it was chosen, not in the cartridge's folder: a same-named file there
    // would otherwise be converted instead.
    convert({.direction = Direction::toSgm,
             .input = {sv0.path(), sv0.name},
             .cartridge = {cartridge->path(), cartridge->name},
             .output = {output.path(), output.name},
             .base = std::nullopt},
            output, sv0.folder);
}

}  // namespace vantrixer::app
