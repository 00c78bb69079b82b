#include "convert/input_kinds.h"

#include "formats/mgba_file.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"

namespace vantrixer {
namespace {

// Reads the bytes as a state of `format` into a state of its own, with the plausibility
// check: the caller's state must not see a file it did not ask for.
Outcome readAsPlausibleState(FileBytes file, StateFormat format)
{
    if (format == StateFormat::mgba) {
        MgbaFile scratch;
        return decodeMgbaFile(file, scratch);
    }
    const auto scratch = makeMachineState();
    if (!scratch) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    return format == StateFormat::vba ? decodeVbaFile(*scratch, file, TraceSink(), nullptr, ReadCheck::plausible)
                                      : decodeVantrixFile(*scratch, file, ReadCheck::plausible);
}

}  // namespace

CartridgeJudgement judgeCartridge(FileBytes start, const std::function<Outcome(FileBytes&)>& whole)
{
    CartridgeJudgement judgement;
    if (judgement.outcome = decodeCartridgeHeader(start, judgement.header); !judgement.outcome) {
        return judgement;
    }
    // Cheap for a real cartridge: it is no gzip stream, its first word (a branch instruction)
    // is no .sgm version, and one of a .sv0's size fails the plausibility check.
    DetectedFormat detected;
    if (detectStateFormat(start, detected)) {
        FileBytes all;
        if (whole(all) && readAsPlausibleState(all, detected.format)) {
            judgement.outcome = Outcome::failure(Failure::damaged, "is a save state, not a cartridge image");
            judgement.saveState = true;
            return judgement;
        }
    }
    if (!judgement.header.hasFixedByte) {
        judgement.warning = "its header lacks the byte 0x96 at offset 0xB2 that every Game Boy Advance "
                            "cartridge has: it may not be one";
    }
    return judgement;
}

StateKind judgeStateKind(FileBytes file, StateFormat expected)
{
    StateKind kind;
    DetectedFormat detected;
    // An mGBA state is taken or refused by the pipeline itself, which knows whether the front
    // end reads them.
    if (!detectStateFormat(file, detected) || detected.format == expected || detected.format == StateFormat::mgba) {
        return kind;
    }
    const Outcome read = readAsPlausibleState(file, detected.format);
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
    switch (found) {
    case StateFormat::vba:
        return "is a VBA save state (.sgm), not a Vantrix one";
    case StateFormat::vantrix:
        return "is a Vantrix save state (.sv0), not a VBA one";
    case StateFormat::mgba:
        break;
    }
    return "is an mGBA save state already";
}

}  // namespace vantrixer
