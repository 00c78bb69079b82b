#include "convert/state_files.h"
#include "convert/state_loader.h"

#include "state/scratch_buffer.h"

#include <algorithm>
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/mgba_translate.h"
#include "translate/translate.h"

namespace vantrixer {

Outcome loadState(FileBytes file, LoadedState& loaded, ReadCheck check)
{
    if (Outcome detected = detectStateFormat(file, loaded.detected); !detected) {
        return detected;
    }
    // A LoadedState read into again keeps its state's memory (1.4 MB made and faulted in
    // anew would cost more than many a read) but none of what the last file said.
    loaded.sgm = {};
    loaded.mgba = {};
    if (loaded.state) {
        resetMachineState(*loaded.state);
    } else {
        loaded.state = makeMachineState();
    }
    if (!loaded.state) {
        return Outcome::failure(Failure::noMemoryAreas, "not enough memory for a machine state");
    }
    if (loaded.isSgm()) {
        return decodeVbaFile(*loaded.state, file, TraceSink(), &loaded.sgm, check);
    }
    if (loaded.isMgba()) {
        // Its structure is its check: chunk checksums, the record's size and magic.
        MgbaFile decoded;
        if (Outcome read = decodeMgbaFile(file, decoded); !read) {
            return read;
        }
        const MgbaExtra* battery = decoded.extra(mgba_extra::savedata);
        loaded.mgba.notCarried = translateMgbaToVba(
            *decoded.record, battery ? std::span<const std::uint8_t>(battery->data) : std::span<const std::uint8_t>(),
            *loaded.state);
        loaded.mgba.container = decoded.container;
        loaded.mgba.version = decoded.record->versionMagic - mgbaMagicBase;
        loaded.mgba.romCrc32 = decoded.record->romCrc32;
        std::copy(decoded.record->title.begin(), decoded.record->title.end(), loaded.mgba.title.begin());
        std::copy(decoded.record->gameCode.begin(), decoded.record->gameCode.end(),
                  loaded.mgba.title.begin() + static_cast<std::ptrdiff_t>(decoded.record->title.size()));
        recycleMgbaFile(decoded);
        return Outcome::success();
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
