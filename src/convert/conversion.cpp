#include "convert/state_files.h"
#include "convert/conversion.h"

#include "convert/input_kinds.h"
#include "convert/state_files.h"
#include "formats/scratch_buffer.h"
#include "state/per_thread.h"
#include "files/file_identity.h"
#include "files/path_text.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/sound_from_registers.h"
#include "translate/translate.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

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


// For a `.sgm` written from a state whose sound variables came from no `.sgm` and whose
// registers have the sound on: they are rebuilt from the sound registers.
ConversionWarning soundRebuiltWarning(const std::string& source)
{
    return {ConversionWarning::Kind::soundRebuilt,
            source + ": a .sv0 file does not hold the VBA emulator's own sound state: it is rebuilt "
                     "from the sound registers, so notes that were playing start again"};
}

// The bytes of the files a conversion reads, kept by each thread from one to the next: the
// input's and the base's, which are read before the input is decoded, and the cartridge's.
struct PipelineBuffers {
    ScratchBuffer input;
    ScratchBuffer base;
    ScratchBuffer cartridge;
};

// One run of the pipeline: the request, the policy and what has been found so far.
class Pipeline {
public:
    Pipeline(MachineState* state, const ConversionRequest& request, const TraceSink& trace,
             const ConversionOptions& options)
        : state_(state), request_(request), trace_(trace), options_(options), buffers_(perThread<PipelineBuffers>())
    {
    }

    ConversionResult judge()
    {
        const StateFormat inputFormat = formatRead(request_.direction);
        if (load(request_.input, inputFormat, buffers_.input, input_, ConversionResult::Stage::read) &&
            judgeKind(request_.input, buffers_.input, input_, inputFormat, ConversionResult::Stage::input) &&
            request_.direction == Direction::toSgm) {
            judgeCartridge();
        }
        return std::move(result_);
    }

    ConversionResult run()
    {
        const StateFormat inputFormat = formatRead(request_.direction);
        const StateFormat baseFormat = otherFormat(inputFormat);
        if (load(request_.input, inputFormat, buffers_.input, input_, ConversionResult::Stage::read) &&
            judgeKind(request_.input, buffers_.input, input_, inputFormat, ConversionResult::Stage::input) &&
            (request_.direction == Direction::toSv0 || judgeCartridge()) &&
            (!request_.base || readBase(*request_.base, baseFormat)) && readInput(inputFormat) && mayWrite()) {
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

    // The file's bytes, from the front end or read once from the file. A `.sgm` that cannot
    // be opened is traced as its reader traces it.
    bool load(const NamedFile& file, StateFormat format, ScratchBuffer& buffer, FileBytes& bytes,
              ConversionResult::Stage stage)
    {
        if (file.content) {
            bytes = FileBytes::whole(*file.content);
            return true;
        }
        if (Outcome read = readStateBytes(file.path, format, buffer, bytes); !read) {
            if (format == StateFormat::vba && state_ != nullptr && state_->hasMemoryAreas()) {
                trace_.write(">> fail to open gzfile.\n");
                traceUnreadVbaFile(*state_, trace_);
            }
            return fail(stage, read);
        }
        return true;
    }

    // A save state of the other emulator is said to be one, rather than whatever the reader
    // of the expected kind would trip over.
    bool judgeKind(const NamedFile& file, ScratchBuffer& buffer, FileBytes& bytes, StateFormat expected,
                   ConversionResult::Stage stage)
    {
        // What the expected kind's reader wants may be less than the other kind's: read that
        // much more only for a file that looks like the other kind.
        DetectedFormat detected;
        if (!file.content && detectStateFormat(bytes, detected) && detected.format != expected &&
            bytes.bytes.size() < bytes.size) {
            if (Outcome read = readStateBytes(file.path, buffer, bytes); !read) {
                return fail(stage == ConversionResult::Stage::input ? ConversionResult::Stage::read : stage, read);
            }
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
        const NamedFile& cartridge = request_.cartridge;
        FileBytes start;
        if (cartridge.content) {
            start = FileBytes::whole(*cartridge.content);
        } else if (Outcome read = readCartridgeStart(cartridge.path, buffers_.cartridge, start); !read) {
            return fail(ConversionResult::Stage::cartridge, read);
        }
        const CartridgeJudgement judgement = vantrixer::judgeCartridge(start, [&](FileBytes& whole) {
            if (cartridge.content) {
                whole = start;
                return Outcome::success();
            }
            return readStateBytes(cartridge.path, buffers_.cartridge, whole);
        });
        if (!judgement.outcome) {
            result_.cartridgeIsState = judgement.saveState;
            return fail(ConversionResult::Stage::cartridge, judgement.outcome);
        }
        title_ = judgement.header.title;
        if (judgement.warning.empty()) {
            return true;
        }
        return warn({{ConversionWarning::Kind::cartridgeWithoutFixedByte, cartridge.shown + ": " + judgement.warning}},
                    ConversionResult::Stage::cartridge);
    }

    Outcome decode(const NamedFile& file, FileBytes bytes, StateFormat format, std::vector<ConversionWarning>& warnings)
    {
        SgmFileInfo info;
        Outcome outcome = Outcome::success();
        if (format == StateFormat::vba) {
            if (!state_->hasMemoryAreas()) {
                return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
            }
            trace_.write(">> gzfile is opened.\n");
            outcome = decodeVbaFile(*state_, bytes, trace_, &info, readCheck());
        } else {
            outcome = decodeVantrixFile(*state_, bytes, readCheck());
        }
        if (!outcome) {
            return outcome;
        }
        if (options_.unchecked) {
            if (auto warning = implausibleStateWarning(*state_, format, file.shown, "converted")) {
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
        if (!load(base, format, buffers_.base, bytes, ConversionResult::Stage::base) ||
            !judgeKind(base, buffers_.base, bytes, format, ConversionResult::Stage::base)) {
            return false;
        }
        std::vector<ConversionWarning> warnings;
        if (Outcome outcome = decode(base, bytes, format, warnings); !outcome) {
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
        if (Outcome outcome = decode(request_.input, input_, format, warnings); !outcome) {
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
        if (request_.direction == Direction::toSv0) {
            translateVbaToVantrix(*state_);
        } else {
            translateVantrixToVba(*state_, trace_);
            if (rebuildSound_) {
                soundFromRegisters(*state_);
            }
        }
        if (request_.outputContent != nullptr) {
            EncodedFile encoded;
            encode(trace_, encoded);
            *request_.outputContent = encoded.joined();
            return;
        }
        if (!mayReplace()) {
            return;
        }
        const Outcome written = request_.direction == Direction::toSv0
                                    ? writeVantrixFile(*state_, request_.output.path, trace_)
                                    : writeVbaFile(*state_, request_.output.path, title_, trace_);
        if (!written) {
            fail(ConversionResult::Stage::write, written);
        }
    }

    void encode(const TraceSink& trace, EncodedFile& encoded) const
    {
        if (request_.direction == Direction::toSv0) {
            encodeVantrixFile(*state_, trace, encoded);
        } else {
            encodeVbaFile(*state_, title_, trace, encoded);
        }
    }

    // An existing output that would come out byte for byte the same is replaced without
    // asking: the encoders put out the same bytes for the same state every time.
    bool mayReplace()
    {
        const std::optional<FileIdentity> existing =
            options_.beforeReplacing ? identifyFile(request_.output.path, StreamRole::output) : std::nullopt;
        if (!existing) {
            return true;
        }
        // A link or a second name of a file this conversion reads: no answer may replace it.
        for (const NamedFile* read : {&request_.input, &request_.cartridge}) {
            if (!read->content && !read->path.empty() && identifyFile(read->path, StreamRole::input) == existing) {
                return fail(ConversionResult::Stage::beforeWrite,
                            Outcome::failure(Failure::cannotCreate,
                                             request_.output.shown + " is another name of " + read->shown +
                                                 ", which this conversion reads, so it was not replaced.\n"
                                                 "Nothing was written."));
            }
        }
        EncodedFile encoded;
        encode(TraceSink(), encoded);
        if (fileHolds(request_.output.path, encoded)) {
            return true;
        }
        Outcome go = options_.beforeReplacing();
        return go || fail(ConversionResult::Stage::beforeWrite, std::move(go));
    }

    MachineState* state_;  // none when only judging
    const ConversionRequest& request_;
    const TraceSink& trace_;
    const ConversionOptions& options_;
    PipelineBuffers& buffers_;
    ConversionResult result_;
    FileBytes input_;
    GameTitle title_{};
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

std::optional<ConversionWarning> implausibleStateWarning(const MachineState& state, StateFormat format,
                                                         const std::string& source, const char* doneAnyway)
{
    if (Outcome plausible = checkPlausibility(telltaleValues(state, format)); !plausible) {
        return ConversionWarning{ConversionWarning::Kind::implausibleState, source + ": " + plausible.reason() + "; " +
                                                                                doneAnyway + " anyway (--unchecked)"};
    }
    return std::nullopt;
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
    return runConversion(state,
                         {.direction = Direction::toSv0,
                          .input = namedAsGiven(sgm),
                          .cartridge = {},
                          .output = namedAsGiven(sv0),
                          .base = std::nullopt},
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
                          .output = namedAsGiven(sgm),
                          .base = std::nullopt},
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
