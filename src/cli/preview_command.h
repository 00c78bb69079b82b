#pragma once

#include "cli/cli.h"

#include <span>
#include <string>

namespace vantrixer::cli {


// vantrixer-cli preview: the picture each save state shows, as a PNG file.
int runPreview(std::span<const std::string> arguments, const Console& console);

}  // namespace vantrixer::cli
