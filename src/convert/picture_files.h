#pragma once

// The picture a save state shows, written as a PNG file through the same edge as a
// conversion: an output that is the state itself is refused however it is spelled, an
// existing one is kept unless forced, and a signal leaves no file half-written.

#include "state/outcome.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vantrixer {

struct PictureRequest {
    std::filesystem::path input;   // "-": standard input
    std::filesystem::path output;  // "-": standard output
    unsigned scale = 1;                // each pixel enlarged to scale x scale
    std::optional<unsigned> fittedTo;  // or the frame fitted into a square of this side
    bool force = false;                // replace an existing output
};

struct PictureResult {
    Outcome outcome = Outcome::success();
    unsigned width = 0;
    unsigned height = 0;
    // The write gave up for a signal: nothing was written, and the caller says so.
    bool interrupted = false;
    // The failure as one line that opens with the file it concerns ("game1.png: already
    // exists; use --force to replace it"); control characters are the front end's to escape.
    std::string line;

    explicit operator bool() const { return static_cast<bool>(outcome); }
};

// Before anything is read: the output is the state itself. The refusal as a sentence.
std::optional<std::string> pictureOverwritesInput(const PictureRequest& request);

// Refuses an output that is the input, reads, keeps an existing output unless forced,
// renders and writes.
PictureResult writeStatePicture(const PictureRequest& request);

}  // namespace vantrixer
