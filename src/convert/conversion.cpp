#include "convert/state_files.h"
#include "convert/conversion.h"

#include "convert/input_kinds.h"
#include "files/path_text.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/sound_from_registers.h"
#include "translate/translate.h"

#include <algorithm>
#include <span>

namespace vantrixer {
namespace {

constexpr std::uint32_t largeFlashSize = 0x20000;
constexpr std::size_t carriedFlashBytes = 65'536;

bool isBlank(std::span<const std::uint8_t> bytes)
{
    const auto all = [&](std::uint8_t value) {
        return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
    };
    return all(0x00) || all(0xFF);
}

ConversionWarning unknownVersionWarning(const std::string& source, std::uint32_t version)
{
    return {ConversionWarning::Kind::unknownSgmVersion,
            source + ": version " + std::to_string(version) +
                " was made by an emulator version whose layout may differ; the converted state "
                "may not load"};
}

// For a state read without its plausibility check: the warning that it failed it, if it did.
std::optional<ConversionWarning> implausibleStateWarning(const MachineState& state, StateFormat format,
                                                         const std::string& source)
{
    if (Outcome plausible = checkPlausibility(telltaleValues(state, format)); !plausible) {
        return ConversionWarning{ConversionWarning::Kind::implausibleState,
                                 source + ": " + plausible.reason() + "; converted anyway (--unchecked)"};
    }
    return std::nullopt;
}

// For a `.sgm` written from a state whose sound variables came from no `.sgm` and whose
// registers have the sound on: they are rebuilt from the sound registers.
ConversionWarning soundRebuiltWarning(const std::string& source)
{
    return {ConversionWarning::Kind::soundRebuilt,
            source + ": a .sv0 file does not hold the VBA emulator's own sound state: it is rebuilt "
                     "from the sound registers, so notes that were playing start again"};
}

// One run of the pipeline: the request, the policy and what has been found so far.
class Pipeline {
public:
    Pipeline(MachineState* state, const ConversionRequest& request, const TraceSink& trace,
             const ConversionOptions& options)
        : state_(state), request_(request), trace_(trace), options_(options)
    {
    }

    ConversionResult judge()
    {
        if (judgeKind(request_.input, formatRead(request_.direction), ConversionResult::Stage::input, inputBytes_,
                      ReadInto::input) &&
            request_.direction == Direction::toSgm) {
            judgeCartridge();
        }
        return std::move(result_);
    }

    ConversionResult run()
    {
        const StateFormat inputFormat = formatRead(request_.direction);
        if (judgeKind(request_.input, inputFormat, ConversionResult::Stage::input, inputBytes_, ReadInto::input) &&
            (request_.direction == Direction::toSv0 || judgeCartridge()) &&
            (!request_.base || readBase(*request_.base, otherFormat(inputFormat))) &&
            readInput(inputFormat) && mayWrite()) {
            translateAndWrite();
        }
        return std::move(result_);
    }

private:
    ReadCheck readCheck() const { return options_.unchecked ? ReadCheck::none : ReadCheck::plausible; }

    bool fail(ConversionResult::Stage stage, Outcome outcome)
    {
        result_.failedAt = stage;
        result_.outcome = std::move(outcome);
        return false;
    }

    // --strict stops at the first warning, as soon as it is known.
    bool warn(std::vector<ConversionWarning> warnings, ConversionResult::Stage stage)
    {
        if (warnings.empty()) {
            return true;
        }
        const std::string first = warnings.front().text;
        for (ConversionWarning& warning : warnings) {
            result_.warnings.push_back(std::move(warning));
        }
        return !options_.strict ||
               fail(stage, Outcome::failure(Failure::refusedByWarning, "not converted (--strict): " + first));
    }

    // Each state file is read once, and its kind judged from the bytes then decoded. A save
    // state of the other emulator is said to be one, rather than whatever the reader of the
    // expected kind would trip over.
    bool judgeKind(const NamedFile& file, StateFormat expected, ConversionResult::Stage stage, FileBytes& bytes,
                   ReadInto into)
    {
        if (Outcome read = readStateBytes(file.path, expected, bytes, into); !read) {
            return fail(stage == ConversionResult::Stage::input ? ConversionResult::Stage::read : stage, read);
        }
        const StateKind kind = judgeStateKind(bytes, expected);
        switch (kind.verdict) {
        case StateKind::Verdict::notJudged:
            return true;
        case StateKind::Verdict::otherKind:
            result_.wrongKind = true;
            result_.otherKind = otherFormat(expected);
            return fail(stage, Outcome::failure(Failure::damaged, otherKindPhrase(otherFormat(expected))));
        case StateKind::Verdict::compressedNoState:
            result_.wrongKind = true;
            return fail(stage, Outcome::failure(kind.failure,
                                                "is gzip-compressed, so it is no Vantrix save state (.sv0), nor a "
                                                "readable VBA one: " + kind.reason));
        }
        return true;
    }

    bool judgeCartridge()
    {
        const CartridgeJudgement judgement = vantrixer::judgeCartridge(request_.cartridge.path);
        if (!judgement.outcome) {
            result_.cartridgeIsState = judgement.saveState;
            return fail(ConversionResult::Stage::cartridge, judgement.outcome);
        }
        title_ = judgement.title;
        if (judgement.warning.empty()) {
            return true;
        }
        return warn({{ConversionWarning::Kind::cartridgeWithoutFixedByte,
                      request_.cartridge.shown + ": " + judgement.warning}},
                    ConversionResult::Stage::cartridge);
    }

    Outcome read(const NamedFile& file, const FileBytes& bytes, StateFormat format,
                 std::vector<ConversionWarning>& warnings)
    {
        SgmFileInfo info;
        const Outcome outcome = format == StateFormat::vba ? readVbaFile(*state_, bytes, trace_, &info, readCheck())
                                                           : readVantrixFile(*state_, bytes, readCheck());
        if (!outcome) {
            return outcome;
        }
        if (options_.unchecked) {
            if (auto warning = implausibleStateWarning(*state_, format, file.shown)) {
                warnings.push_back(std::move(*warning));
            }
        }
        if (format == StateFormat::vba && !isKnownSgmVersion(info.version)) {
            warnings.push_back(unknownVersionWarning(file.shown, info.version));
        }
        if (format == StateFormat::vba && info.ignoredTrailingBytes > 0) {
            // The emulator reads such a file too, and stops where its data ends.
            warnings.push_back({ConversionWarning::Kind::trailingBytesIgnored,
                                file.shown + ": the " + groupedNumber(info.ignoredTrailingBytes) +
                                    (info.ignoredTrailingBytes == 1 ? " byte" : " bytes") +
                                    " after its compressed data are no part of the save state and were left out"});
        }
        return outcome;
    }

    bool readBase(const NamedFile& base, StateFormat format)
    {
        FileBytes bytes;
        if (!judgeKind(base, format, ConversionResult::Stage::base, bytes, ReadInto::scratch)) {
            return false;
        }
        std::vector<ConversionWarning> warnings;
        if (Outcome outcome = read(base, bytes, format, warnings); !outcome) {
            return fail(ConversionResult::Stage::base, outcome);
        }
        // A base of an unknown version is said before an implausible one.
        std::stable_partition(warnings.begin(), warnings.end(), [](const ConversionWarning& warning) {
            return warning.kind == ConversionWarning::Kind::unknownSgmVersion;
        });
        return warn(std::move(warnings), ConversionResult::Stage::base);
    }

    bool readInput(StateFormat format)
    {
        std::vector<ConversionWarning> warnings;
        if (Outcome outcome = read(request_.input, inputBytes_, format, warnings); !outcome) {
            return fail(ConversionResult::Stage::read, outcome);
        }
        if (request_.direction == Direction::toSgm) {
            // The sound variables come from the base or an earlier `.sgm` when there was one.
            rebuildSound_ = !state_->soundFromSgm;
            if (rebuildSound_ && soundRegistersShowSoundOn(*state_)) {
                warnings.push_back(soundRebuiltWarning(request_.input.shown));
            }
        }
        if (request_.direction == Direction::toSv0) {
            for (ConversionWarning& warning : sv0CarryWarnings(*state_, request_.input.shown)) {
                warnings.push_back(std::move(warning));
            }
        }
        return warn(std::move(warnings), ConversionResult::Stage::check);
    }

    bool mayWrite()
    {
        if (options_.beforeWrite) {
            if (Outcome go = options_.beforeWrite(); !go) {
                return fail(ConversionResult::Stage::beforeWrite, go);
            }
        }
        return true;
    }

    void translateAndWrite()
    {
        Outcome written = Outcome::success();
        DurableWrite durable{options_.durableBatch, options_.durableKey};
        if (request_.direction == Direction::toSv0) {
            translateVbaToVantrix(*state_);
            written = writeVantrixFile(*state_, request_.output.path, trace_, &durable);
        } else {
            translateVantrixToVba(*state_, trace_);
            if (rebuildSound_) {
                soundFromRegisters(*state_);
            }
            written = writeVbaFile(*state_, request_.output.path, title_, trace_, &durable);
        }
        result_.waitsForDisk = durable.waits;
        if (!written) {
            fail(ConversionResult::Stage::write, written);
        }
    }

    MachineState* state_;  // none when only judging
    const ConversionRequest& request_;
    const TraceSink& trace_;
    const ConversionOptions& options_;
    ConversionResult result_;
    FileBytes inputBytes_;  // read once, judged, then decoded
    GameTitle title_{};     // from the cartridge image's header, read as it was judged
    bool rebuildSound_ = false;
};

// "game1.sgm is a save state, not a cartridge image", "game.gba: the file is empty".
std::string fileLine(const NamedFile& file, const std::string& reason)
{
    return file.shown + (reason.starts_with("is ") ? " " : ": ") + reason;
}

}  // namespace

StateFormat formatRead(Direction direction)
{
    return direction == Direction::toSv0 ? StateFormat::vba : StateFormat::vantrix;
}

StateFormat otherFormat(StateFormat format)
{
    return format == StateFormat::vba ? StateFormat::vantrix : StateFormat::vba;
}

NamedFile namedAsGiven(const std::filesystem::path& path)
{
    return {path, utf8Name(path)};
}

bool isKnownSgmVersion(std::uint32_t version)
{
    return version == 8 || version == 9;
}

std::vector<ConversionWarning> sv0CarryWarnings(const MachineState& state, const std::string& source)
{
    std::vector<ConversionWarning> warnings;
    if (state.flashSize == largeFlashSize &&
        !isBlank(std::span(state.flashData).subspan(carriedFlashBytes))) {
        warnings.push_back({ConversionWarning::Kind::flashSecondHalfDropped,
                            source + ": the second half of this game's 128 KiB flash save holds data "
                                     "that a .sv0 file cannot carry; keep the .sgm file"});
    }
    return warnings;
}

ConversionResult runConversion(MachineState& state, const ConversionRequest& request, const TraceSink& trace,
                               const ConversionOptions& options)
{
    return Pipeline(&state, request, trace, options).run();
}

ConversionResult judgeInputs(const ConversionRequest& request)
{
    return Pipeline(nullptr, request, TraceSink(), {}).judge();
}

ConversionResult convertVbaToVantrix(MachineState& state, const std::filesystem::path& sgm,
                                     const std::filesystem::path& sv0, const TraceSink& trace,
                                     const ConversionOptions& options)
{
    return runConversion(state, {.direction = Direction::toSv0, .input = namedAsGiven(sgm), .output = namedAsGiven(sv0)},
                         trace, options);
}

ConversionResult convertVantrixToVba(MachineState& state, const std::filesystem::path& sv0,
                                     const std::filesystem::path& cartridge,
                                     const std::filesystem::path& sgm, const TraceSink& trace,
                                     const ConversionOptions& options)
{
    return runConversion(state,
                         {.direction = Direction::toSgm,
                          .input = namedAsGiven(sv0),
                          .cartridge = namedAsGiven(cartridge),
                          .output = namedAsGiven(sgm)},
                         trace, options);
}

std::string failureLine(const ConversionResult& result, const ConversionRequest& request, const KindAdvice& advice)
{
    const std::string& reason = result.outcome.reason();
    switch (result.failedAt) {
    case ConversionResult::Stage::none:
        return {};
    case ConversionResult::Stage::input:
        return request.input.shown + " " + reason + (result.otherKind ? ": " + advice.input : std::string());
    case ConversionResult::Stage::base:
        if (!request.base || result.outcome.failure() == Failure::refusedByWarning) {
            return reason;
        }
        if (result.wrongKind) {
            return request.base->shown + " " + reason + (result.otherKind ? ": " + advice.base : std::string());
        }
        return request.base->shown + ": " + reason;
    case ConversionResult::Stage::cartridge:
        return result.outcome.failure() == Failure::refusedByWarning ? reason : fileLine(request.cartridge, reason);
    case ConversionResult::Stage::read:
    case ConversionResult::Stage::check:
        return request.input.shown + ": " + reason;
    case ConversionResult::Stage::beforeWrite:
        return reason;
    case ConversionResult::Stage::write:
        return request.output.shown + ": " + reason;
    }
    return reason;
}

}  // namespace vantrixer
