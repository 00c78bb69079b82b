#pragma once

#include <string>

namespace vantrixer::cli {

// Shell completion scripts for vantrixer-cli, made from the command table: the commands,
// each command's options, a file or a folder where an option's value names one, and the
// choices of --type.
std::string bashCompletion();
std::string zshCompletion();
std::string fishCompletion();

}  // namespace vantrixer::cli
