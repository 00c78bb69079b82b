#pragma once

// Where in a `.sgm` image and a `.sv0` image the words lie that the plausibility check and
// the translations read, for the mutators to set.

#include <cstddef>
#include <span>

namespace vantrixer::fuzzing {

std::span<const std::size_t> sgmFieldOffsets();
std::span<const std::size_t> sv0FieldOffsets();

}  // namespace vantrixer::fuzzing
