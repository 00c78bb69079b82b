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

}  // namespace

void computeWindowMasks(const DisplayRegisters& regs, const ObjectPixels& objects, WindowMasks& out)
{
    // The object window is drawn by the sprite unit, so it needs the sprites switched on.
    const bool objectWindow = regs.objectWindow && (regs.enabledLayers & layerBit(obj));
    if (!regs.window0 && !regs.window1 && !objectWindow) {
        out.fill(everything);
        return;
    }
    for (unsigned y = 0; y < screenHeight; ++y) {
        const bool line0 = regs.window0 && inside(regs.windowY[0], y);
        const bool line1 = regs.window1 && inside(regs.windowY[1], y);
        for (unsigned x = 0; x < screenWidth; ++x) {
            const std::size_t at = std::size_t{y} * screenWidth + x;
            unsigned mask = regs.outsideLayers;
            if (line0 && inside(regs.windowX[0], x)) {
                mask = regs.window0Layers;
            } else if (line1 && inside(regs.windowX[1], x)) {
                mask = regs.window1Layers;
            } else if (objectWindow && objects.inObjectWindow[at]) {
                mask = regs.objectWindowLayers;
            }
            out[at] = static_cast<std::uint8_t>(mask);
        }
    }
}

}  // namespace vantrixer::picture
