#pragma once

#include "formats/cartridge.h"
#include "formats/file_bytes.h"
#include "formats/format_detection.h"
#include "state/outcome.h"

#include <filesystem>
#include <string>

namespace vantrixer {

// What a file given as a save state of one kind turned out to be, told by its bytes.
struct StateKind {
    enum class Verdict {
        notJudged,          // nothing else to say: the reader of the expected kind explains itself
        otherKind,          // a sound save state of the other emulator
        compressedNoState,  // a gzip stream, which no .sv0 is, yet no readable .sgm either
    };
    Verdict verdict = Verdict::notJudged;
    std::string reason;  // for compressedNoState: why
    Failure failure = Failure::none;  // and what kind of failure that is
};

// Whether the bytes of a file (readStateBytes), expected to be a save state of `expected`, are
// one of the other kind: the content decides, and only a state that reads completely and
// passes the plausibility check counts as one, so that random bytes of the right size are
// never named a save state.
StateKind judgeStateKind(const FileBytes& read, StateFormat expected);

// A cartridge image, judged before anything is converted with it: refused when it cannot be
// read or is a save state; `warning` set when its header lacks the byte every cartridge has.
struct CartridgeJudgement {
    Outcome outcome = Outcome::success();
    bool saveState = false;  // refused for being a save state
    std::string warning;     // a phrase without the file name; empty when there is none
    GameTitle title{};       // read with the header, for the `.sgm` written with it
};
CartridgeJudgement judgeCartridge(const std::filesystem::path& cartridge);

// "game1.sgm is a VBA save state (.sgm), not a Vantrix one" without the file name.
std::string otherKindPhrase(StateFormat found);

}  // namespace vantrixer
