#pragma once

#include "formats/format_detection.h"
#include "state/outcome.h"

#include <filesystem>
#include <string>

namespace vantrixer {

// What a file given as a save state of one kind turned out to be, told by reading it.
struct StateKind {
    enum class Verdict {
        notJudged,          // nothing else to say: the reader of the expected kind explains itself
        otherKind,          // a sound save state of the other emulator
        compressedNoState,  // a gzip stream, which no .sv0 is, yet no readable .sgm either
        unreadable,         // it cannot be opened or is no file: said once, not opened again
    };
    Verdict verdict = Verdict::notJudged;
    std::string reason;  // for compressedNoState and unreadable: why
    Failure failure = Failure::none;  // and what kind of failure that is
};

// Whether `fileName`, expected to be a save state of `expected`, is one of the other kind:
// the content decides, and only a state that reads completely and passes the plausibility
// check counts as one, so that random bytes of the right size are never named a save state.
StateKind judgeStateKind(const std::filesystem::path& fileName, StateFormat expected);

// A cartridge image, judged before anything is converted with it: refused when it cannot be
// read or is a save state; `warning` set when its header lacks the byte every cartridge has.
struct CartridgeJudgement {
    Outcome outcome = Outcome::success();
    bool saveState = false;  // refused for being a save state
    std::string warning;     // a phrase without the file name; empty when there is none
};
CartridgeJudgement judgeCartridge(const std::filesystem::path& cartridge);

// "game1.sgm is a VBA save state (.sgm), not a Vantrix one" without the file name.
std::string otherKindPhrase(StateFormat found);

}  // namespace vantrixer
