#include "picture/windows.h"

namespace vantrixer::picture {
namespace {

constexpr std::uint8_t everything = 0x3F;

bool inside(const WindowRange& range, unsigned value)
{
    if (range.first <= range.end) {
        return value >= range.first && value < range.end;
    }
    return value >= range.first || value < range.end;
}

// The emulator's own special case: a window whose top equals its bottom at 0xE8 or more
// covers every line.
bool onLine(const WindowRange& lines, unsigned line)
{
    constexpr unsigned everyLineFrom = 0xE8;
    return (lines.first == lines.end && lines.first >= everyLineFrom) || inside(lines, line);
}

}  // namespace

void computeWindowMasks(const DisplayRegisters& regs, unsigned y, const ObjectLine& objects, WindowLine& out)
{
    // The object window's bit alone switches the windows on, as in the emulator: with the
    // sprites off it has no area, and the outside area is all there is beside windows 0 and 1.
    if (!regs.window0 && !regs.window1 && !regs.objectWindow) {
        out.fill(everything);
        return;
    }
    const bool line0 = regs.window0 && onLine(regs.windowY[0], y);
    const bool line1 = regs.window1 && onLine(regs.windowY[1], y);
    for (unsigned x = 0; x < screenWidth; ++x) {
        unsigned mask = regs.outsideLayers;
        if (line0 && inside(regs.windowX[0], x)) {
            mask = regs.window0Layers;
        } else if (line1 && inside(regs.windowX[1], x)) {
            mask = regs.window1Layers;
        } else if (objects.inObjectWindow[x]) {
            mask = regs.objectWindowLayers;
        }
        out[x] = static_cast<std::uint8_t>(mask);
    }
}

}  // namespace vantrixer::picture
