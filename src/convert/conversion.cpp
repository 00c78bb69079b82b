/*
 * Carries one save state conversion from request to written output, or judges its inputs alone. A
 * Pipeline object serves a single call and keeps in members what its steps share: the input's
 * bytes and format, the game title, the machine state and the result. Steps return bool and are
 * chained with &&, so the first failure ends the run with its stage and reason recorded. The order
 * counts: the base is decoded before the input into the same machine state, and the input's format
 * must be known before the cartridge is considered. The free functions at the end build requests
 * or word results.
 */
#include "convert/state_files.h"
#include "convert/conversion.h"

#include "convert/input_kinds.h"
#include "convert/state_files.h"
#include "state/scratch_buffer.h"
#include "state/per_thread.h"
#include "files/file_identity.h"
#include "files/path_text.h"
#include "formats/crc32.h"
#include "formats/mgba_file.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "picture/render_frame.h"
#include "picture/rgb_image.h"
#include "translate/mgba_translate.h"
#include "translate/sound_from_registers.h"
#include "translate/translate.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

namespace vantrixer {
namespace {

// 131,072 bytes, twice carriedFlashBytes, so in a save of this size the bytes from
// carriedFlashBytes on are exactly the second half.
constexpr std::uint32_t largeFlashSize = 0x20000;
constexpr std::size_t carriedFlashBytes = 65'536;

// True when the bytes are all 0x00 or all 0xFF. A mixture such as 00 FF counts as data, while an
// empty span counts as blank because all_of holds for no elements.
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

// For a `.sgm` written from an mGBA state whose game has its sound on.
ConversionWarning mgbaSoundWarning(const std::string& source)
{
    return {ConversionWarning::Kind::soundRebuilt,
            source + ": the sound channels' inner state and the FIFOs' samples are the mGBA emulator's own: "
                     "the sound is rebuilt from the sound registers, so notes that were playing start again"};
}

// One warning per note, in the notes' order; no notes give an empty list, which warn() lets pass
// even under --strict. Both translations, from and to the mGBA record, hand their notes here.
std::vector<ConversionWarning> notCarriedWarnings(const std::string& source, const std::vector<std::string>& notes)
{
    std::vector<ConversionWarning> warnings;
    for (const std::string& note : notes) {
        warnings.push_back({ConversionWarning::Kind::notCarriedByMgba, source + ": " + note});
    }
    return warnings;
}

// The bytes of the files a conversion reads, kept by each thread from one to the next: the
// input's and the base's, which are read before the input is decoded, and the cartridge's.
struct PipelineBuffers {
    // Separate buffers, because the input's bytes are still to be decoded after the cartridge and
    // the base have been read.
    ScratchBuffer input;
    ScratchBuffer base;
    ScratchBuffer cartridge;
};

// One run of the pipeline: the request, the policy and what has been found so far.
class Pipeline {
public:
    // The request, trace and options are kept as references, so they must outlive the object.
    // `state` may be null for judge(), but run() dereferences it. The buffers belong to the
    // thread, so a second Pipeline working on the same thread before this one is done would share
    // them.
    Pipeline(MachineState* state, const ConversionRequest& request, const TraceSink& trace,
             const ConversionOptions& options)
        : state_(state), request_(request), trace_(trace), options_(options), buffers_(perThread<PipelineBuffers>())
    {
    }

    ConversionResult judge()
    {
        // judgeInput() must come before needsCartridge(), which looks at the format it finds. The
        // outcome of judgeCartridge() needs no handling here, as a failure is already in result_.
        if (loadInput() && judgeInput() && needsCartridge()) {
            judgeCartridge();
        }
        // Moves the result out, so one object can give one answer.
        return std::move(result_);
    }

    ConversionResult run()
    {
        // The format opposite to the one the direction reads: toSv0 reads VBA, so its base is a
        // .sv0; toSgm reads .sv0, so its base is a .sgm. For toMgba the value does not matter,
        // since readBase() refuses any base.
        const StateFormat baseFormat = otherFormat(formatRead(request_.direction));
        // Both the base and the input are decoded into *state_. With the base first, the input's
        // values land on top and the base's remain where the input has none; the other way round
        // the base would overwrite the state being converted. mayWrite() comes last so that the
        // caller is asked after everything wrong with the inputs has been said.
        if (loadInput() && judgeInput() && (!needsCartridge() || judgeCartridge()) &&
            (!request_.base || readBase(*request_.base, baseFormat)) && readInput(inputFormat_) && mayWrite()) {
            translateAndWrite();
        }
        return std::move(result_);
    }

private:
    // With --unchecked the readers skip the plausibility check, and decode() makes it afterwards
    // as a warning.
    ReadCheck readCheck() const { return options_.unchecked ? ReadCheck::none : ReadCheck::plausible; }

    // Always returns false, so a step can record its failure and end the && chain in one
    // statement.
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
        // Copied before the loop below moves the texts out of `warnings`; reading it afterwards
        // could give an empty string.
        const std::string first = warnings.front().text;
        for (ConversionWarning& warning : warnings) {
            result_.warnings.push_back(std::move(warning));
        }
        // The warnings are already in the result at this point, so a strict refusal still reports
        // all of this batch and names the first as its reason.
        return !options_.strict ||
               fail(stage, Outcome::failure(Failure::refusedByWarning, "not converted (--strict): " + first));
    }

    // The file's bytes, from the front end or read once from the file. A `.sgm` that cannot
    // be opened is traced as its reader traces it.
    bool load(const NamedFile& file, StateFormat format, ScratchBuffer& buffer, FileBytes& bytes,
              ConversionResult::Stage stage)
    {
        // Content held by the front end wins over `opened` and `path`, and leaves `buffer` unused.
        if (file.content) {
            bytes = FileBytes::whole(*file.content);
            return true;
        }
        if (Outcome read = file.opened ? readStateBytes(*file.opened, format, buffer, bytes)
                                       : readStateBytes(file.path, format, buffer, bytes);
            !read) {
            // When only judging there is no machine state, and the trace below dereferences it, so
            // the null test must come first.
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
        // Reads again only if the file was not given as content, looks like another format than
        // expected, and has so far been read in part. A file that looks like the expected kind, or
        // like none, is judged on the bytes at hand.
        if (!file.content && detectStateFormat(bytes, detected) && detected.format != expected &&
            bytes.bytes.size() < bytes.size) {
            if (Outcome read = file.opened ? readStateBytes(*file.opened, buffer, bytes)
                                           : readStateBytes(file.path, buffer, bytes);
                !read) {
                // A failure to read is moved from the input stage to the read stage because
                // failureLine() words them differently: input reasons continue the file's name
                // (\"x is ...\"), read reasons follow a colon. The base stage handles both by
                // looking at wrongKind.
                return fail(stage == ConversionResult::Stage::input ? ConversionResult::Stage::read : stage, read);
            }
        }
        const StateKind kind = judgeStateKind(bytes, expected);
        switch (kind.verdict) {
        case StateKind::Verdict::notJudged:
            return true;
        case StateKind::Verdict::otherKind:
            // Setting otherKind as well as wrongKind makes failureLine() add the front end's
            // advice. The compressed case below leaves otherKind empty, since there is no other
            // command to recommend for such a file.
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

    // toMgba reads either kind, so as much as either reader looks at.
    bool loadInput()
    {
        // The expected format goes along for the one-format directions, so that the reader may
        // stop at what that format needs; judgeKind() or judgeInput() reads the rest if the file
        // turns out to be something else.
        if (request_.direction != Direction::toMgba) {
            return load(request_.input, formatRead(request_.direction), buffers_.input, input_,
                        ConversionResult::Stage::read);
        }
        if (request_.input.content) {
            input_ = FileBytes::whole(*request_.input.content);
            return true;
        }
        const NamedFile& input = request_.input;
        Outcome read = input.opened ? readStateBytes(*input.opened, buffers_.input, input_)
                                    : readStateBytes(input.path, buffers_.input, input_);
        // `read` counts as true on success, so fail() runs just for a failed read.
        return read || fail(ConversionResult::Stage::read, read);
    }

    // Settles inputFormat_, on which needsCartridge(), readInput() and translateAndWrite() depend,
    // and may extend input_ to the whole file. Needs the bytes from loadInput().
    bool judgeInput()
    {
        inputFormat_ = formatRead(request_.direction);
        DetectedFormat detected;
        const Outcome detection = detectStateFormat(input_, detected);
        if (request_.direction == Direction::toMgba) {
            // Detection has to succeed here because there is no single expected format to fall
            // back on. In the other directions an undetected file goes on to judgeKind().
            if (!detection) {
                return fail(ConversionResult::Stage::read, detection);
            }
            // An mGBA state is refused as input for an mGBA state. The input stage with otherKind
            // set makes the message end with the front end's advice.
            if (detected.format == StateFormat::mgba) {
                result_.wrongKind = true;
                result_.otherKind = StateFormat::mgba;
                return fail(ConversionResult::Stage::input,
                            Outcome::failure(Failure::damaged, otherKindPhrase(StateFormat::mgba)));
            }
            inputFormat_ = detected.format;
            return true;
        }
        // Without readsMgba, an mGBA file is left to judgeKind() like any other unexpected input.
        if (request_.readsMgba && detection && detected.format == StateFormat::mgba) {
            inputFormat_ = StateFormat::mgba;
            // The expected kind's reader may have wanted less than all of it.
            if (!request_.input.content && input_.bytes.size() < input_.size) {
                const NamedFile& input = request_.input;
                Outcome read = input.opened ? readStateBytes(*input.opened, StateFormat::mgba, buffers_.input, input_)
                                            : readStateBytes(input.path, StateFormat::mgba, buffers_.input, input_);
                return read || fail(ConversionResult::Stage::read, read);
            }
            return true;
        }
        return judgeKind(request_.input, buffers_.input, input_, inputFormat_, ConversionResult::Stage::input);
    }

    // An mGBA state names its game itself, so a `.sgm` made from one needs no cartridge.
    bool needsCartridge() const
    {
        // toMgba always needs the image, for its identity; toSv0 never does. toSgm needs it unless
        // the input is an mGBA state and neither a path nor content was given. If a cartridge is
        // given with an mGBA input, it is judged and its title is used.
        return request_.direction == Direction::toMgba ||
               (request_.direction == Direction::toSgm &&
                !(inputFormat_ == StateFormat::mgba && request_.cartridge.path.empty() && !request_.cartridge.content));
    }

    bool judgeCartridge()
    {
        const NamedFile& cartridge = request_.cartridge;
        FileBytes start;
        if (cartridge.content) {
            // toMgba reads the whole image because the CRC-32 covers all of it. For toSgm the
            // start is enough to begin with, and the callback below fetches the rest if the
            // judgement asks for it.
            start = FileBytes::whole(*cartridge.content);
        } else if (Outcome read = request_.direction == Direction::toMgba
                                      ? readWholeCartridge(cartridge.path, buffers_.cartridge, start)
                                      : readCartridgeStart(cartridge.path, buffers_.cartridge, start);
                   !read) {
            return fail(ConversionResult::Stage::cartridge, read);
        }
        // The size test keeps the two copies inside the image. A shorter one leaves identity_ as
        // it was and goes on to the judgement below.
        if (request_.direction == Direction::toMgba && start.bytes.size() >= cartridgeHeaderBytes) {
            // The emulator checks a state against the title, the game code and the whole image's CRC-32.
            std::copy_n(start.bytes.begin() + 0xA0, identity_.title.size(), identity_.title.begin());
            // In the GBA cartridge header the title starts at 0xA0 and the game code 12 bytes
            // later, at 0xAC.
            std::copy_n(start.bytes.begin() + 0xAC, identity_.gameCode.size(), identity_.gameCode.begin());
            identity_.crc32 = crc32Of(start.bytes);
        }
        // The qualifier is needed: inside the class the plain name finds this member function,
        // which hides the free one. The callback supplies the whole image on request; given
        // content is whole already and is passed back as it is.
        const CartridgeJudgement judgement = vantrixer::judgeCartridge(start, [&](FileBytes& whole) {
            if (cartridge.content) {
                whole = start;
                return Outcome::success();
            }
            return readStateBytes(cartridge.path, buffers_.cartridge, whole);
        });
        if (!judgement.outcome) {
            // Set before failing so that a front end can tell a save state passed as a cartridge
            // from an unusable image.
            result_.cartridgeIsState = judgement.saveState;
            return fail(ConversionResult::Stage::cartridge, judgement.outcome);
        }
        // Goes into the .sgm file. Without a cartridge, readInput() fills title_ from the mGBA
        // record instead.
        title_ = judgement.header.title;
        if (judgement.warning.empty()) {
            return true;
        }
        return warn({{ConversionWarning::Kind::cartridgeWithoutFixedByte, cartridge.shown + ": " + judgement.warning}},
                    ConversionResult::Stage::cartridge);
    }

    // `buffer`: where the bytes were read into, which a .sv0's reader may hand to the state.
    Outcome decode(const NamedFile& file, FileBytes bytes, ScratchBuffer& buffer, StateFormat format,
                   std::vector<ConversionWarning>& warnings)
    {
        // Filled by the VBA reader alone, which is why the later tests on its version and trailing
        // bytes first check the format.
        SgmFileInfo info;
        Outcome outcome = Outcome::success();
        // Returns early, so the plausibility, version and trailing-byte checks below do not apply
        // to an mGBA file.
        if (format == StateFormat::mgba) {
            return decodeMgba(file, bytes, warnings);
        }
        if (format == StateFormat::vba) {
            if (!state_->hasMemoryAreas()) {
                return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
            }
            trace_.write(">> gzfile is opened.\n");
            outcome = decodeVbaFile(*state_, bytes, trace_, &info, readCheck());
        } else {
            // Bytes given as content do not lie in `buffer`, so the overload that takes the buffer
            // must not be used for them.
            outcome = file.content ? decodeVantrixFile(*state_, bytes, readCheck())
                                   : decodeVantrixFile(*state_, bytes, readCheck(), buffer);
        }
        if (!outcome) {
            return outcome;
        }
        // The reader did not check, so an implausible state gets this far; it is reported as a
        // warning, which still stops the conversion under --strict.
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

    // All or nothing: the file is decoded whole before the state is touched.
    Outcome decodeMgba(const NamedFile& file, FileBytes bytes, std::vector<ConversionWarning>& warnings)
    {
        if (!state_->hasMemoryAreas()) {
            return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
        }
        MgbaFile decoded;
        if (Outcome outcome = decodeMgbaFile(bytes, decoded); !outcome) {
            return outcome;
        }
        // A state file may come without savedata. The pointer is then null and the translation
        // gets an empty span.
        const MgbaExtra* battery = decoded.extra(mgba_extra::savedata);
        const std::vector<std::string> notes = translateMgbaToVba(
            *decoded.record, battery ? std::span<const std::uint8_t>(battery->data) : std::span<const std::uint8_t>(),
            *state_);
        for (ConversionWarning& warning : notCarriedWarnings(file.shown, notes)) {
            warnings.push_back(std::move(warning));
        }
        // The 16 bytes of the cartridge header's title field are its title and game code.
        std::copy(decoded.record->title.begin(), decoded.record->title.end(), recordTitle_.begin());
        // The game code is placed right behind the title: with 12 title bytes it fills positions
        // 12 to 15.
        std::copy(decoded.record->gameCode.begin(), decoded.record->gameCode.end(),
                  recordTitle_.begin() + static_cast<std::ptrdiff_t>(decoded.record->title.size()));
        return Outcome::success();
    }

    bool readBase(const NamedFile& base, StateFormat format)
    {
        // Refused before the file is opened, so a wrong path is not what the user hears about.
        if (request_.direction == Direction::toMgba) {
            return fail(ConversionResult::Stage::base,
                        Outcome::failure(Failure::damaged, "an mGBA state is written without a --base"));
        }
        FileBytes bytes;
        // The base is held to its expected kind just like the input, with its failures reported at
        // the base stage.
        if (!load(base, format, buffers_.base, bytes, ConversionResult::Stage::base) ||
            !judgeKind(base, buffers_.base, bytes, format, ConversionResult::Stage::base)) {
            return false;
        }
        std::vector<ConversionWarning> warnings;
        if (Outcome outcome = decode(base, bytes, buffers_.base, format, warnings); !outcome) {
            return fail(ConversionResult::Stage::base, outcome);
        }
        // A base of an unknown version is said before an implausible one.
        std::stable_partition(warnings.begin(), warnings.end(), [](const ConversionWarning& warning) {
            return warning.kind == ConversionWarning::Kind::unknownSgmVersion;
        });
        // warn() quotes the front entry under --strict, so the order made above decides which
        // reason the user sees.
        return warn(std::move(warnings), ConversionResult::Stage::base);
    }

    // Decodes the input over whatever the base left in the state and gathers every warning about
    // the input, including what the output cannot carry, so that they reach warn() together.
    bool readInput(StateFormat format)
    {
        std::vector<ConversionWarning> warnings;
        if (Outcome outcome = decode(request_.input, input_, buffers_.input, format, warnings); !outcome) {
            return fail(ConversionResult::Stage::read, outcome);
        }
        // Decided now, while the state still shows where its sound variables came from;
        // translateAndWrite() acts on it later.
        if (request_.direction == Direction::toSgm) {
            // The sound variables come from the base or an earlier `.sgm` when there was one.
            rebuildSound_ = !state_->soundFromSgm;
            // Only the warning depends on the sound being on. With the sound off the variables are
            // rebuilt all the same, but no playing note is lost.
            if (rebuildSound_ && soundRegistersShowSoundOn(*state_)) {
                warnings.push_back(format == StateFormat::mgba ? mgbaSoundWarning(request_.input.shown)
                                                               : soundRebuiltWarning(request_.input.shown));
            }
            // needsCartridge() being false for toSgm means that no cartridge was judged, so title_
            // is still empty and the record's own title is taken.
            if (format == StateFormat::mgba && !needsCartridge()) {
                title_ = recordTitle_;
            }
        }
        if (request_.direction == Direction::toMgba && !translateToMgba(format, warnings)) {
            return false;
        }
        // Checked before the translation, on the state as decoded, so that --strict can stop
        // before anything is written.
        if (request_.direction == Direction::toSv0) {
            for (ConversionWarning& warning : sv0CarryWarnings(*state_, request_.input.shown)) {
                warnings.push_back(std::move(warning));
            }
        }
        return warn(std::move(warnings), ConversionResult::Stage::check);
    }

    bool mayWrite()
    {
        // An empty std::function throws when called, so an unset callback counts as consent.
        if (options_.beforeWrite) {
            if (Outcome go = options_.beforeWrite(); !go) {
                return fail(ConversionResult::Stage::beforeWrite, go);
            }
        }
        return true;
    }

    // Done before the policy is asked, since what cannot be carried is known only here.
    bool translateToMgba(StateFormat format, std::vector<ConversionWarning>& warnings)
    {
        // The translation to mGBA starts from the VBA form of the state, so a .sv0 input is
        // brought into that form first.
        if (format == StateFormat::vantrix) {
            translateVantrixToVba(*state_, trace_);
        }
        MgbaFile file;
        file.record = makeMgbaRecord();
        if (!file.record) {
            return fail(ConversionResult::Stage::read, Outcome::failure(Failure::noMemoryAreas,
                                                                        "not enough memory for the state record"));
        }
        std::vector<std::uint8_t> battery;
        for (ConversionWarning& warning : notCarriedWarnings(
                 request_.input.shown, translateVbaToMgba(*state_, identity_, *file.record, battery))) {
            warnings.push_back(std::move(warning));
        }
        // Without battery bytes the file gets no savedata entry at all, rather than an empty one.
        if (!battery.empty()) {
            file.extras.push_back({mgba_extra::savedata, std::move(battery)});
        }
        // As the emulator's front ends write it: a PNG of the screen holding the record.
        const picture::RgbImage screen = picture::scaledImage(picture::renderFrame(*state_), 1);
        // Kept as finished bytes: the comparison in mayReplace() and the writing both take them
        // through encode() without translating again.
        mgbaBytes_ = encodeMgbaFile(file, screen.bytes);
        return true;
    }

    void translateAndWrite()
    {
        // No test of inputFormat_ is needed here: a .sgm is in the VBA form as read, and
        // decodeMgba() has already translated an mGBA state into it. For toSgm this leaves the
        // .sv0 input as the one case to translate. toMgba did its translation in readInput().
        if (request_.direction == Direction::toSv0) {
            translateVbaToVantrix(*state_);
        } else if (request_.direction == Direction::toSgm) {
            if (inputFormat_ == StateFormat::vantrix) {
                translateVantrixToVba(*state_, trace_);
            }
            // Comes after the translation, so that the sound is rebuilt from the registers in
            // their VBA form.
            if (rebuildSound_) {
                soundFromRegisters(*state_);
            }
        }
        // Output to memory replaces no file, so neither mayReplace() nor the durable batch is
        // involved.
        if (request_.outputContent != nullptr) {
            EncodedFile encoded;
            encode(trace_, encoded);
            *request_.outputContent = encoded.joined();
            return;
        }
        // Asked after the translation because it compares the existing file with the bytes about
        // to be written.
        if (!mayReplace()) {
            return;
        }
        Outcome written = Outcome::success();
        // In a batch the output waits to be put on disk together with the others.
        DurableWrite durable{options_.durableBatch, options_.durableKey};
        if (request_.direction == Direction::toMgba) {
            EncodedFile encoded;
            encode(trace_, encoded);
            written = writeEncodedFile(request_.output.path, encoded, &durable);
        } else {
            written = request_.direction == Direction::toSv0
                          ? writeVantrixFile(*state_, request_.output.path, trace_, &durable)
                          : writeVbaFile(*state_, request_.output.path, title_, trace_, &durable);
        }
        // Taken over after the write, which is given `durable` to fill in. The outcome of a
        // waiting output is not final yet.
        result_.waitsForDisk = durable.waits;
        if (!written) {
            // The returned false is dropped on purpose: this is the last step, and run() reads the
            // failure from result_.
            fail(ConversionResult::Stage::write, written);
        }
    }

    // The trace is a parameter because mayReplace() encodes once just to compare and passes an
    // empty sink; with trace_ the same output would be traced twice.
    void encode(const TraceSink& trace, EncodedFile& encoded) const
    {
        if (request_.direction == Direction::toSv0) {
            encodeVantrixFile(*state_, trace, encoded);
        } else if (request_.direction == Direction::toSgm) {
            encodeVbaFile(*state_, title_, trace, encoded);
        } else {
            encoded.add(mgbaBytes_);
        }
    }

    // An existing output that would come out byte for byte the same is replaced without
    // asking: the encoders put out the same bytes for the same state every time.
    bool mayReplace()
    {
        // Without a beforeReplacing callback the file is not looked at, and neither the other-name
        // refusal nor the comparison below takes place.
        const std::optional<FileIdentity> existing =
            options_.beforeReplacing ? identifyFile(request_.output.path, StreamRole::output) : std::nullopt;
        if (!existing) {
            return true;
        }
        // A link or a second name of a file this conversion reads: no answer may replace it.
        for (const NamedFile* read : {&request_.input, &request_.cartridge}) {
            // Files given as content are skipped, since nothing is read from their path, and so is
            // a cartridge that was not named. `existing` holds a value here, so a file that cannot
            // be identified never matches it.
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
        // The move happens just on failure: when `go` is a success, || stops before fail() is
        // reached.
        return go || fail(ConversionResult::Stage::beforeWrite, std::move(go));
    }

    MachineState* state_;  // none when only judging
    const ConversionRequest& request_;
    const TraceSink& trace_;
    const ConversionOptions& options_;
    PipelineBuffers& buffers_;
    ConversionResult result_;
    // Filled by loadInput(), possibly extended by judgeInput(), and decoded by readInput().
    FileBytes input_;
    GameTitle title_{};
    GameTitle recordTitle_{};  // of an mGBA input
    MgbaCartridgeIdentity identity_;  // toMgba
    std::vector<std::uint8_t> mgbaBytes_;  // toMgba: the file, made before the policy is asked
    // A placeholder until judgeInput() sets it; no step reads it earlier.
    StateFormat inputFormat_ = StateFormat::vba;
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
    // For toMgba the VBA answer is a starting value, which judgeInput() replaces with the detected
    // format.
    return direction == Direction::toSgm ? StateFormat::vantrix : StateFormat::vba;
}

StateFormat otherFormat(StateFormat format)
{
    // Swaps VBA and Vantrix. mGBA also gives VBA, so applying this twice does not lead back to
    // mGBA.
    return format == StateFormat::vba ? StateFormat::vantrix : StateFormat::vba;
}

NamedFile namedAsGiven(const std::filesystem::path& path)
{
    // `content` and `opened` keep their empty defaults, so the conversion opens the path itself.
    return {path, utf8Name(path)};
}

bool isKnownSgmVersion(std::uint32_t version)
{
    return version == 8 || version == 9;
}

std::vector<ConversionWarning> sv0CarryWarnings(const MachineState& state, const std::string& source)
{
    std::vector<ConversionWarning> warnings;
    // A smaller flash save has no second half and never warns; the size test also guards the
    // subspan. A 128 KiB save with 0xFF throughout its upper 64 KiB gives no warning, but one
    // differing byte there does.
    if (state.flashSize == largeFlashSize &&
        !isBlank(state.flashData.bytes().subspan(carriedFlashBytes))) {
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
        // Reads as \"game.sgm: reason; converted anyway (--unchecked)\" when doneAnyway is
        // \"converted\".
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
    // The temporary trace sink and options live until the end of this full expression, which
    // includes judge(). Keeping the Pipeline in a variable would leave its references dangling.
    return Pipeline(nullptr, request, TraceSink(), {}).judge();
}

ConversionResult convertVbaToVantrix(MachineState& state, const std::filesystem::path& sgm,
                                     const std::filesystem::path& sv0, const TraceSink& trace,
                                     const ConversionOptions& options)
{
    // Unnamed members keep their defaults: the output goes to a file, and an mGBA input is not
    // accepted. toSv0 never looks at the cartridge, so it stays empty.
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
    // readsMgba stays false, so the cartridge is always needed and judged here.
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
        // No colon after the name, because the reasons of this stage continue it as a sentence.
        return request.input.shown + " " + reason + (result.otherKind ? ": " + advice.input : std::string());
    case ConversionResult::Stage::base:
        // A refusal by --strict quotes a warning that already begins with the file's name; adding
        // the name here would say it twice. The cartridge case below does the same.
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
        // The reason is already a whole sentence, from the caller's callback or from mayReplace(),
        // so no file name is put before it.
        return reason;
    case ConversionResult::Stage::write:
        return request.output.shown + ": " + reason;
    }
    return reason;
}

}  // namespace vantrixer
