#pragma once

#include "cli/state_loader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrixer::cli {

enum class SaveMemory { eeprom, sram, flash };

// What the user said about the save memory, for states that do not say it themselves.
struct SaveRequest {
    std::optional<SaveMemory> memory;         // --type
    std::optional<std::uint32_t> eepromSize;  // --size
};

// The game's battery save inside a state: the bytes a `.sav` file holds, or why they cannot
// be told apart from the rest.
struct BatterySave {
    SaveMemory memory = SaveMemory::eeprom;
    std::span<const std::uint8_t> bytes;
    std::string refusal;  // empty when `bytes` is the save

    explicit operator bool() const { return refusal.empty(); }
};

// The VBA emulator's save types: 1 and 4 EEPROM (4 with a sensor), 2 SRAM, 3 flash; 0
// (automatic) and 5 (none) say nothing about the memory in use.
BatterySave batterySave(const LoadedState& loaded, const SaveRequest& request);

std::optional<SaveMemory> parseSaveMemory(const std::string& text);
const char* saveMemoryName(SaveMemory memory);

}  // namespace vantrixer::cli
