#include "translate/input_kinds.h"

#include "formats/cartridge.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"

namespace vantrixer {

namespace {

// Whether the file reads completely, and plausibly, as a save state of either kind.
bool isSaveState(const std::filesystem::path& fileName)
{
    DetectedFormat detected;
    if (!detectStateFormat(fileName, detected)) {
        return false;
    }
    const auto scratch = makeMachineState();
    if (!scratch) {
        return false;
    }
    return detected.format == StateFormat::vba
               ? static_cast<bool>(readVbaFile(*scratch, fileName, TraceSink(), nullptr, ReadCheck::plausible))
               : static_cast<bool>(readVantrixFile(*scratch, fileName, ReadCheck::plausible));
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
    if (!detectStateFormat(fileName, detected) || detected.format == expected) {
        return kind;
    }
    // Read into a state of its own: the caller's state must not see a file it did not ask for.
    const auto scratch = makeMachineState();
    if (!scratch) {
        return kind;
    }
    Outcome read = detected.format == StateFormat::vba
                       ? readVbaFile(*scratch, fileName, TraceSink(), nullptr, ReadCheck::plausible)
                       : readVantrixFile(*scratch, fileName, ReadCheck::plausible);
    if (read) {
        kind.verdict = StateKind::Verdict::otherKind;
    } else if (detected.compressed) {
        kind.verdict = StateKind::Verdict::compressedNoState;
        kind.reason = read.reason();
    }
    return kind;
}

std::string otherKindPhrase(StateFormat found)
{
    return found == StateFormat::vba ? "is a VBA save state (.sgm), not a Vantrix one"
                                     : "is a Vantrix save state (.sv0), not a VBA one";
}

}  // namespace vantrixer
