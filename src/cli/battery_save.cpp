/*
 * Finds the battery save inside a loaded state and returns it as a view of the state's own
 * buffers, or as a result whose refusal says why that failed. The request names the memory first,
 * the state's save type otherwise. The length then comes from the request, the state or a
 * constant, depending on the memory and the file format. No bytes are copied, so the loaded state
 * must outlive the result.
 */
#include "cli/battery_save.h"

#include "cli/state_facts.h"
#include "formats/sv0_layout.h"

#include <algorithm>

namespace vantrixer::cli {
namespace {

constexpr std::size_t sramBytes = 32'768;

std::optional<SaveMemory> memoryOfSaveType(std::uint32_t saveType)
{
    switch (saveType) {
    case 1:
    case 4:
        return SaveMemory::eeprom;
    case 2:
        return SaveMemory::sram;
    case 3:
        return SaveMemory::flash;
    default:
        return std::nullopt;
    }
}

// The reason must not be empty, because BatterySave converts to true exactly when its refusal is.
BatterySave refused(std::string reason)
{
    BatterySave save;
    save.refusal = std::move(reason);
    return save;
}

std::string saveTypeText(std::uint32_t saveType)
{
    const auto name = saveTypeName(saveType);
    return std::to_string(saveType) + (name ? " (" + *name + ")" : std::string(" (not a known save type)"));
}

}  // namespace

std::optional<SaveMemory> parseSaveMemory(const std::string& text)
{
    if (text == "eeprom") {
        return SaveMemory::eeprom;
    }
    if (text == "sram") {
        return SaveMemory::sram;
    }
    if (text == "flash") {
        return SaveMemory::flash;
    }
    return std::nullopt;
}

const char* saveMemoryName(SaveMemory memory)
{
    switch (memory) {
    case SaveMemory::eeprom:
        return "EEPROM";
    case SaveMemory::sram:
        return "SRAM";
    case SaveMemory::flash:
        return "flash";
    }
    return "";
}

BatterySave batterySave(const LoadedState& loaded, const SaveRequest& request)
{
    const MachineState& state = *loaded.state;
    const auto typed = memoryOfSaveType(state.saveType);
    // The request wins even over a state that names another memory: save type 3 with --type sram
    // is read as SRAM. What the state said stays in `typed` for the EEPROM size below.
    const auto memory = request.memory ? request.memory : typed;
    if (!memory) {
        return refused("the save type is " + saveTypeText(state.saveType) +
                       ", so the state does not say which memory the game saves to; give --type "
                       "eeprom, sram or flash (and for EEPROM --size 512 or 8192)");
    }
    if (request.eepromSize && *memory != SaveMemory::eeprom) {
        return refused(std::string("--size is for EEPROM saves only; this one is ") + saveMemoryName(*memory));
    }
    BatterySave save;
    save.memory = *memory;
    switch (*memory) {
    case SaveMemory::eeprom: {
        std::uint32_t size = 0;
        if (request.eepromSize) {
            size = *request.eepromSize;
        } else if (!loaded.isSgm()) {
            return refused("a .sv0 file does not record the EEPROM's size; give --size 512 or --size 8192");
        } else if (typed != SaveMemory::eeprom) {
            // With save type 3 and --type eeprom only the user says this is an EEPROM, so the
            // state's size field is not used and the size must be given too.
            return refused("the state's save type is " + saveTypeText(state.saveType) +
                           ", so its EEPROM size is not to be trusted; give --size 512 or --size 8192");
        } else {
            size = state.eepromSize;
        }
        if (size == 0) {
            return refused("the state gives its EEPROM a size of 0 bytes; give --size 512 or --size 8192");
        }
        // first() must not be asked for more than the span holds, so an oversized count yields the
        // whole buffer.
        save.bytes = std::span(state.eepromData).first(std::min<std::size_t>(size, state.eepromData.size()));
        break;
    }
    case SaveMemory::sram:
        // SRAM has no buffer of its own here: it is the start of flashData, at a fixed length.
        save.bytes = std::span(state.flashData).first(sramBytes);
        break;
    case SaveMemory::flash: {
        // A .sv0 keeps only the first half of the flash memory and not its size.
        const std::size_t size = loaded.isSgm() ? state.flashSize : sv0FlashBytes;
        if (size == 0) {
            return refused("the state gives its flash memory a size of 0 bytes");
        }
        save.bytes = std::span(state.flashData).first(std::min(size, state.flashData.size()));
        break;
    }
    }
    return save;
}

}  // namespace vantrixer::cli
