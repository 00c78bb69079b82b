/*
 * Decides whether a save state's processor mode, save type, EEPROM size and flash size could have
 * come from an emulator. The values are gathered first, either from a state already decoded or
 * straight from the bytes of an uncompressed .sgm or a .sv0 image, and one shared check then
 * judges them. Reading from the image lets a reader refuse a file before the state is touched.
 * Offsets come from the layout tables by name rather than being written out here.
 */
#include "formats/state_plausibility.h"

#include "formats/little_endian.h"
#include "formats/sgm_layout.h"
#include "formats/sv0_layout.h"
#include "formats/var_list.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vantrixer {
namespace {

// The processor modes of the console's CPU: User, FIQ, IRQ, Supervisor, Abort, Undefined, System.
constexpr std::array<std::uint32_t, 7> processorModes{0x10, 0x11, 0x12, 0x13, 0x17, 0x1B, 0x1F};
constexpr std::array<std::uint32_t, 2> eepromSizes{512, 8'192};
constexpr std::array<std::uint32_t, 2> flashSizes{65'536, 131'072};
constexpr std::uint32_t highestSaveType = 5;

template <std::size_t N>
bool isOneOf(const std::array<std::uint32_t, N>& allowed, std::uint32_t value)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

Outcome implausible(const std::string& what)
{
    return Outcome::failure(Failure::damaged,
                            what + ", which no emulator writes: the file is damaged or no save state");
}

// Where a named entry of a variable list starts within the list's image.
std::size_t offsetInList(VarList list, std::string_view name)
{
    // Adds up the sizes of the entries ahead of the named one: after entries of 4, 4 and 8 bytes,
    // the next starts at 16. The end marker stops the walk before its size is counted.
    std::size_t offset = 0;
    for (const VarEntry& entry : list) {
        if (entry.isEnd()) {
            break;
        }
        if (entry.name.view() == name) {
            return offset;
        }
        offset += entry.byteCount;
    }
    std::abort();  // a name that the list does not hold: the tables changed
}

std::size_t sectionOffset(std::string_view name)
{
    for (const LayoutSection& section : sgmSections) {
        if (section.name == name) {
            return section.offset;
        }
    }
    std::abort();
}

// The last word that fits starts four bytes before the end: in a 100-byte image offset 96 passes
// and 97 aborts.
std::uint32_t wordAt(std::span<const std::uint8_t> image, std::size_t offset)
{
    if (offset + 4 > image.size()) {
        std::abort();  // callers hand over whole images only
    }
    return loadLe32(image.data() + offset);
}

}  // namespace

Outcome checkPlausibility(const TelltaleValues& values)
{
    if (!isOneOf(processorModes, values.processorMode)) {
        return implausible("its processor mode is " + hexValue(values.processorMode) +
                           " (a processor mode is one of 0x10, 0x11, 0x12, 0x13, 0x17, 0x1B and 0x1F)");
    }
    // The value is unsigned, so a damaged word such as 0xFFFFFFFF fails here just as 6 does.
    if (values.saveType > highestSaveType) {
        return implausible("its saveType is " + std::to_string(values.saveType) + " (0 to 5)");
    }
    // An absent size passes: the presence test comes first, so only a format that carries the size
    // is held to it.
    if (values.eepromSize && !isOneOf(eepromSizes, *values.eepromSize)) {
        return implausible("its eepromSize is " + groupedNumber(*values.eepromSize) + " (512 or 8,192)");
    }
    if (values.flashSize && !isOneOf(flashSizes, *values.flashSize)) {
        return implausible("its flashSize is " + groupedNumber(*values.flashSize) + " (65,536 or 131,072)");
    }
    return Outcome::success();
}

TelltaleValues telltaleValues(const MachineState& state, StateFormat format)
{
    // Here the mode is taken from the core block, and the two sizes stay empty so that the check
    // skips them.
    if (format == StateFormat::vantrix) {
        return {state.core.blockMode, state.saveType, std::nullopt, std::nullopt};
    }
    return {state.cpuMode, state.saveType, state.eepromSize, state.flashSize};
}

TelltaleValues sgmImageTelltales(std::span<const std::uint8_t> image)
{
    const std::size_t core = sectionOffset("coreVarList");
    const std::size_t flash = sectionOffset("flashVarList");
    return {wordAt(image, core + offsetInList(coreVarList, "cpuMode")),
            wordAt(image, core + offsetInList(coreVarList, "saveType")),
            wordAt(image, sectionOffset("eepromSize")),
            wordAt(image, flash + offsetInList(flashVarList, "flashSize"))};
}

TelltaleValues sv0ImageTelltales(std::span<const std::uint8_t> image)
{
    return {wordAt(image, sv0CoreOffsetBlockMode), wordAt(image, sv0OffsetSaveType), std::nullopt,
            std::nullopt};
}

}  // namespace vantrixer
