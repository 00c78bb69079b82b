#include "convert/state_files.h"
#include "convert/input_kinds.h"

#include "formats/cartridge.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"

namespace vantrixer {
namespace {

// Reads the file as a state of `format` into a state of its own, with the plausibility check:
// the caller's state must not see a file it did not ask for.
Outcome readAsPlausibleState(const std::filesystem::path& fileName, StateFormat format)
{
    const auto scratch = makeMachineState();
    if (!scratch) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    return format == StateFormat::vba
               ? readVbaFile(*scratch, fileName, TraceSink(), nullptr, ReadCheck::plausible)
               : readVantrixFile(*scratch, fileName, ReadCheck::plausible);
}

// Whether the file reads completely, and plausibly, as a save state of either kind.
bool isSaveState(const std::filesystem::path& fileName)
{
    DetectedFormat detected;
    return detectStateFormat(fileName, detected) && readAsPlausibleState(fileName, detected.format);
}

}  // namespace

CartridgeJudgement judgeCartridge(const std::filesystem::path& cartridge)
{
    CartridgeJudgement judgement;
    CartridgeHeader header;
    if (judgement.outcome = readCartridgeHeader(cartridge, header); !judgement.outcome) {
        return judgement;
    }
    // Cheap for a real cartridge: it is no gzip stream, its first word (a branch instruction)
    // is no .sgm version, and one of a .sv0's size fails the plausibility check.
    if (isSaveState(cartridge)) {
        judgement.outcome = Outcome::failure(Failure::damaged, "is a save state, not a cartridge image");
        judgement.saveState = true;
        return judgement;
    }
    if (header.hasFixedByte) {
        return judgement;
    }
    judgement.warning = "its header lacks the byte 0x96 at offset 0xB2 that every Game Boy Advance "
                        "cartridge has: it may not be one";
    return judgement;
}

StateKind judgeStateKind(const std::filesystem::path& fileName, StateFormat expected)
{
    StateKind kind;
    DetectedFormat detected;
    if (const Outcome detection = detectStateFormat(fileName, detected); !detection) {
        // A pipe or a device may not open a second time the way it opened the first.
        if (detection.failure() == Failure::cannotOpen || detection.failure() == Failure::notAFile) {
            kind.verdict = StateKind::Verdict::unreadable;
            kind.reason = detection.reason();
            kind.failure = detection.failure();
        }
        return kind;
    }
    if (detected.format == expected) {
        return kind;
    }
    const Outcome read = readAsPlausibleState(fileName, detected.format);
    if (read) {
        kind.verdict = StateKind::Verdict::otherKind;
    } else if (detected.compressed) {
        kind.verdict = StateKind::Verdict::compressedNoState;
        kind.reason = read.reason();
        kind.failure = read.failure();
    }
    return kind;
}

std::string otherKindPhrase(StateFormat found)
{
    return found == StateFormat::vba ? "is a VBA save state (.sgm), not a Vantrix one"
                                     : "is a Vantrix save state (.sv0), not a VBA one";
}

}  // namespace vantrixer
