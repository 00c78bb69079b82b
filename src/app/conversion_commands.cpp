#include "app/conversion_commands.h"

#include "app/command_messages.h"
#include "app/output_names.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/conversion.h"
#include "translate/input_kinds.h"
#include "translate/sound_from_registers.h"
#include "translate/translate.h"

#include <utility>
#include <vector>

namespace vantrixer::app {
namespace {

// A save state of the other kind, chosen with the wrong button, is named as such.
std::optional<Outcome> otherKindRefusal(const std::filesystem::path& file, StateFormat expected)
{
    if (judgeStateKind(file, expected).verdict != StateKind::Verdict::otherKind) {
        return std::nullopt;
    }
    const bool sgm = expected == StateFormat::vantrix;
    return Outcome::failure(Failure::damaged,
                            "it " + otherKindPhrase(sgm ? StateFormat::vba : StateFormat::vantrix) +
                                ": use \"" + (sgm ? sgmToSv0ButtonText : sv0ToSgmButtonText) + "\"");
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

    if (const auto refusal = otherKindRefusal(sgm.path(), StateFormat::vba)) {
        platform_.showMessage(readFailedText(sgm.name, *refusal));
        return;
    }
    SgmFileInfo info;
    if (const Outcome read = readVbaFile(state_, sgm.path(), trace_, &info, ReadCheck::plausible); !read) {
        platform_.showMessage(readFailedText(sgm.name, read));
        return;
    }
    // Told after the completion message: the conversion goes ahead, as a .sv0 cannot hold more.
    const std::vector<ConversionWarning> warnings = towardsSv0Warnings(state_, info.version, sgm.name);

    translateVbaToVantrix(state_);

    const ChosenFile output{sgm.folder, *outputName};
    if (const Outcome written = writeVantrixFile(state_, output.path(), trace_); !written) {
        platform_.showMessage(writeFailedText(output.name, written));
        return;
    }
    platform_.showMessage(sv0WrittenText(output.name));
    if (!warnings.empty()) {
        platform_.showMessage(warningsText(warnings));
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
    if (const auto refusal = otherKindRefusal(sv0.path(), StateFormat::vantrix)) {
        platform_.showMessage(readFailedText(sv0.name, *refusal));
        return;
    }
    // A cartridge image that cannot be opened is told when the output is written, as before;
    // a save state picked in its place is refused before anything is read.
    const CartridgeJudgement cartridgeJudgement = judgeCartridge(cartridge->path());
    if (cartridgeJudgement.saveState) {
        const Outcome refusal = Outcome::failure(Failure::damaged, "it " + cartridgeJudgement.outcome.reason());
        platform_.showMessage(readFailedText(cartridge->name, refusal));
        return;
    }
    if (const Outcome read = readVantrixFile(state_, sv0.path(), ReadCheck::plausible); !read) {
        platform_.showMessage(readFailedText(sv0.name, read));
        return;
    }

    translateVantrixToVba(state_, trace_);
    // Unless an earlier .sgm of this session supplied them, the sound variables are rebuilt.
    std::vector<ConversionWarning> warnings;
    if (!state_.soundFromSgm) {
        if (soundRegistersShowSoundOn(state_)) {
            warnings.push_back(soundRebuiltWarning(sv0.name));
        }
        soundFromRegisters(state_);
    }

    const ChosenFile output{cartridge->folder, *outputName};
    if (const Outcome written = writeVbaFile(state_, output.path(), cartridge->path(), trace_); !written) {
        platform_.showMessage(writeFailedText(output.name, written));
        return;
    }
    platform_.showMessage(sgmWrittenText(output.name));
    if (!cartridgeJudgement.warning.empty()) {
        platform_.showMessage(cartridge->name + ": " + cartridgeJudgement.warning);
    }
    if (!warnings.empty()) {
        platform_.showMessage(warningsText(warnings));
    }
}

}  // namespace vantrixer::app
