#pragma once

#include "cli/cli.h"

#include <span>
#include <string>
#include <string_view>

namespace vantrixer::cli {

// to-mgba STATE --rom GAME.gba [-o OUT] [-f]: a `.sgm` or `.sv0` as the mGBA emulator's state file.
int runToMgba(std::span<const std::string> arguments, const Console& console);

// Whether `command` with these arguments names an mGBA state file as its input, which the
// commands below then take: to-sgm, to-sv0 and info.
bool takesMgbaInput(std::string_view command, std::span<const std::string> arguments);
int runFromMgba(std::string_view command, std::span<const std::string> arguments, const Console& console);

}  // namespace vantrixer::cli
