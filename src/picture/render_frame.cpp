#include "picture/render_frame.h"

#include "picture/backgrounds.h"
#include "picture/colour_effects.h"
#include "picture/sprites.h"
#include "picture/windows.h"

#include <algorithm>
#include <span>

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

// One line of every layer: some 3 KB, on the stack.
struct LineLayers {
    std::array<BackgroundLine, 4> backgrounds;
    ObjectLine objects;
    WindowLine windows;
};

// One candidate pixel of the compositing step, packed into a word (colours have 15 bits):
// two of them travel in a register, for every pixel of the screen.
class Candidate {
public:
    constexpr Candidate(unsigned layer, std::uint16_t colour, bool semiTransparent)
        : bits_(static_cast<std::uint32_t>(layer) << 16 | (semiTransparent ? 0x8000u : 0u) | (colour & 0x7FFFu))
    {
    }
    constexpr unsigned layer() const { return bits_ >> 16; }
    constexpr std::uint16_t colour() const { return static_cast<std::uint16_t>(bits_ & 0x7FFF); }
    constexpr bool semiTransparent() const { return (bits_ & 0x8000) != 0; }

private:
    std::uint32_t bits_;
};

// The shown backgrounds in front-to-back order: by priority, then by number.
struct BackgroundOrder {
    std::array<unsigned, 4> backgrounds{};
    unsigned count = 0;

    const unsigned* begin() const { return backgrounds.data(); }
    const unsigned* end() const { return backgrounds.data() + count; }
};
BackgroundOrder backgroundOrder(const DisplayRegisters& regs, unsigned shown)
{
    BackgroundOrder order;
    for (unsigned priority = 0; priority < 4; ++priority) {
        for (unsigned bg = 0; bg < 4; ++bg) {
            if ((shown & layerBit(bg)) && regs.background[bg].priority == priority) {
                order.backgrounds[order.count++] = bg;
            }
        }
    }
    return order;
}

// The front pixel and the one behind it: the backdrop where fewer layers show.
struct FrontTwo {
    Candidate top, below;
};

// The front two pixels at `at` among the layers its window lets through: a sprite is in
// front of a background of the same priority.
FrontTwo frontTwo(const LineLayers& layers, const DisplayRegisters& regs, const BackgroundOrder& order,
                  bool objectsShown, unsigned at, std::uint16_t backdropColour)
{
    const Candidate backdropPixel{backdrop, backdropColour, false};
    FrontTwo front{backdropPixel, backdropPixel};
    bool haveTop = false;
    // Takes the next layer in front-to-back order; true once both are found.
    const auto offer = [&](Candidate candidate) {
        if (!haveTop) {
            front.top = candidate;
            haveTop = true;
            return false;
        }
        front.below = candidate;
        return true;
    };
    const unsigned mask = layers.windows[at];
    const bool objectHere = objectsShown && (mask & layerBit(obj)) && layers.objects.colour[at] != transparent;
    const unsigned objectPriority = layers.objects.priority[at];
    bool objectOffered = !objectHere;
    for (const unsigned bg : order) {
        if (!objectOffered && objectPriority <= regs.background[bg].priority) {
            objectOffered = true;
            if (offer({obj, layers.objects.colour[at], layers.objects.semiTransparent[at]})) {
                return front;
            }
        }
        const std::uint16_t colour = layers.backgrounds[bg][at];
        if ((mask & layerBit(bg)) && colour != transparent && offer({bg, colour, false})) {
            return front;
        }
    }
    if (!objectOffered) {
        offer({obj, layers.objects.colour[at], layers.objects.semiTransparent[at]});
    }
    return front;
}

std::uint16_t withEffects(const DisplayRegisters& regs, Candidate top, Candidate below, bool effectsHere)
{
    // A semi-transparent sprite takes its effect wherever the window shows it, whatever that
    // window's effect bit says, as in the emulator.
    if (!effectsHere && !top.semiTransparent()) {
        return top.colour();
    }
    const bool belowIsSecond = regs.secondTargets & layerBit(below.layer());
    // A semi-transparent sprite blends with a second target whatever the effect selected.
    if (top.semiTransparent() && belowIsSecond) {
        return alphaBlend(top.colour(), below.colour(), regs.eva, regs.evb);
    }
    if (!(regs.firstTargets & layerBit(top.layer()))) {
        return top.colour();
    }
    switch (regs.effect) {
    case BlendEffect::alpha:
        return belowIsSecond ? alphaBlend(top.colour(), below.colour(), regs.eva, regs.evb) : top.colour();
    case BlendEffect::brighten:
        return brighten(top.colour(), regs.evy);
    case BlendEffect::darken:
        return darken(top.colour(), regs.evy);
    case BlendEffect::none:
        break;
    }
    return top.colour();
}

void renderBackgrounds(const DisplayRegisters& regs, unsigned shown, const VideoMemory& memory, unsigned y,
                       LineLayers& layers)
{
    for (unsigned bg = 0; bg < 4; ++bg) {
        if (!(shown & layerBit(bg))) {
            continue;
        }
        switch (backgroundKinds[regs.mode][bg]) {
        case BackgroundKind::text:
            renderTextBackground(regs, bg, memory, y, layers.backgrounds[bg]);
            break;
        case BackgroundKind::affine:
            renderAffineBackground(regs, bg, memory, y, layers.backgrounds[bg]);
            break;
        case BackgroundKind::bitmap:
            renderBitmapBackground(regs, memory, y, layers.backgrounds[bg]);
            break;
        case BackgroundKind::none:
            break;
        }
    }
}

}  // namespace

void renderLines(const MachineState& state, ScreenLines lines, Frame& frame)
{
    lines.end = std::min(lines.end, screenHeight);
    lines.first = std::min(lines.first, lines.end);
    const std::span<std::uint16_t> band =
        std::span(frame.pixels).subspan(std::size_t{lines.first} * screenWidth,
                                        std::size_t{lines.end - lines.first} * screenWidth);
    const DisplayRegisters regs = displayRegistersOf(state);
    frame.mode = regs.mode;
    frame.forcedBlank = regs.forcedBlank;
    frame.shownLayers = 0;
    if (regs.forcedBlank) {
        // One white line, then block copies of it rather than a store per pixel.
        std::fill_n(band.begin(), std::min(band.size(), std::size_t{screenWidth}), white);
        for (std::size_t done = screenWidth; done < band.size(); done += screenWidth) {
            std::copy_n(band.begin(), screenWidth, band.begin() + static_cast<std::ptrdiff_t>(done));
        }
        return;
    }
    const VideoMemory memory(state);
    unsigned shown = regs.enabledLayers & layerBit(obj);
    for (unsigned bg = 0; bg < 4; ++bg) {
        if (backgroundKinds[regs.mode][bg] != BackgroundKind::none) {
            shown |= regs.enabledLayers & layerBit(bg);
        }
    }
    const bool objectsShown = shown & layerBit(obj);
    const SpriteEntries sprites = objectsShown ? decodeSprites(memory) : SpriteEntries{};
    const BackgroundOrder order = backgroundOrder(regs, shown);
    const std::uint16_t backdropColour = memory.colour(0);

    LineLayers layers;
    layers.objects.clear();
    unsigned shownLayers = 0;
    std::uint16_t* out = band.data();
    for (unsigned y = lines.first; y < lines.end; ++y) {
        renderBackgrounds(regs, shown, memory, y, layers);
        if (objectsShown) {
            renderSpriteLine(regs, memory, sprites, y, layers.objects);
        }
        computeWindowMasks(regs, y, layers.objects, layers.windows);
        for (unsigned x = 0; x < screenWidth; ++x) {
            const FrontTwo front = frontTwo(layers, regs, order, objectsShown, x, backdropColour);
            *out++ = withEffects(regs, front.top, front.below, layers.windows[x] & layerBit(backdrop));
            shownLayers |= layerBit(front.top.layer());
        }
    }
    frame.shownLayers = shownLayers;
}

Frame renderFrame(const MachineState& state)
{
    Frame frame;
    renderLines(state, wholeScreen, frame);
    return frame;
}

}  // namespace vantrixer::picture
