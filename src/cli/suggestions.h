#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vantrixer::cli {

// "; did you mean 'to-sv0'?" for the known names nearest to a mistyped one (a letter left
// out, added, changed or two swapped, ignoring case) or, failing those, the names it begins;
// empty when none is near enough to be what was meant. `prefix` goes before each name shown ("--" for options).
std::string didYouMean(std::string_view typed, std::span<const std::string_view> known,
                       std::string_view prefix = {});

}  // namespace vantrixer::cli
