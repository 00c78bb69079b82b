#include "convert/state_files.h"
#include "convert/state_loader.h"

#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/translate.h"

namespace vantrixer {

Outcome loadState(const std::filesystem::path& fileName, LoadedState& loaded, ReadCheck check)
{
    if (Outcome detected = detectStateFormat(fileName, loaded.detected); !detected) {
        return detected;
    }
    loaded.state = makeMachineState();
    if (!loaded.state) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    if (loaded.isSgm()) {
        return readVbaFile(*loaded.state, fileName, TraceSink(), &loaded.sgm, check);
    }
    if (Outcome read = readVantrixFile(*loaded.state, fileName, check); !read) {
        return read;
    }
    translateVantrixToVba(*loaded.state, TraceSink());
    return Outcome::success();
}

Outcome loadState(std::span<const std::uint8_t> content, LoadedState& loaded, ReadCheck check)
{
    const FileBytes bytes = FileBytes::whole(content);
    if (Outcome detected = detectStateFormat(bytes, loaded.detected); !detected) {
        return detected;
    }
    loaded.state = makeMachineState();
    if (!loaded.state) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    if (loaded.isSgm()) {
        return decodeVbaFile(*loaded.state, bytes, TraceSink(), &loaded.sgm, check);
    }
    if (Outcome read = decodeVantrixFile(*loaded.state, bytes, check); !read) {
        return read;
    }
    translateVantrixToVba(*loaded.state, TraceSink());
    return Outcome::success();
}

Outcome detectStateFormat(std::span<const std::uint8_t> content, DetectedFormat& detected)
{
    return detectStateFormat(FileBytes::whole(content), detected);
}

}  // namespace vantrixer
