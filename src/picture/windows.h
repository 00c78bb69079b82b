#pragma once

#include "picture/display_registers.h"
#include "picture/layer_buffers.h"

namespace vantrixer::picture {

// Which layers and effects each pixel shows: window 0 before window 1 before the object
// window before the outside area; with no window switched on, everything everywhere. The
// object window's area is what renderSprites marked.
void computeWindowMasks(const DisplayRegisters& regs, const ObjectPixels& objects, WindowMasks& out);

}  // namespace vantrixer::picture
