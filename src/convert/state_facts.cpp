/*
 * Boils a loaded save state down to facts a person can read: header data, processor, display,
 * timers, save memory and plausibility. factsOf does the gathering: it looks raw numbers up in
 * small tables, turns bit fields into lists of names, and asks the renderer, the conversion
 * warnings and the plausibility check for what no single field tells. The title functions work on
 * the 16 header bytes alone and need no state. The state itself is read and not changed.
 */
#include "convert/state_facts.h"

#include "formats/state_plausibility.h"
#include "state/mgba_record.h"
#include "formats/timer_counts.h"
#include "picture/render_frame.h"
#include "convert/conversion.h"

#include <algorithm>
#include <array>

namespace vantrixer {
namespace {

// 128 KiB in bytes. Whether a second half holds data is asked for a flash of exactly this size.
constexpr std::uint32_t largeFlashSize = 0x20000;

struct NamedValue {
    std::uint32_t value;
    const char* name;
};

constexpr std::array<NamedValue, 7> processorModes{{
    {0x10, "User"},
    {0x11, "FIQ"},
    {0x12, "IRQ"},
    {0x13, "Supervisor"},
    {0x17, "Abort"},
    {0x1B, "Undefined"},
    {0x1F, "System"},
}};

// The VBA emulator's numbering of the save memory a game uses, as its states keep it.
constexpr std::array<NamedValue, 6> saveTypes{{
    {0, "not decided yet"},
    {1, "SRAM"},
    {2, "flash"},
    {3, "EEPROM"},
    {4, "not used by the emulator"},
    {5, "none"},
}};

constexpr std::size_t cartridgeTitleLetters = 12;  // then the game code, 4 letters

// Gives nothing for a value without a row, so that the caller picks the fallback: factsOf shows
// the raw number for a processor mode and "unknown" for a save type.
std::optional<std::string> nameIn(std::span<const NamedValue> table, std::uint32_t value)
{
    const auto found = std::find_if(table.begin(), table.end(),
                                    [value](const NamedValue& entry) { return entry.value == value; });
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->name;
}

// The display control register: bits 8 to 12 switch the layers on, 13 to 15 the windows.
constexpr std::array<const char*, 5> layerNames{"BG0", "BG1", "BG2", "BG3", "OBJ"};
constexpr std::array<const char*, 3> windowNames{"WIN0", "WIN1", "OBJWIN"};
// By the renderer's layer numbers.
constexpr std::array<const char*, 6> pictureLayerNames{"BG0", "BG1", "BG2", "BG3", "OBJ", "backdrop"};

// The names come out in table order, names[i] standing for bit firstBit + i. With word 0x1100 and
// firstBit 8, bits 8 and 12 are set, which gives BG0 and OBJ from layerNames.
std::vector<std::string> bitsNamed(std::uint16_t word, unsigned firstBit, std::span<const char* const> names)
{
    std::vector<std::string> set;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if ((word >> (firstBit + i)) & 1) {
            set.emplace_back(names[i]);
        }
    }
    return set;
}

bool flashSecondHalfHoldsData(const MachineState& state)
{
    // The library decides what counts as blank; ask it the way a conversion would.
    const auto warnings = sv0CarryWarnings(state, {});
    return std::any_of(warnings.begin(), warnings.end(), [](const ConversionWarning& warning) {
        return warning.kind == ConversionWarning::Kind::flashSecondHalfDropped;
    });
}

// Plain ranges rather than std::isalnum, whose answer depends on the locale; lower case is
// refused.
bool isCodeLetter(std::uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

}  // namespace

bool eepromInUse(const MachineState& state)
{
    return state.eepromByte4 != 0;
}

std::optional<std::string> gameCode(const GameTitle& title)
{
    const auto end = std::find(title.begin(), title.end(), std::uint8_t{0});
    const auto codeStart = title.begin() + cartridgeTitleLetters;
    // The first test guards the second, as std::all_of needs a range that does not end before it
    // starts. "SHORT", seven zero bytes and "RCT2" pass: end is at 5, codeStart at 12, the bytes
    // between are zero and the last four are code letters.
    if (end > codeStart || !std::all_of(end, codeStart, [](std::uint8_t b) { return b == 0; }) ||
        !std::all_of(codeStart, title.end(), isCodeLetter)) {
        return std::nullopt;
    }
    return std::string(codeStart, title.end());
}

std::string titleDescription(const GameTitle& title, bool quoted)
{
    const std::string text = titleText(title);
    const std::string shown = quoted ? "\"" + text + "\"" : text.empty() ? std::string("(no title)") : text;
    // Relies on titleText giving one character per title byte, as the text's length serves as an
    // offset into the title.
    const auto end = title.begin() + static_cast<std::ptrdiff_t>(text.size());
    if (std::all_of(end, title.end(), [](std::uint8_t b) { return b == 0; })) {
        // An unquoted title of zeros alone gives an empty string; "(no title)" is kept for an
        // empty text with other bytes behind it.
        return quoted || !text.empty() ? shown : text;
    }
    if (const auto code = gameCode(title)) {
        return shown + ", game code " + *code;
    }
    std::string bytes;
    for (auto at = end; at != title.end(); ++at) {
        // Room for a space, two hex digits and the terminating zero.
        char hexByte[4];
        std::snprintf(hexByte, sizeof hexByte, " %02X", static_cast<unsigned>(*at));
        bytes += hexByte;
    }
    return shown + ", followed by the bytes" + bytes;
}

std::optional<std::string> processorModeName(std::uint32_t mode)
{
    return nameIn(processorModes, mode);
}

std::optional<std::string> saveTypeName(std::uint32_t saveType)
{
    return nameIn(saveTypes, saveType);
}

StateFacts factsOf(const LoadedState& loaded)
{
    const MachineState& state = *loaded.state;
    StateFacts facts;
    facts.format = loaded.isSgm() ? "sgm" : loaded.isMgba() ? "mgba" : "sv0";
    facts.compressed = loaded.detected.compressed;
    facts.size = loaded.detected.size;
    if (loaded.isSgm()) {
        facts.version = loaded.sgm.version;
        facts.versionKnown = isKnownSgmVersion(loaded.sgm.version);
        facts.title = loaded.sgm.title;
        facts.titleBytes = loaded.sgm.titleBytes;
        facts.ignoredTrailingBytes = loaded.sgm.ignoredTrailingBytes;
        facts.eepromSize = state.eepromSize;
        facts.flashSize = state.flashSize;
        if (state.flashSize == largeFlashSize) {
            facts.flashSecondHalfHoldsData = flashSecondHalfHoldsData(state);
        }
    }
    if (loaded.isMgba()) {
        facts.version = loaded.mgba.version;
        facts.versionKnown = loaded.mgba.version == mgbaRecordVersion;
        facts.title = titleText(loaded.mgba.title);
        facts.titleBytes = loaded.mgba.title;
        facts.eepromSize = state.eepromSize;
        facts.flashSize = state.flashSize;
        facts.mgbaPng = loaded.mgba.container == MgbaContainer::png;
        facts.mgbaCartridgeCrc32 = loaded.mgba.romCrc32;
    }
    facts.programCounter = state.core.registers[15];
    facts.thumb = state.armState == 0;
    facts.cpuMode = state.cpuMode;
    facts.cpuModeName = processorModeName(state.cpuMode).value_or(hexValue(state.cpuMode));
    // The braces build a string of four characters, so each flag keeps its place whether set or
    // clear.
    facts.flags = {state.flagN != 0 ? 'N' : '-', state.flagZ != 0 ? 'Z' : '-',
                   state.flagC != 0 ? 'C' : '-', state.flagV != 0 ? 'V' : '-'};
    const std::uint16_t displayControl = state.ioRegs[0];
    // For 0x1340 the low three bits give mode 0, and bits 8, 9 and 12 give BG0, BG1 and OBJ; bits
    // 13 to 15 are clear, so no window is listed.
    facts.displayMode = displayControl & 0x7;
    facts.layers = bitsNamed(displayControl, 8, layerNames);
    facts.windows = bitsNamed(displayControl, 13, windowNames);
    // A layer that is switched on may still be hidden everywhere, so the picture is rendered to
    // learn which ones show.
    const picture::Frame frame = picture::renderFrame(state);
    facts.pictureForcedBlank = frame.forcedBlank;
    facts.pictureLayers = bitsNamed(static_cast<std::uint16_t>(frame.shownLayers), 0, pictureLayerNames);
    facts.saveType = state.saveType;
    facts.saveTypeName = saveTypeName(state.saveType).value_or("unknown");
    facts.eepromInUse = eepromInUse(state);
    facts.batterySave = emulatorSaveMemory(state);
    facts.directSoundA = state.directSoundAOn != 0;
    for (std::size_t k = 0; k < timerCount; ++k) {
        TimerFacts& timer = facts.timers[k];
        timer.on = state.timerFlag[k] != 0;
        timer.counter = state.ioRegs[timerCounterRegister(k)];
        timer.control = state.ioRegs[timerControlRegister(k)];
        // A power of two: a shift of 6 makes one step 64 cycles long.
        timer.cyclesPerStep = 1u << timerPrescalerShift(timer.control);
        timer.cyclesGoneBy = state.timerWord1[k];  // the reader keeps the version-8 meaning
    }
    const StateFormat format = loaded.detected.format;
    if (Outcome plausible = checkPlausibility(telltaleValues(state, format)); !plausible) {
        facts.implausibility = plausible.reason();
    }
    return facts;
}

}  // namespace vantrixer
