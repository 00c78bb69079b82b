/*
 * Unpacks the raw display registers of a MachineState into a DisplayRegisters record, so that
 * drawing code works with ready values instead of bit fields. displayRegistersOf does the whole
 * job in one pass and leaves the state unchanged; the helpers decode the formats that occur more
 * than once.
 */
#include "picture/display_registers.h"

#include <algorithm>

namespace vantrixer::picture {
namespace {

BackgroundControl backgroundControlOf(std::uint16_t value)
{
    BackgroundControl control;
    control.priority = value & 3;
    // Tile data starts in steps of 16 KiB and the map, below, in steps of 2 KiB; both are byte
    // offsets into video memory.
    control.charBase = ((value >> 2) & 3) * 0x4000;
    control.mosaic = (value >> 6) & 1;
    control.colours256 = (value >> 7) & 1;
    control.screenBase = ((value >> 8) & 0x1F) * 0x800;
    control.wraparound = (value >> 13) & 1;
    control.sizeIndex = value >> 14;
    return control;
}

// The reference point is a signed 28-bit value over two registers.
std::int32_t referencePoint(std::uint16_t low, std::uint16_t high)
{
    const std::uint32_t raw = low | (static_cast<std::uint32_t>(high & 0x0FFF) << 16);
    // Moves bit 27, the sign, up to bit 31 and shifts back to copy it down: raw 0x0FFFFF00 becomes
    // -256, which is -1 pixel with 8 fraction bits.
    return static_cast<std::int32_t>(raw << 4) >> 4;
}

AffineParameters affineAt(const MachineState& state, std::size_t first)
{
    const auto signedReg = [&](std::size_t offset) {
        // Going through int16_t keeps the sign: 0xFF00 is -256, not 65,280.
        return static_cast<std::int32_t>(static_cast<std::int16_t>(state.ioRegs[first + offset]));
    };
    AffineParameters affine;
    affine.pa = signedReg(0);
    affine.pb = signedReg(1);
    affine.pc = signedReg(2);
    affine.pd = signedReg(3);
    affine.x = referencePoint(state.ioRegs[first + 4], state.ioRegs[first + 5]);
    affine.y = referencePoint(state.ioRegs[first + 6], state.ioRegs[first + 7]);
    return affine;
}

// A window register holds its first edge in the high byte and the edge after it in the low.
WindowRange windowRangeOf(std::uint16_t value)
{
    return {static_cast<unsigned>(value >> 8), static_cast<unsigned>(value & 0xFF)};
}

unsigned coefficient(unsigned value)
{
    // The field holds 0 to 31, but weights are in sixteenths, so 17 and above count as 16. The
    // colour effects depend on this limit.
    return std::min(value & 0x1Fu, 16u);
}

}  // namespace

DisplayRegisters displayRegistersOf(const MachineState& state)
{
    const auto& io = state.ioRegs;
    DisplayRegisters regs;
    const std::uint16_t control = io[reg::displayControl];
    regs.mode = control & 7;
    regs.frameSelect = (control >> 4) & 1;
    regs.hblankFree = (control >> 5) & 1;
    regs.objects1D = (control >> 6) & 1;
    regs.forcedBlank = (control >> 7) & 1;
    regs.enabledLayers = (control >> 8) & 0x1F;
    regs.window0 = (control >> 13) & 1;
    regs.window1 = (control >> 14) & 1;
    regs.objectWindow = (control >> 15) & 1;

    for (std::size_t bg = 0; bg < 4; ++bg) {
        regs.background[bg] = backgroundControlOf(io[reg::backgroundControl + bg]);
        // The scroll registers alternate between X and Y for each background, hence the step of 2.
        regs.scrollX[bg] = io[reg::scroll + 2 * bg] & 0x1FF;
        regs.scrollY[bg] = io[reg::scroll + 2 * bg + 1] & 0x1FF;
    }
    regs.affine[0] = affineAt(state, reg::affineBg2);
    regs.affine[1] = affineAt(state, reg::affineBg3);

    regs.windowX[0] = windowRangeOf(io[reg::window0Horizontal]);
    regs.windowX[1] = windowRangeOf(io[reg::window1Horizontal]);
    regs.windowY[0] = windowRangeOf(io[reg::window0Vertical]);
    regs.windowY[1] = windowRangeOf(io[reg::window1Vertical]);
    // One register serves two windows: the low byte for window 0 and the high byte for window 1.
    // The outside register is split the same way with the object window.
    regs.window0Layers = io[reg::windowInside] & 0x3F;
    regs.window1Layers = (io[reg::windowInside] >> 8) & 0x3F;
    regs.outsideLayers = io[reg::windowOutside] & 0x3F;
    regs.objectWindowLayers = (io[reg::windowOutside] >> 8) & 0x3F;

    const std::uint16_t mosaic = io[reg::mosaic];
    // The register stores each size less one, so a block is at least 1 pixel wide; MosaicColumns
    // would never complete a block of width 0.
    regs.backgroundMosaic = {(mosaic & 0xFu) + 1, ((mosaic >> 4) & 0xFu) + 1};
    regs.objectMosaic = {((mosaic >> 8) & 0xFu) + 1, ((mosaic >> 12) & 0xFu) + 1};

    const std::uint16_t blend = io[reg::blendControl];
    regs.firstTargets = blend & 0x3F;
    regs.effect = static_cast<BlendEffect>((blend >> 6) & 3);
    regs.secondTargets = (blend >> 8) & 0x3F;
    regs.eva = coefficient(io[reg::blendAlpha]);
    regs.evb = coefficient(io[reg::blendAlpha] >> 8);
    regs.evy = coefficient(io[reg::brightness]);
    return regs;
}

}  // namespace vantrixer::picture
