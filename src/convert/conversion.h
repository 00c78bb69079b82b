#pragma once

#include "formats/format_detection.h"
#include "state/machine_state.h"
#include "state/outcome.h"
#include "state/trace.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrixer {

class InputFile;

class DurableBatch;

// The one conversion pipeline. Every front end (the command line, both windows) hands it a
// request and tells the user what the result says, in its own words; none of them calls a
// reader, a translation and a writer itself.
//
// Each file is read once: its kind is judged and its state decoded from the same bytes.
// The steps, in order: judge the input's kind (a save state of the other emulator is named
// as such), judge the cartridge image, read the base state, read the input, warn, check the
// policy (--strict, the caller's last say), translate, write.

// toMgba reads a `.sgm` or a `.sv0`, told by its content, and writes an mGBA state file.
enum class Direction { toSv0, toSgm, toMgba };

// The format a conversion in `direction` reads (for toMgba, either: vba is returned), and
// the other one of the two.
StateFormat formatRead(Direction direction);
StateFormat otherFormat(StateFormat format);

// A file of a conversion, and its name as the front end shows it to the user (the window the
// chosen name, the command line the path as typed, made safe for a terminal).
struct NamedFile {
    std::filesystem::path path;
    std::string shown;
    // The file's content when the front end holds it already (a file chosen on a web page):
    // then nothing is read from `path`.
    std::optional<std::span<const std::uint8_t>> content = std::nullopt;
    // `path` opened already (to tell its kind before the conversion was planned): read from
    // it rather than opened again.
    std::shared_ptr<const InputFile> opened = nullptr;
};
NamedFile namedAsGiven(const std::filesystem::path& path);

struct ConversionRequest {
    Direction direction = Direction::toSv0;
    NamedFile input;
    NamedFile cartridge;  // toSgm and toMgba
    NamedFile output;
    // An earlier state of the other format that supplies what the input does not carry.
    std::optional<NamedFile> base;
    // When given, the output's bytes go here instead of into a file at `output.path`.
    std::vector<std::uint8_t>* outputContent = nullptr;
    // toSv0 and toSgm: the input may also be an mGBA state file, which is then read instead.
    // toSgm then needs no cartridge (an empty path): the state record names the game.
    bool readsMgba = false;
};

// Something a conversion cannot carry or cannot vouch for. The text is complete and meant
// for people, so that the window and the command line say the same thing.
struct ConversionWarning {
    enum class Kind {
        flashSecondHalfDropped,
        unknownSgmVersion,
        implausibleState,
        cartridgeWithoutFixedByte,
        trailingBytesIgnored,
        soundRebuilt,
        notCarriedByMgba,  // what one of the emulators keeps that an mGBA conversion cannot carry
    };
    Kind kind;
    std::string text;
};

struct ConversionResult {
    enum class Stage { none, input, cartridge, base, read, check, beforeWrite, write };
    Outcome outcome = Outcome::success();
    Stage failedAt = Stage::none;
    // failedAt input or base: the file is not of the kind asked for (`wrongKind`), and when it
    // is a sound save state of the other format, which (`otherKind`).
    bool wrongKind = false;
    std::optional<StateFormat> otherKind;
    // failedAt cartridge: the cartridge image is a save state.
    bool cartridgeIsState = false;
    // In the order they arose: the cartridge's, the base's, the input's.
    std::vector<ConversionWarning> warnings;
    // The output waits in ConversionOptions::durableBatch: its outcome is told when that settles.
    bool waitsForDisk = false;

    explicit operator bool() const { return static_cast<bool>(outcome); }
};

struct ConversionOptions {
    bool strict = false;     // a warning stops the conversion before anything is written
    bool unchecked = false;  // a state that no emulator writes is converted, with a warning
    // Asked once the inputs have been read and judged, before anything is written: a failure
    // stops the conversion (the command line refuses an existing output here, so that what is
    // wrong with an input is said first). Its reason is a whole sentence.
    std::function<Outcome()> beforeWrite = {};
    // Asked once the state has been translated, only when the output is an existing file
    // that holds other bytes than the ones about to be written (the window asks the user
    // here): a failure stops the conversion with nothing written (failedAt beforeWrite).
    // An output that would come out byte for byte the same is written without asking; one
    // that is the input or the cartridge under another name is refused without asking.
    std::function<Outcome()> beforeReplacing = {};
    // A batch's: the output is left there, under `durableKey`, to be put on disk with the others.
    DurableBatch* durableBatch = nullptr;
    std::size_t durableKey = 0;
};

ConversionResult runConversion(MachineState& state, const ConversionRequest& request, const TraceSink& trace,
                               const ConversionOptions& options = {});

// The first steps alone, reading nothing into a state: the input's kind and the cartridge
// image, so that a front end can say what is wrong with them before anything else.
ConversionResult judgeInputs(const ConversionRequest& request);

// `.sgm` to `.sv0` and back, each file shown by its path.
ConversionResult convertVbaToVantrix(MachineState& state, const std::filesystem::path& sgm,
                                     const std::filesystem::path& sv0, const TraceSink& trace,
                                     const ConversionOptions& options = {});
ConversionResult convertVantrixToVba(MachineState& state, const std::filesystem::path& sv0,
                                     const std::filesystem::path& cartridge,
                                     const std::filesystem::path& sgm, const TraceSink& trace,
                                     const ConversionOptions& options = {});

// The failure as one line for a file-oriented front end: "game.sv0: the file is empty",
// "game1.sgm is a save state, not a cartridge image"; for an input or base of the other
// kind, the advice follows. A refusal of the policy or the caller is its own sentence.
struct KindAdvice {
    std::string input;  // "use to-sgm, or convert"
    std::string base;   // "--base of to-sv0 takes an earlier .sv0"
};
std::string failureLine(const ConversionResult& result, const ConversionRequest& request,
                        const KindAdvice& advice);

// For a state read without its plausibility check (--unchecked): the warning that it failed
// it, if it did, saying what was done anyway ("converted", "extracted").
std::optional<ConversionWarning> implausibleStateWarning(const MachineState& state, StateFormat format,
                                                         const std::string& source, const char* doneAnyway);

// The VBA emulator writes these versions of the layout.
bool isKnownSgmVersion(std::uint32_t version);

// What a `.sv0` written from this state would lose: the second half of a 128 KiB flash
// save that holds data. Empty when nothing is lost.
std::vector<ConversionWarning> sv0CarryWarnings(const MachineState& state, const std::string& source);

}  // namespace vantrixer
