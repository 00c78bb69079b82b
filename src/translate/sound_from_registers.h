#pragma once

#include "state/machine_state.h"

namespace vantrixer {

// Gives the VBA emulator's sound variables (both sound lists) the values its register handler
// sets when a game writes the sound registers that the state's I/O memory holds: master
// enable, levels, balance, Direct Sound control, each tone, wave and noise channel's settings
// and whether it plays, channel 3's wave bank. For a state whose sound variables no `.sgm`
// supplied (a `.sv0` carries only the registers), so that the game is not silent after
// loading. The Direct Sound A values that a `.sv0` carries are kept; everything else is set,
// whatever the state held, so the result depends on the registers alone.
void soundFromRegisters(MachineState& state);

// Whether the registers have the sound on (the master enable). With it off, rebuilding loses
// nothing: the emulator plays nothing until the game turns it on and starts its channels.
bool soundRegistersShowSoundOn(const MachineState& state);

}  // namespace vantrixer
