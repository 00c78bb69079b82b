/*
 * Declares one entry point per conversion direction; each takes the command's arguments and
 * returns its exit status.
 */
#pragma once

#include "cli/cli.h"

#include <span>
#include <string>

namespace vantrixer::cli {

int runToSv0(std::span<const std::string> arguments, const Console& console);
int runToSgm(std::span<const std::string> arguments, const Console& console);
int runToMgba(std::span<const std::string> arguments, const Console& console);


}  // namespace vantrixer::cli
