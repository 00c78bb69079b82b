#pragma once

#include "state/machine_state.h"

#include <memory>

namespace vantrixer::bench {

// States made to look like a game's screen, for the renderer's benchmark and the README's
// pictures: every layer busy, so that no shortcut makes a frame cheap.
// Mode 0: four tiled backgrounds, 40 sprites (some rotated), a window and alpha blending.
std::unique_ptr<MachineState> tiledScene();
// The same with all 128 sprites (some semi-transparent), windows 0 and 1 and the object window.
std::unique_ptr<MachineState> busyTiledScene();
// Mode 1: a rotated and scaled background under a tiled one, with sprites.
std::unique_ptr<MachineState> affineScene();
// Mode 3: a 15-bit picture, darkened outside a window.
std::unique_ptr<MachineState> bitmapScene();

}  // namespace vantrixer::bench
