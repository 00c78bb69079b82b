#pragma once

#include "cli/command_table.h"

#include <string>

namespace vantrixer::cli {

// `vantrixer-cli --help`: what the program does and the list of commands.
std::string generalHelp();
// `vantrixer-cli COMMAND --help`: the usage, the options, one per line, and the notes.
std::string commandHelp(const Command& command);
// `--version`, for the program and every command alike.
std::string versionText();

}  // namespace vantrixer::cli
