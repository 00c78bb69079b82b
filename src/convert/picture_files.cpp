/*
 * Turns a save state into a PNG picture in a fixed order: refuse an output that is the input, load
 * the state, refuse to replace an existing output, render, write. Each step that fails ends the
 * run through one of two lambdas, which fill the same result.
 */
#include "convert/picture_files.h"

#include "convert/output_checks.h"
#include "convert/png_output.h"
#include "convert/state_loader.h"
#include "files/interruption.h"
#include "files/path_text.h"
#include "picture/render_frame.h"

namespace vantrixer {

std::optional<std::string> pictureOverwritesInput(const PictureRequest& request)
{
    const NamedInput inputs[] = {{request.input, "the save state"}};
    return refusalToOverwriteInput(request.output, inputs);
}

PictureResult writeStatePicture(const PictureRequest& request)
{
    PictureResult result;
    // The sentences from the output checks already open with the file name, so they serve
    // unchanged as both the reason and the line.
    const auto refuse = [&](const std::string& sentence) {
        result.outcome = Outcome::failure(Failure::cannotCreate, sentence);
        result.line = sentence;
        return result;
    };
    const auto fail = [&](Outcome outcome, const std::filesystem::path& file) {
        // The line is built first because the outcome is moved from in the next statement.
        result.line = utf8Name(file) + ": " + outcome.reason();
        result.outcome = std::move(outcome);
        result.interrupted = interruptingSignal() != 0;
        return result;
    };
    if (const auto refusal = pictureOverwritesInput(request)) {
        return refuse(*refusal);
    }
    LoadedState loaded;
    if (Outcome read = loadState(request.input, loaded); !read) {
        return fail(std::move(read), request.input);
    }
    // What is wrong with the input is said before an existing output is kept.
    if (const auto refusal = refusalToReplace(request.output, request.force)) {
        return refuse(*refusal);
    }
    const picture::Frame frame = picture::renderFrame(*loaded.state);
    // `fittedTo` wins over `scale` when both are set.
    const picture::RgbImage image = request.fittedTo ? picture::fittedImage(frame, *request.fittedTo)
                                                     : picture::scaledImage(frame, request.scale);
    if (Outcome written = writePngFile(request.output, image); !written) {
        return fail(std::move(written), request.output);
    }
    // The size is that of the enlarged or fitted image, and stays 0 x 0 after a failure.
    result.width = image.width;
    result.height = image.height;
    return result;
}

}  // namespace vantrixer
