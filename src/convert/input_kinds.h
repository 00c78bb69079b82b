#pragma once

#include "formats/cartridge.h"
#include "formats/file_bytes.h"
#include "formats/format_detection.h"
#include "state/outcome.h"

#include <functional>
#include <string>

namespace vantrixer {

// What a file given as a save state of one kind turned out to be, told by reading it.
struct StateKind {
    enum class Verdict {
        notJudged,          // nothing else to say: the reader of the expected kind explains itself
        otherKind,          // a sound save state of the other emulator
        compressedNoState,  // a gzip stream, which no .sv0 is, yet no readable .sgm either
    };
    Verdict verdict = Verdict::notJudged;
    std::string reason;               // for compressedNoState: why it is no readable .sgm
    Failure failure = Failure::none;  // and what kind of failure that is
};

// Whether `file`, expected to be a save state of `expected`, is one of the other kind: the
// content decides, and only a state that reads completely and passes the plausibility check
// counts as one, so that random bytes of the right size are never named a save state.
StateKind judgeStateKind(FileBytes file, StateFormat expected);

// A cartridge image, judged before anything is converted with it: refused when it is too
// short or a save state; `warning` set when its header lacks the byte every cartridge has.
struct CartridgeJudgement {
    Outcome outcome = Outcome::success();
    CartridgeHeader header;
    bool saveState = false;  // refused for being a save state
    std::string warning;     // a phrase without the file name; empty when there is none
};
// `start` holds the image's first cartridgeHeaderBytes (or all of a shorter one) and its
// size; `whole` gives as much of it as a save state's reader would look at, asked for only
// when the start looks like a save state.
CartridgeJudgement judgeCartridge(FileBytes start, const std::function<Outcome(FileBytes&)>& whole);

// "game1.sgm is a VBA save state (.sgm), not a Vantrix one" without the file name.
std::string otherKindPhrase(StateFormat found);

}  // namespace vantrixer
