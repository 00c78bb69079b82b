#pragma once

#include "state/io_registers.h"
#include "state/machine_state.h"

#include <array>
#include <cstdint>

namespace vantrixer::picture {

// The display registers, by their place in the VBA view's I/O registers.
namespace reg = io_register;

struct BackgroundControl {
    unsigned priority = 0;
    unsigned charBase = 0;    // bytes into video memory
    unsigned screenBase = 0;  // bytes into video memory
    unsigned sizeIndex = 0;   // 0 to 3; its meaning depends on the kind of background
    bool mosaic = false;
    bool colours256 = false;
    bool wraparound = false;  // rotation/scaling backgrounds only
};

// Reference point (fixed point, 8 fraction bits) and matrix of BG2 or BG3.
struct AffineParameters {
    std::int32_t pa = 0x100, pb = 0, pc = 0, pd = 0x100;
    std::int32_t x = 0, y = 0;
};

// A window's columns or lines. With the end before the start the window wraps around the
// screen's edge: it covers from the start to the edge and from 0 up to the end.
struct WindowRange {
    unsigned first = 0;  // first line or column inside
    unsigned end = 0;    // first one outside again
};

struct MosaicSize {
    unsigned width = 1, height = 1;
};

// The point a mosaic block of `size` pixels takes its colour from.
constexpr unsigned mosaicSnap(unsigned value, unsigned size)
{
    return value - value % size;
}

enum class BlendEffect { none, alpha, brighten, darken };

struct DisplayRegisters {
    unsigned mode = 0;
    bool frameSelect = false;
    bool hblankFree = false;  // the sprite unit gives up part of each line's time
    bool objects1D = false;
    bool forcedBlank = false;
    unsigned enabledLayers = 0;  // bit n: BG n; bit 4: OBJ
    bool window0 = false, window1 = false, objectWindow = false;

    std::array<BackgroundControl, 4> background{};
    std::array<unsigned, 4> scrollX{}, scrollY{};
    std::array<AffineParameters, 2> affine{};  // BG2, BG3

    std::array<WindowRange, 2> windowX{}, windowY{};
    // Layer-enable masks (bits 0 to 3 BG, 4 OBJ, 5 colour effects).
    unsigned window0Layers = 0, window1Layers = 0, outsideLayers = 0, objectWindowLayers = 0;

    MosaicSize backgroundMosaic, objectMosaic;

    BlendEffect effect = BlendEffect::none;
    unsigned firstTargets = 0, secondTargets = 0;  // bits 0 to 3 BG, 4 OBJ, 5 backdrop
    unsigned eva = 0, evb = 0, evy = 0;            // coefficients in sixteenths, at most 16
};

DisplayRegisters displayRegistersOf(const MachineState& state);

}  // namespace vantrixer::picture
