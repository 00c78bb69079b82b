#pragma once

#include "cli/cli.h"

#include <span>
#include <string>

namespace vantrixer::cli {

// `info FILE...`: what each save state holds, as text or as one JSON object per file.
int runInfo(std::span<const std::string> arguments, const Console& console);


}  // namespace vantrixer::cli
