#pragma once

#include "picture/picture.h"
#include "state/machine_state.h"

namespace vantrixer::picture {

// The frame the console shows for `state`, drawn from its video memory, palette, sprite
// memory and display registers as they stand (the registers of the VBA view, which a read
// of either format fills). Changes a game makes in the middle of a frame are not recorded
// in a save state, so the whole frame is drawn with one set of registers.
Frame renderFrame(const MachineState& state);

}  // namespace vantrixer::picture
