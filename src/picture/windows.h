#pragma once

#include "picture/display_registers.h"
#include "picture/layer_buffers.h"

namespace vantrixer::picture {

// Which layers and effects each pixel of line `y` shows: window 0 before window 1 before the
// object window before the outside area; with no window switched on, everything everywhere.
// The object window's area is what the sprites of the line marked.
void computeWindowMasks(const DisplayRegisters& regs, unsigned y, const ObjectLine& objects, WindowLine& out);

}  // namespace vantrixer::picture
