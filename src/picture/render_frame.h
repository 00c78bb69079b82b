#pragma once

#include "picture/picture.h"
#include "state/machine_state.h"

namespace vantrixer::picture {

// The frame the console shows for `state`, drawn from its video memory, palette, sprite
// memory and display registers as they stand (the registers of the VBA view, which a read
// of either format fills). Changes a game makes in the middle of a frame are not recorded
// in a save state, so the whole frame is drawn with one set of registers.
Frame renderFrame(const MachineState& state);

// Only the lines of `lines` (cut to the screen) as renderFrame draws them, into the same
// lines of `frame`; its other pixels are left as they were, and its shownLayers are those of
// these lines alone. Each line is drawn on its own, so a band costs what its lines cost.
void renderLines(const MachineState& state, ScreenLines lines, Frame& frame);

}  // namespace vantrixer::picture
