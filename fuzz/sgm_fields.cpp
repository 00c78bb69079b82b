#include "sgm_fields.h"

#include "formats/sgm_layout.h"
#include "formats/state_plausibility.h"
#include "formats/sv0_layout.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vantrixer::fuzzing {
namespace {

const LayoutSection& section(std::string_view name)
{
    for (const LayoutSection& candidate : sgmSections) {
        if (candidate.name == name) {
            return candidate;
        }
    }
    std::abort();  // the tables changed
}

}  // namespace

std::span<const std::size_t> sgmFieldOffsets()
{
    static const std::vector<std::size_t> offsets = [] {
        // The header words, then each word whose change the plausibility check sees: found
        // by trying, so that they follow any change of the tables.
        std::vector<std::size_t> found{section("version").offset,
                                       section("headerWord").offset,
                                       section("stopState").offset,
                                       section("intState").offset};
        std::vector<std::uint8_t> image(sgmReadBytes, 0);
        const TelltaleValues zero = sgmImageTelltales(image);
        for (const char* name : {"coreVarList", "eepromSize", "flashVarList"}) {
            const LayoutSection& where = section(name);
            // The words the check reads open their lists; the flash list's data after them
            // (128 KiB) is no place to look.
            const std::size_t end = where.offset + std::min<std::size_t>(where.size, 1'024);
            for (std::size_t at = where.offset; at + 4 <= end; at += 4) {
                image[at] = 0xA5;
                const TelltaleValues changed = sgmImageTelltales(image);
                image[at] = 0;
                if (changed.processorMode != zero.processorMode || changed.saveType != zero.saveType ||
                    changed.eepromSize != zero.eepromSize || changed.flashSize != zero.flashSize) {
                    found.push_back(at);
                }
            }
        }
        // The display and timer registers the picture and the translations read.
        const std::size_t io = section("ioMemory").offset;
        for (const std::size_t reg : {0x00, 0x08, 0x0A, 0x0C, 0x0E, 0x50, 0x80, 0x82, 0x84, 0x100, 0x102, 0x200, 0x202}) {
            found.push_back(io + reg);
        }
        return found;
    }();
    return offsets;
}

std::span<const std::size_t> sv0FieldOffsets()
{
    static const std::vector<std::size_t> offsets{
        sv0CoreOffsetBlockMode, sv0CoreOffsetPsrFlags,   sv0CoreOffsetCpuStateBytes, sv0CoreOffsetCpuStateBytes + 4,
        sv0OffsetSaveType,      sv0OffsetDirectSoundAOn, sv0OffsetTail,              sv0OffsetTail + 16,
        sv0OffsetIoMemory,      sv0OffsetIoMemory + 0x80, sv0OffsetIoMemory + 0x84,   sv0OffsetIoMemory + 0x102,
        sv0CoreOffsetIoRegWords, sv0CoreOffsetIoRegWords + 4,
    };
    return offsets;
}

}  // namespace vantrixer::fuzzing
