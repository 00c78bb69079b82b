#include "picture/render_frame.h"

#include "picture/backgrounds.h"
#include "picture/colour_effects.h"
#include "picture/sprites.h"
#include "picture/windows.h"

#include <memory>
#include <vector>

namespace vantrixer::picture {
namespace {

constexpr std::uint16_t white = 0x7FFF;

enum class BackgroundKind { none, text, affine, bitmap };

// What each background is in each video mode. In modes 6 and 7 the emulator goes on drawing
// with the renderer of the mode before, which a state does not record: they show the
// backdrop and the sprites only.
constexpr std::array<std::array<BackgroundKind, 4>, 8> backgroundKinds{{
    {BackgroundKind::text, BackgroundKind::text, BackgroundKind::text, BackgroundKind::text},
    {BackgroundKind::text, BackgroundKind::text, BackgroundKind::affine, BackgroundKind::none},
    {BackgroundKind::none, BackgroundKind::none, BackgroundKind::affine, BackgroundKind::affine},
    {BackgroundKind::none, BackgroundKind::none, BackgroundKind::bitmap, BackgroundKind::none},
    {BackgroundKind::none, BackgroundKind::none, BackgroundKind::bitmap, BackgroundKind::none},
    {BackgroundKind::none, BackgroundKind::none, BackgroundKind::bitmap, BackgroundKind::none},
    {},
    {},
}};

struct Layers {
    std::array<BackgroundPixels, 4> backgrounds;
    ObjectPixels objects;
    WindowMasks windows;
};

// One candidate pixel of the compositing step.
struct Candidate {
    unsigned layer = backdrop;
    std::uint16_t colour = 0;
    bool semiTransparent = false;
};

// Backgrounds in front-to-back order: by priority, then by number.
std::vector<unsigned> backgroundOrder(const DisplayRegisters& regs, unsigned shown)
{
    std::vector<unsigned> order;
    for (unsigned priority = 0; priority < 4; ++priority) {
        for (unsigned bg = 0; bg < 4; ++bg) {
            if ((shown & layerBit(bg)) && regs.background[bg].priority == priority) {
                order.push_back(bg);
            }
        }
    }
    return order;
}

// The front two pixels at `at` among the layers its window lets through: a sprite is in
// front of a background of the same priority.
void frontTwo(const Layers& layers, const DisplayRegisters& regs, const std::vector<unsigned>& order,
              bool objectsShown, std::size_t at, std::uint16_t backdropColour, Candidate& top, Candidate& below)
{
    const unsigned mask = layers.windows[at];
    Candidate found[2];
    unsigned count = 0;
    const auto offer = [&](const Candidate& candidate) {
        if (count < 2) {
            found[count++] = candidate;
        }
    };
    const bool objectHere = objectsShown && (mask & layerBit(obj)) && layers.objects.colour[at] != transparent;
    const unsigned objectPriority = layers.objects.priority[at];
    bool objectOffered = !objectHere;
    for (const unsigned bg : order) {
        if (count == 2) {
            break;
        }
        if (!objectOffered && objectPriority <= regs.background[bg].priority) {
            offer({obj, layers.objects.colour[at], layers.objects.semiTransparent[at]});
            objectOffered = true;
        }
        const std::uint16_t colour = layers.backgrounds[bg][at];
        if ((mask & layerBit(bg)) && colour != transparent) {
            offer({bg, colour, false});
        }
    }
    if (!objectOffered) {
        offer({obj, layers.objects.colour[at], layers.objects.semiTransparent[at]});
    }
    offer({backdrop, backdropColour, false});
    offer({backdrop, backdropColour, false});
    top = found[0];
    below = found[1];
}

std::uint16_t withEffects(const DisplayRegisters& regs, const Candidate& top, const Candidate& below, bool effectsHere)
{
    // A semi-transparent sprite takes its effect wherever the window shows it, whatever that
    // window's effect bit says, as in the emulator.
    if (!effectsHere && !top.semiTransparent) {
        return top.colour;
    }
    const bool belowIsSecond = regs.secondTargets & layerBit(below.layer);
    // A semi-transparent sprite blends with a second target whatever the effect selected.
    if (top.semiTransparent && belowIsSecond) {
        return alphaBlend(top.colour, below.colour, regs.eva, regs.evb);
    }
    if (!(regs.firstTargets & layerBit(top.layer))) {
        return top.colour;
    }
    switch (regs.effect) {
    case BlendEffect::alpha:
        return belowIsSecond ? alphaBlend(top.colour, below.colour, regs.eva, regs.evb) : top.colour;
    case BlendEffect::brighten:
        return brighten(top.colour, regs.evy);
    case BlendEffect::darken:
        return darken(top.colour, regs.evy);
    case BlendEffect::none:
        break;
    }
    return top.colour;
}

void renderBackgrounds(const DisplayRegisters& regs, unsigned shown, const VideoMemory& memory, Layers& layers)
{
    for (unsigned bg = 0; bg < 4; ++bg) {
        if (!(shown & layerBit(bg))) {
            continue;
        }
        switch (backgroundKinds[regs.mode][bg]) {
        case BackgroundKind::text:
            renderTextBackground(regs, bg, memory, layers.backgrounds[bg]);
            break;
        case BackgroundKind::affine:
            renderAffineBackground(regs, bg, memory, layers.backgrounds[bg]);
            break;
        case BackgroundKind::bitmap:
            renderBitmapBackground(regs, memory, layers.backgrounds[bg]);
            break;
        case BackgroundKind::none:
            break;
        }
    }
}

}  // namespace

Frame renderFrame(const MachineState& state)
{
    const DisplayRegisters regs = displayRegistersOf(state);
    Frame frame;
    frame.mode = regs.mode;
    frame.forcedBlank = regs.forcedBlank;
    if (regs.forcedBlank) {
        frame.pixels.fill(white);
        return frame;
    }
    const VideoMemory memory(state);
    unsigned shown = regs.enabledLayers & layerBit(obj);
    for (unsigned bg = 0; bg < 4; ++bg) {
        if (backgroundKinds[regs.mode][bg] != BackgroundKind::none) {
            shown |= regs.enabledLayers & layerBit(bg);
        }
    }

    // About 400 KB: too much for the stack of a worker thread.
    const auto layers = std::make_unique<Layers>();
    renderBackgrounds(regs, shown, memory, *layers);
    if (shown & layerBit(obj)) {
        renderSprites(regs, memory, layers->objects);
    } else {
        layers->objects.clear();
    }
    computeWindowMasks(regs, layers->objects, layers->windows);

    const std::vector<unsigned> order = backgroundOrder(regs, shown);
    const bool objectsShown = shown & layerBit(obj);
    const std::uint16_t backdropColour = memory.colour(0);
    for (std::size_t at = 0; at < screenPixels; ++at) {
        Candidate top, below;
        frontTwo(*layers, regs, order, objectsShown, at, backdropColour, top, below);
        frame.pixels[at] = withEffects(regs, top, below, layers->windows[at] & layerBit(backdrop));
        frame.shownLayers |= layerBit(top.layer);
    }
    return frame;
}

}  // namespace vantrixer::picture
