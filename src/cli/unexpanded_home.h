#pragma once

#include "cli/arguments.h"

#include <optional>
#include <span>
#include <string>

namespace vantrixer::cli {

// A file name that starts with a "~" the shell left alone (after "=", in quotes, glued to a
// short option) would make a folder named "~", or fail to find the file: the refusal, for
// the first such input or path option. A "~" that names something here is meant literally.
std::optional<std::string> unexpandedHome(const ParsedArguments& arguments, std::span<const OptionSpec> options);

}  // namespace vantrixer::cli
