/*
 * Picks the bytes of a loaded state that make up the game's battery save. The memory is the one
 * requested, or else the one the VBA emulator would save; the size is the one requested, or else
 * what the state or its format gives. Where these leave a doubt, the result carries a refusal that
 * names the option to give. A request that contradicts the state is still obeyed, and
 * saveTypeDisagreement supplies the text that says so.
 */
#include "convert/battery_save.h"

#include "convert/state_facts.h"
#include "formats/sv0_layout.h"

#include <algorithm>
#include <array>

namespace vantrixer {
namespace {

// The VBA emulator's own battery file: the EEPROM's bytes, 64 KiB of SRAM (the flash memory's
// storage) or the whole flash memory.
constexpr std::uint32_t sramBytes = 65'536;
// Used only when asked for; without a size, SRAM is taken as the full 64 KiB.
constexpr std::uint32_t smallSramBytes = 32'768;
constexpr std::array<std::uint32_t, 2> eepromSizes{512, 8'192};
constexpr std::array<std::uint32_t, 2> sramSizes{smallSramBytes, sramBytes};
constexpr std::array<std::uint32_t, 2> flashSizes{65'536, 131'072};

// Sets only the reason, so a caller must look at refusal before it uses the memory or the bytes.
BatterySave refused(std::string reason)
{
    BatterySave save;
    save.refusal = std::move(reason);
    return save;
}

std::string saveTypeText(const MachineState& state)
{
    const auto name = saveTypeName(state.saveType);
    return std::to_string(state.saveType) + (name ? " (" + *name + ")" : std::string(" (not a known save type)"));
}

// The lower-case words that parseSaveMemory accepts, so a message can quote the option as it is
// typed; keep the two in step.
const char* optionName(SaveMemory memory)
{
    switch (memory) {
    case SaveMemory::eeprom:
        return "eeprom";
    case SaveMemory::sram:
        return "sram";
    case SaveMemory::flash:
        return "flash";
    }
    return "";
}

bool fits(const std::array<std::uint32_t, 2>& sizes, std::uint32_t size)
{
    return size == sizes[0] || size == sizes[1];
}

// Gives, for example, "an EEPROM save is 512 or 8192 bytes, not 1000".
std::string sizesText(const char* article, SaveMemory memory, const std::array<std::uint32_t, 2>& sizes,
                      std::uint32_t given)
{
    return std::string(article) + " " + saveMemoryName(memory) + " save is " + std::to_string(sizes[0]) +
           " or " + std::to_string(sizes[1]) + " bytes, not " + std::to_string(given);
}

}  // namespace

// Checks a size before the memory is known: 512, 8192, 32768, 65536 or 131072. Whether it suits
// the memory is checked again in batterySave, where 512 for SRAM is refused.
bool isAcceptedSaveSize(std::uint32_t size)
{
    return fits(eepromSizes, size) || fits(sramSizes, size) || fits(flashSizes, size);
}

// The match is exact and case counts: "SRAM" gives no value.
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

std::optional<SaveMemory> emulatorSaveMemory(const MachineState& state)
{
    // The emulator asks whether the game has used its EEPROM before it looks at the save
    // type, whatever the type says: a game that wrote its EEPROM saves into it.
    if (eepromInUse(state)) {
        return SaveMemory::eeprom;
    }
    switch (state.saveType) {
    case 1:
        return SaveMemory::sram;
    case 2:
        return SaveMemory::flash;
    case 3:
        return SaveMemory::eeprom;
    default:
        // Other save types name no memory, which leaves the choice to the request.
        return std::nullopt;
    }
}

std::optional<std::string> saveTypeDisagreement(const MachineState& state, SaveMemory requested)
{
    const auto typed = emulatorSaveMemory(state);
    // A state that names no memory cannot disagree with the request.
    if (!typed || *typed == requested) {
        return std::nullopt;
    }
    const auto the = [](SaveMemory memory) {
        return memory == SaveMemory::flash ? std::string("the flash memory") : "the " + std::string(saveMemoryName(memory));
    };
    const std::string given = "--type " + std::string(optionName(requested)) + " disagrees with the state: ";
    const std::string anyway = "; extracted as " + std::string(saveMemoryName(requested)) + " anyway";
    // Here the save type alone would mislead: with type 1, a used EEPROM and --type sram, type and
    // request agree, yet the emulator saves the EEPROM. With type 3 the plain sentence below is
    // enough.
    if (eepromInUse(state) && state.saveType != 3) {
        return given + "the game has used its EEPROM, which the VBA emulator saves before it looks at the save type, " +
               saveTypeText(state) + anyway;
    }
    return given + "its save type is " + saveTypeText(state) + ", so the VBA emulator saves " + the(*typed) + anyway;
}

BatterySave batterySave(const LoadedState& loaded, const SaveRequest& request)
{
    const MachineState& state = *loaded.state;
    const auto typed = emulatorSaveMemory(state);
    // The request comes before the state's own answer.
    const auto memory = request.memory ? request.memory : typed;
    if (!memory) {
        return refused("the save type is " + saveTypeText(state) +
                       " and the EEPROM is not in use" +
                       ", so the state does not say which memory the game saves to; give --type "
                       "eeprom, sram or flash (and for EEPROM --size 512 or 8192)");
    }
    BatterySave save;
    save.memory = *memory;
    std::size_t size = 0;
    switch (*memory) {
    case SaveMemory::eeprom:
        if (request.size) {
            if (!fits(eepromSizes, *request.size)) {
                return refused(sizesText("an", *memory, eepromSizes, *request.size));
            }
            size = *request.size;
        } else if (!loaded.isSgm()) {
            // This comes before the save type is considered: without a size, no .sv0 can give an
            // EEPROM save.
            return refused("a .sv0 file does not record the EEPROM's size; give --size 512 or --size 8192");
        } else if (typed != SaveMemory::eeprom) {
            return refused("the state's save type is " + saveTypeText(state) +
                           ", so its EEPROM size is not to be trusted; give --size 512 or --size 8192");
        } else {
            // Reached only for a .sgm whose own answer is EEPROM, by use or by save type;
            // otherwise its size field is not relied on.
            size = state.eepromSize;
        }
        // A requested size is 512 or 8192 by now, so a zero can only come from the state.
        if (size == 0) {
            return refused("the state gives its EEPROM a size of 0 bytes; give --size 512 or --size 8192");
        }
        // The size may come from the file, and first() must not be asked for more than the buffer
        // holds, hence the min.
        save.bytes = std::span(state.eepromData).first(std::min(size, state.eepromData.size()));
        break;
    case SaveMemory::sram:
        if (request.size && !fits(sramSizes, *request.size)) {
            return refused(sizesText("an", *memory, sramSizes, *request.size));
        }
        save.bytes = state.flashData.bytes().first(request.size.value_or(sramBytes));
        break;
    case SaveMemory::flash:
        if (request.size) {
            if (!fits(flashSizes, *request.size)) {
                return refused(sizesText("a", *memory, flashSizes, *request.size));
            }
            size = *request.size;
        } else {
            // A .sv0 records no flash size.
            size = loaded.isSgm() ? state.flashSize : sv0FlashBytes;
        }
        // Only a requested size can be refused here, since the default for a .sv0 is exactly this
        // limit.
        if (!loaded.isSgm() && size > sv0FlashBytes) {
            return refused("a .sv0 file holds only the first " + groupedNumber(sv0FlashBytes) +
                           " bytes of the flash memory");
        }
        if (size == 0) {
            return refused("the state gives its flash memory a size of 0 bytes");
        }
        // A .sgm's flash size is the file's own number, so it is cut to the buffer as for the
        // EEPROM.
        save.bytes = state.flashData.bytes().first(std::min(size, state.flashData.size()));
        break;
    }
    return save;
}

}  // namespace vantrixer
