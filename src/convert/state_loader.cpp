#include "convert/state_files.h"
#include "convert/state_loader.h"

#include "formats/vantrix_file.h"
#include "translate/translate.h"

namespace vantrixer {

Outcome loadState(const std::filesystem::path& fileName, LoadedState& loaded, ReadCheck check)
{
    // Read once: the kind is told from the bytes then decoded.
    FileBytes bytes;
    if (Outcome read = readStateBytes(fileName, std::nullopt, bytes); !read) {
        return read;
    }
    if (Outcome detected = detectStateFormat(bytes, loaded.detected); !detected) {
        return detected;
    }
    loaded.state = makeMachineState();
    if (!loaded.state) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    if (loaded.isSgm()) {
        return readVbaFile(*loaded.state, bytes, TraceSink(), &loaded.sgm, check);
    }
    if (Outcome read = readVantrixFile(*loaded.state, bytes, check); !read) {
        return read;
    }
    translateVantrixToVba(*loaded.state, TraceSink());
    return Outcome::success();
}

}  // namespace vantrixer
