#pragma once

#include "state/machine_state.h"
#include "state/trace.h"

namespace vantrixer {

// Fills the Vantrix view (core block words, processor state bytes, DMA words, memory map
// addresses) from the VBA view. Reads the VBA view only; cannot fail; traces nothing.
void translateVbaToVantrix(MachineState& state);

// Fills the VBA view from the Vantrix view and derives nextPc, blendActive and
// windowActive; traces the display control value. Reads the Vantrix view only.
void translateVantrixToVba(MachineState& state, const TraceSink& trace);

}  // namespace vantrixer
