#pragma once

#include "convert/state_loader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrixer {

enum class SaveMemory { eeprom, sram, flash };

// What the user said about the save memory, for states that do not say it themselves.
struct SaveRequest {
    std::optional<SaveMemory> memory;   // --type
    std::optional<std::uint32_t> size;  // --size: one of acceptedSaveSizes
};

// What --size may say at all; which of them fit depends on the memory.
bool isAcceptedSaveSize(std::uint32_t size);

// The game's battery save inside a state: the bytes a `.sav` file holds, or why they cannot
// be told apart from the rest.
struct BatterySave {
    SaveMemory memory = SaveMemory::eeprom;
    std::span<const std::uint8_t> bytes;
    std::string refusal;  // empty when `bytes` is the save

    explicit operator bool() const { return refusal.empty(); }
};

// What the VBA emulator writes into its own battery file for this state: the EEPROM once the
// game has used it, whatever the save type; otherwise by the save type (1 SRAM, 2 flash,
// 3 EEPROM). For 0, 4 and 5 with the EEPROM unused the state does not say, and the request
// must.
BatterySave batterySave(const LoadedState& loaded, const SaveRequest& request);

// The memory the emulator would write its battery file from; nothing when the state does not say.
std::optional<SaveMemory> emulatorSaveMemory(const MachineState& state);

// --type naming another memory than the one the emulator would save this state's battery
// file from: the warning's text (after the file's name). Nothing when they agree, or when
// the state does not say.
std::optional<std::string> saveTypeDisagreement(const MachineState& state, SaveMemory requested);

std::optional<SaveMemory> parseSaveMemory(const std::string& text);
const char* saveMemoryName(SaveMemory memory);

}  // namespace vantrixer
