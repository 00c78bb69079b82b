#include "convert/state_files.h"
#include "convert/state_loader.h"

#include "formats/scratch_buffer.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/translate.h"

namespace vantrixer {

Outcome loadState(FileBytes file, LoadedState& loaded, ReadCheck check)
{
    if (Outcome detected = detectStateFormat(file, loaded.detected); !detected) {
        return detected;
    }
    loaded.state = makeMachineState();
    if (!loaded.state) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    if (loaded.isSgm()) {
        return decodeVbaFile(*loaded.state, file, TraceSink(), &loaded.sgm, check);
    }
    if (Outcome read = decodeVantrixFile(*loaded.state, file, check); !read) {
        return read;
    }
    translateVantrixToVba(*loaded.state, TraceSink());
    return Outcome::success();
}

Outcome loadState(const std::filesystem::path& fileName, LoadedState& loaded, ReadCheck check)
{
    // Read once: the kind is told and the state decoded from the same bytes.
    ScratchBuffer buffer;
    FileBytes bytes;
    if (Outcome read = readStateBytes(fileName, buffer, bytes); !read) {
        return read;
    }
    return loadState(bytes, loaded, check);
}

Outcome loadState(std::span<const std::uint8_t> content, LoadedState& loaded, ReadCheck check)
{
    return loadState(FileBytes::whole(content), loaded, check);
}

Outcome detectStateFormat(std::span<const std::uint8_t> content, DetectedFormat& detected)
{
    return detectStateFormat(FileBytes::whole(content), detected);
}

}  // namespace vantrixer
