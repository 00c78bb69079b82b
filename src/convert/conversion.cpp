#include "convert/conversion.h"

#include "convert/input_kinds.h"
#include "files/file_identity.h"
#include "files/input_file.h"
#include "files/path_text.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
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

// Whether the two files hold the same bytes; false when either cannot be read.
bool sameBytes(const std::filesystem::path& first, const std::filesystem::path& second)
{
    InputFile a;
    InputFile b;
    if (!InputFile::open(first, a) || !InputFile::open(second, b) || a.size() != b.size()) {
        return false;
    }
    constexpr std::size_t chunk = 64 * 1024;
    std::vector<std::uint8_t> fromA(chunk);
    std::vector<std::uint8_t> fromB(chunk);
    for (std::uint64_t at = 0; at < a.size(); at += chunk) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, a.size() - at));
        if (a.readAt(at, fromA.data(), count) != static_cast<long long>(count) ||
            b.readAt(at, fromB.data(), count) != static_cast<long long>(count) ||
            !std::equal(fromA.begin(), fromA.begin() + static_cast<std::ptrdiff_t>(count), fromB.begin())) {
            return false;
        }
    }
    return true;
}

// Where a conversion's bytes are written to be compared with an existing output: the
// system's temporary folder, so that nothing appears beside the user's files, under a name
// of the kind a killed write leaves (hidden, never one an emulator loads).
std::filesystem::path trialPath()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    std::random_device random;
    const std::uint64_t number = (std::uint64_t{random()} << 32 | random()) & 0xFFFF'FFFF'FFFF;
    char name[32];
    std::snprintf(name, sizeof name, ".vantrixer-%012llx.part", static_cast<unsigned long long>(number));
    return folder / name;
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
        if (judgeKind(request_.input, formatRead(request_.direction), ConversionResult::Stage::input) &&
            request_.direction == Direction::toSgm) {
            judgeCartridge();
        }
        return std::move(result_);
    }

    ConversionResult run()
    {
        const StateFormat inputFormat = formatRead(request_.direction);
        if (judgeKind(request_.input, inputFormat, ConversionResult::Stage::input) &&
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

    // A save state of the other emulator is said to be one, rather than whatever the reader
    // of the expected kind would trip over.
    bool judgeKind(const NamedFile& file, StateFormat expected, ConversionResult::Stage stage)
    {
        const StateKind kind = judgeStateKind(file.path, expected);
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
        if (judgement.warning.empty()) {
            return true;
        }
        return warn({{ConversionWarning::Kind::cartridgeWithoutFixedByte,
                      request_.cartridge.shown + ": " + judgement.warning}},
                    ConversionResult::Stage::cartridge);
    }

    Outcome read(const NamedFile& file, StateFormat format, std::vector<ConversionWarning>& warnings)
    {
        SgmFileInfo info;
        const Outcome outcome = format == StateFormat::vba
                                    ? readVbaFile(*state_, file.path, trace_, &info, readCheck())
                                    : readVantrixFile(*state_, file.path, readCheck());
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
        return outcome;
    }

    bool readBase(const NamedFile& base, StateFormat format)
    {
        if (!judgeKind(base, format, ConversionResult::Stage::base)) {
            return false;
        }
        std::vector<ConversionWarning> warnings;
        if (Outcome outcome = read(base, format, warnings); !outcome) {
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
        if (Outcome outcome = read(request_.input, format, warnings); !outcome) {
            return fail(ConversionResult::Stage::read, outcome);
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
        }
        if (!mayReplace()) {
            return;
        }
        if (Outcome written = write(request_.output.path, trace_); !written) {
            fail(ConversionResult::Stage::write, written);
        }
    }

    Outcome write(const std::filesystem::path& target, const TraceSink& trace) const
    {
        return request_.direction == Direction::toSv0
                   ? writeVantrixFile(*state_, target, trace)
                   : writeVbaFile(*state_, target, request_.cartridge.path, trace);
    }

    // An existing output is compared with what would replace it by writing that once more,
    // silently, elsewhere: the writers put out the same bytes for the same state every time.
    bool mayReplace()
    {
        const std::optional<FileIdentity> existing =
            options_.beforeReplacing ? identifyFile(request_.output.path, StreamRole::output) : std::nullopt;
        if (!existing) {
            return true;
        }
        // A link or a second name of a file this conversion reads: no answer may replace it.
        for (const NamedFile* read : {&request_.input, &request_.cartridge}) {
            if (!read->path.empty() && identifyFile(read->path, StreamRole::input) == existing) {
                return fail(ConversionResult::Stage::beforeWrite,
                            Outcome::failure(Failure::cannotCreate,
                                             request_.output.shown + " is another name of " + read->shown +
                                                 ", which this conversion reads, so it was not replaced.\n"
                                                 "Nothing was written."));
            }
        }
        bool same = false;
        if (const std::filesystem::path trial = trialPath(); !trial.empty()) {
            same = write(trial, TraceSink()) && sameBytes(trial, request_.output.path);
            std::error_code ignored;
            std::filesystem::remove(trial, ignored);
        }
        if (same) {
            return true;
        }
        Outcome go = options_.beforeReplacing();
        return go || fail(ConversionResult::Stage::beforeWrite, std::move(go));
    }

    MachineState* state_;  // none when only judging
    const ConversionRequest& request_;
    const TraceSink& trace_;
    const ConversionOptions& options_;
    ConversionResult result_;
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
