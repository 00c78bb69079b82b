#pragma once

#include "cli/cli.h"

#include <span>
#include <string>

namespace vantrixer::cli {

int runToSv0(std::span<const std::string> arguments, const Console& console);
int runToSgm(std::span<const std::string> arguments, const Console& console);

extern const char* const toSv0Help;
extern const char* const toSgmHelp;

}  // namespace vantrixer::cli
