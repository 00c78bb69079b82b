#pragma once

#include "cli/cli.h"

#include <span>
#include <string>

namespace vantrixer::cli {

// `extract-save FILE [-o OUT.sav]`: the game's battery save inside a save state, as the
// raw file that emulators load.
int runExtractSave(std::span<const std::string> arguments, const Console& console);


}  // namespace vantrixer::cli
