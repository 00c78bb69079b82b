#pragma once

#include "cli/cli.h"

#include <span>
#include <string>

namespace vantrixer::cli {

// `convert FILE...`: each file converted into the other format, the direction told by its
// content.
int runConvert(std::span<const std::string> arguments, const Console& console);


}  // namespace vantrixer::cli
