#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrixer {

inline constexpr int firstSlot = 1;
inline constexpr int lastSlot = 10;

// The VBA emulator names slot N of game.gba "gameN.sgm". The `.sv0` of game1.sgm or
// game10.sgm is therefore game.sv0, written next to the input.
std::filesystem::path defaultSv0Name(const std::filesystem::path& sgm);

// "<sv0 stem><slot>.sgm" in the cartridge's folder, where the VBA emulator looks for it.
std::filesystem::path defaultSgmName(const std::filesystem::path& sv0,
                                     const std::filesystem::path& cartridge, int slot);

// "<cartridge stem>.ssN" beside the cartridge, where the mGBA emulator looks for slot N.
std::filesystem::path defaultMgbaName(const std::filesystem::path& cartridge, int slot);

// The cartridge image in `folder` that a save state is named after: game.gba for game1.sgm
// (slot 1 of it), game.sv0 or game.ss1.
std::filesystem::path cartridgeNamedAfter(const std::filesystem::path& state, const std::filesystem::path& folder);

// The battery save beside a state: game.sav for game1.sgm (slot 1 of game.gba), where
// emulators look for the save of game.gba; for a .sv0, which has no slot, its own name.
std::filesystem::path defaultSavName(const std::filesystem::path& state, bool isSgm);

}  // namespace vantrixer
