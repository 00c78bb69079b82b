#pragma once

#include "cli/cli.h"

#include <span>
#include <string>

namespace vantrixer::cli {

// `diff A B`: the fields in which two save states of either format differ.
int runDiff(std::span<const std::string> arguments, const Console& console);


// diff's own exit status: 1 says "different", so trouble is 2, as for cmp and diff.
inline constexpr int exitDifferent = 1;
inline constexpr int exitTrouble = 2;

}  // namespace vantrixer::cli
