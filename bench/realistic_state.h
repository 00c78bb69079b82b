#pragma once

#include "state/machine_state.h"

#include <cstdint>
#include <memory>

namespace vantrixer::bench {

// A state that looks like one saved during play, as far as compression is concerned: video
// memory built from a small set of recurring tiles, work memory of repeated records with
// counters and some noise, a flash save mostly erased, and plausible processor values. Pure
// noise or all zeros would make zlib look much slower or much faster than it is on real files.
std::unique_ptr<MachineState> realisticState(std::uint32_t seed = 1);

}  // namespace vantrixer::bench
