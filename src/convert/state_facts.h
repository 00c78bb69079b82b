#pragma once

#include "convert/battery_save.h"
#include "convert/state_loader.h"
#include "formats/cartridge.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrixer {

// One timer, its count always in the meaning of layout version 8 (cycles gone by since its
// last step), whatever version the file had: so states of any version compare alike.
struct TimerFacts {
    bool on = false;
    std::uint16_t counter = 0;
    std::uint16_t control = 0;
    std::uint32_t cyclesPerStep = 1;
    std::uint32_t cyclesGoneBy = 0;
};

// What a person wants to know about a save state before trusting it, drawn from its VBA view.
struct StateFacts {
    std::string format;  // "sgm", "sv0" or "mgba"
    bool compressed = false;
    std::uint64_t size = 0;
    // A .sgm header; a .sv0 has none.
    std::optional<std::uint32_t> version;
    bool versionKnown = false;
    std::optional<std::string> title;       // up to the first zero byte
    std::optional<GameTitle> titleBytes;    // all 16
    std::optional<bool> mgbaPng;            // an mGBA state: in a PNG rather than raw
    std::optional<std::uint32_t> mgbaCartridgeCrc32;  // an mGBA state: the cartridge's CRC-32
    // A .sgm: the bytes after its compressed data, which are no part of the state.
    std::uint64_t ignoredTrailingBytes = 0;

    std::uint32_t programCounter = 0;
    bool thumb = false;
    std::uint32_t cpuMode = 0;
    std::string cpuModeName;  // "System", or the raw value "0x05"
    std::string flags;        // "N-C-": the letters of the set flags, '-' for clear ones
    unsigned displayMode = 0;
    std::vector<std::string> layers;   // BG0 to BG3, OBJ
    std::vector<std::string> windows;  // WIN0, WIN1, OBJWIN
    // What the rendered picture shows: white for a forced blank, else the layers that are
    // in front somewhere (BG0 to BG3, OBJ, backdrop).
    bool pictureForcedBlank = false;
    std::vector<std::string> pictureLayers;
    std::uint32_t saveType = 0;
    std::string saveTypeName;
    bool eepromInUse = false;
    // What `extract-save` writes without --type; nothing when the state does not say.
    std::optional<SaveMemory> batterySave;
    // Sizes that a .sv0 does not record.
    std::optional<std::uint32_t> eepromSize;
    std::optional<std::uint32_t> flashSize;
    // For a 128 KiB flash: whether the half that a .sv0 cannot carry holds data.
    std::optional<bool> flashSecondHalfHoldsData;
    bool directSoundA = false;
    std::array<TimerFacts, timerCount> timers{};
    // Why no emulator would write this state; nothing when it is plausible.
    std::optional<std::string> implausibility;
};

StateFacts factsOf(const LoadedState& loaded);

// "System" for 0x1F and so on; nothing for a value that is no processor mode.
std::optional<std::string> processorModeName(std::uint32_t mode);
// The VBA emulator's numbering: "not decided yet", "SRAM", "flash", "EEPROM", "not used by
// the emulator", "none"; nothing for a value beyond 5.
std::optional<std::string> saveTypeName(std::uint32_t saveType);

// The emulator's own test: the EEPROM has been used once this byte is set.
bool eepromInUse(const MachineState& state);

// A cartridge header's 16 title bytes hold a title of up to 12 characters and then a 4-letter
// game code; the code when the bytes look like that.
std::optional<std::string> gameCode(const GameTitle& title);

// The title as a person reads it, with what follows its first zero byte: "SHORT, game code
// RCT2", or the bytes themselves in hex. `quoted` puts the title text in double quotes.
std::string titleDescription(const GameTitle& title, bool quoted);

}  // namespace vantrixer
