#pragma once

#include "picture/display_registers.h"
#include "picture/layer_buffers.h"
#include "picture/sprite_entries.h"
#include "picture/video_memory.h"

namespace vantrixer::picture {

// Line `line` of the sprites, into `out` (cleared first): where several cover a pixel, the
// one of the lowest priority number is in front, and of those the one that comes first in
// memory. Object-window sprites only mark their area. The line shows only the sprite pixels
// the sprite unit has time for in it, in memory order; nothing carries over from one line to
// the next.
void renderSpriteLine(const DisplayRegisters& regs, const VideoMemory& memory, const SpriteEntries& sprites,
                      unsigned line, ObjectLine& out);

}  // namespace vantrixer::picture
