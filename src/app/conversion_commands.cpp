#include "app/conversion_commands.h"

#include "app/command_messages.h"
#include "convert/window_output_names.h"
#include "convert/conversion.h"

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
    default:
        return readFailedText(request.input.shown, result.outcome);
    }
}

}  // namespace

ConversionCommands::ConversionCommands(MachineState& state, Platform& platform, TraceSink trace,
                                       std::filesystem::path startFolder)
    : state_(state), platform_(platform), trace_(trace), folder_(std::move(startFolder))
{
}

std::optional<ChosenFile> ConversionCommands::choose(const char* pattern)
{
    std::optional<ChosenFile> chosen = platform_.chooseFileToOpen(pattern, folder_);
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
    const std::optional<std::string> outputName = sv0NameFor(sgm.name);
    if (!outputName) {
        platform_.showMessage(nameTooShortText(sgm.name, sv0RuleReplaces));
        return;
    }
    const ChosenFile output{sgm.folder, *outputName};
    const ConversionRequest request{.direction = Direction::toSv0,
                                    .input = {sgm.path(), sgm.name},
                                    .output = {output.path(), output.name}};
    const ConversionResult result = runConversion(state_, request, trace_);
    if (!result) {
        platform_.showMessage(failureText(result, request));
        return;
    }
    platform_.showMessage(sv0WrittenText(output.name));
    // Told after the completion message: the conversion goes ahead, as a .sv0 cannot hold more.
    if (!result.warnings.empty()) {
        platform_.showMessage(warningsText(result.warnings));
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

    const std::optional<std::string> outputName = sgmNameFor(sv0.name);
    if (!outputName) {
        platform_.showMessage(nameTooShortText(sv0.name, sgmRuleReplaces));
        return;
    }
    // Written whole rather than through a fixed-size format buffer: names may be long.
    trace_.write(">> sgm file = " + *outputName + "\n");

    // Read where it was chosen, not in the cartridge's folder: a same-named file there
    // would otherwise be converted instead.
    const ChosenFile output{cartridge->folder, *outputName};
    const ConversionRequest request{.direction = Direction::toSgm,
                                    .input = {sv0.path(), sv0.name},
                                    .cartridge = {cartridge->path(), cartridge->name},
                                    .output = {output.path(), output.name}};
    const ConversionResult result = runConversion(state_, request, trace_);
    if (!result) {
        platform_.showMessage(failureText(result, request));
        return;
    }
    platform_.showMessage(sgmWrittenText(output.name));
    // The cartridge's warning is a message of its own; the state's follow together.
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

}  // namespace vantrixer::app
