/*
 * Converts a save state file between `.sgm` and `.sv0` by way of a MachineState the caller
 * supplies. Both directions read the input, gather warnings, let the options stop the run, and
 * only then translate the state and write the output. The first step that fails ends the
 * conversion, and the result names its stage. Warnings gathered by then stay in the result,
 * whether the conversion succeeds or not.
 */
#include "translate/conversion.h"
#include "formats/path_text.h"

#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/sound_from_registers.h"
#include "translate/translate.h"

#include <algorithm>
#include <span>

namespace vantrixer {
namespace {

constexpr std::uint32_t largeFlashSize = 0x20000;
// The part of a flash save that a `.sv0` carries: the first half of a 128 KiB one.
constexpr std::size_t carriedFlashBytes = 65'536;

// Unchecked reading only moves the plausibility check: the conversions run it after the read and
// turn a failure into a warning.
ReadCheck readCheck(const ConversionOptions& options)
{
    return options.unchecked ? ReadCheck::none : ReadCheck::plausible;
}

// False, with the result filled in, when --strict or the caller's last say stops the conversion.
bool mayWrite(ConversionResult& result, const ConversionOptions& options)
{
    // Strictness comes first, so the caller is not asked about an output that a warning already
    // rules out. Only the first warning is quoted, which makes the order of the list matter.
    if (options.strict && !result.warnings.empty()) {
        result.outcome = Outcome::failure(Failure::refusedByWarning, "not converted (--strict): " +
                                                                         result.warnings.front().text);
        result.failedAt = ConversionResult::Stage::check;
        return false;
    }
    // The callback is optional, and calling an empty std::function would throw.
    if (options.beforeWrite) {
        if (Outcome go = options.beforeWrite(); !go) {
            result.outcome = go;
            result.failedAt = ConversionResult::Stage::beforeWrite;
            return false;
        }
    }
    return true;
}

// Blank means one value throughout, 0x00 or 0xFF; a mixture of the two counts as data. An empty
// span is blank too, since all_of holds for no elements.
bool isBlank(std::span<const std::uint8_t> bytes)
{
    const auto all = [&](std::uint8_t value) {
        return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
    };
    return all(0x00) || all(0xFF);
}

}  // namespace

bool isKnownSgmVersion(std::uint32_t version)
{
    return version == 8 || version == 9;
}

std::vector<ConversionWarning> sv0CarryWarnings(const MachineState& state, const std::string& source)
{
    std::vector<ConversionWarning> warnings;
    // The size test comes first, so the second half is looked at only for a 128 KiB save. There a
    // single 0x12 at offset 65,536 among zeros gives the warning, while the same byte at 65,535 is
    // carried and gives none.
    if (state.flashSize == largeFlashSize &&
        !isBlank(std::span(state.flashData).subspan(carriedFlashBytes))) {
        warnings.push_back({ConversionWarning::Kind::flashSecondHalfDropped,
                            source + ": the second half of this game's 128 KiB flash save holds data "
                                     "that a .sv0 file cannot carry; keep the .sgm file"});
    }
    return warnings;
}

ConversionWarning unknownVersionWarning(const std::string& source, std::uint32_t version)
{
    return {ConversionWarning::Kind::unknownSgmVersion,
            source + ": version " + std::to_string(version) +
                " was made by an emulator version whose layout may differ; the converted state "
                "may not load"};
}

std::optional<ConversionWarning> implausibleStateWarning(const MachineState& state, StateFormat format,
                                                         const std::string& source)
{
    if (Outcome plausible = checkPlausibility(telltaleValues(state, format)); !plausible) {
        return ConversionWarning{ConversionWarning::Kind::implausibleState,
                                 source + ": " + plausible.reason() + "; converted anyway (--unchecked)"};
    }
    return std::nullopt;
}

ConversionWarning soundRebuiltWarning(const std::string& source)
{
    return {ConversionWarning::Kind::soundRebuilt,
            source + ": a .sv0 file does not hold the VBA emulator's own sound state: it is rebuilt "
                     "from the sound registers, so notes that were playing start again"};
}

std::vector<ConversionWarning> towardsSv0Warnings(const MachineState& state, std::uint32_t sgmVersion,
                                                  const std::string& source)
{
    std::vector<ConversionWarning> warnings;
    if (!isKnownSgmVersion(sgmVersion)) {
        warnings.push_back(unknownVersionWarning(source, sgmVersion));
    }
    for (ConversionWarning& warning : sv0CarryWarnings(state, source)) {
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

ConversionResult convertVbaToVantrix(MachineState& state, const std::filesystem::path& sgm,
                                     const std::filesystem::path& sv0, const TraceSink& trace,
                                     const ConversionOptions& options)
{
    ConversionResult result;
    SgmFileInfo info;
    result.outcome = readVbaFile(state, sgm, trace, &info, readCheck(options));
    if (!result.outcome) {
        result.failedAt = ConversionResult::Stage::read;
        return result;
    }
    result.warnings = towardsSv0Warnings(state, info.version, utf8Name(sgm));
    // This must run before the translation, while the values are still those of the format named
    // here. The warning goes to the front so that a strict refusal quotes it ahead of the version
    // and flash warnings.
    if (options.unchecked) {
        if (auto warning = implausibleStateWarning(state, StateFormat::vba, utf8Name(sgm))) {
            result.warnings.insert(result.warnings.begin(), std::move(*warning));
        }
    }
    // A refusal returns here with the state as it was read, not translated, and with no output
    // written.
    if (!mayWrite(result, options)) {
        return result;
    }
    translateVbaToVantrix(state);
    result.outcome = writeVantrixFile(state, sv0, trace);
    if (!result.outcome) {
        result.failedAt = ConversionResult::Stage::write;
    }
    return result;
}

ConversionResult convertVantrixToVba(MachineState& state, const std::filesystem::path& sv0,
                                     const std::filesystem::path& cartridge,
                                     const std::filesystem::path& sgm, const TraceSink& trace,
                                     const ConversionOptions& options)
{
    ConversionResult result;
    result.outcome = readVantrixFile(state, sv0, readCheck(options));
    if (!result.outcome) {
        result.failedAt = ConversionResult::Stage::read;
        return result;
    }
    if (options.unchecked) {
        if (auto warning = implausibleStateWarning(state, StateFormat::vantrix, utf8Name(sv0))) {
            result.warnings.push_back(std::move(*warning));
        }
    }
    // The sound variables come from the base or an earlier `.sgm` when there was one.
    const bool rebuildSound = !state.soundFromSgm;
    // The rebuild below happens whether or not this warning is given; with the sound off in the
    // registers there are no playing notes to restart.
    if (rebuildSound && soundRegistersShowSoundOn(state)) {
        result.warnings.push_back(soundRebuiltWarning(utf8Name(sv0)));
    }
    if (!mayWrite(result, options)) {
        return result;
    }
    translateVantrixToVba(state, trace);
    // The rebuild follows the translation and precedes the write, so that the file receives the
    // rebuilt variables. Sound that came from a `.sgm` is left alone.
    if (rebuildSound) {
        soundFromRegisters(state);
    }
    result.outcome = writeVbaFile(state, sgm, cartridge, trace);
    if (!result.outcome) {
        result.failedAt = ConversionResult::Stage::write;
    }
    return result;
}

}  // namespace vantrixer
