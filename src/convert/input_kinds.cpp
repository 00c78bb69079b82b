#include "convert/state_files.h"
#include "convert/input_kinds.h"

#include "formats/cartridge.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"

namespace vantrixer {
namespace {

// Decodes the bytes as a state of `format` into a state of its own, with the plausibility
// check: the caller's state must not see a file it did not ask for.
Outcome readAsPlausibleState(const FileBytes& read, StateFormat format)
{
    const auto scratch = makeMachineState();
    if (!scratch) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    return format == StateFormat::vba ? readVbaFile(*scratch, read, TraceSink(), nullptr, ReadCheck::plausible)
                                      : readVantrixFile(*scratch, read, ReadCheck::plausible);
}

// Whether the file, whose header bytes are `head`, reads completely, and plausibly, as a save
// state of either kind. Only one that looks like a state is read whole.
bool isSaveState(const std::filesystem::path& fileName, const FileBytes& head)
{
    DetectedFormat detected;
    if (!detectStateFormat(head, detected)) {
        return false;
    }
    FileBytes whole;
    return readStateBytes(fileName, detected.format, whole) && readAsPlausibleState(whole, detected.format);
}

}  // namespace

CartridgeJudgement judgeCartridge(const std::filesystem::path& cartridge)
{
    CartridgeJudgement judgement;
    CartridgeHeader header;
    FileBytes head;
    if (judgement.outcome = readCartridgeHeader(cartridge, header, head); !judgement.outcome) {
        return judgement;
    }
    judgement.title = header.title;
    // Cheap for a real cartridge: it is no gzip stream, its first word (a branch instruction)
    // is no .sgm version, and one of a .sv0's size fails the plausibility check.
    if (isSaveState(cartridge, head)) {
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

StateKind judgeStateKind(const FileBytes& bytes, StateFormat expected)
{
    StateKind kind;
    DetectedFormat detected;
    if (!detectStateFormat(bytes, detected) || detected.format == expected) {
        return kind;
    }
    const Outcome read = readAsPlausibleState(bytes, detected.format);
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
