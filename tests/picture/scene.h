#pragma once

#include "picture/display_registers.h"
#include "picture/render_frame.h"
#include "support/test_support.h"

#include <cstdint>
#include <memory>

namespace vantrixer::testing {

// 15-bit colour from 5-bit channels.
constexpr std::uint16_t bgr(unsigned r, unsigned g, unsigned b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// A hand-made state: registers, palette, tiles, maps and sprites set one at a time, so a
// test says exactly what the console is shown.
class Scene {
public:
    Scene() : state_(freshState()) {}

    MachineState& state() { return *state_; }
    void reg(std::size_t position, std::uint16_t value) { state_->ioRegs[position] = value; }
    void colour(unsigned index, std::uint16_t value) { half(state_->paletteRam, 2 * index, value); }
    void objectColour(unsigned index, std::uint16_t value) { colour(256 + index, value); }
    void vramByte(std::uint32_t address, std::uint8_t value) { state_->videoRam.bytes()[address] = value; }
    void vramHalf(std::uint32_t address, std::uint16_t value) { half(state_->videoRam, address, value); }
    void oamHalf(std::uint32_t address, std::uint16_t value) { half(state_->objectRam, address, value); }

    // Texel (x, y) of 4-bit tile `tile` whose data starts at `base` (32 bytes a tile).
    void texel4(std::uint32_t base, unsigned tile, unsigned x, unsigned y, unsigned index)
    {
        std::uint8_t& pair = state_->videoRam.bytes()[base + tile * 32 + y * 4 + x / 2];
        pair = static_cast<std::uint8_t>((x & 1) ? (pair & 0x0F) | (index << 4) : (pair & 0xF0) | index);
    }
    // Texel (x, y) of 8-bit tile `tile` (64 bytes a tile from `base`).
    void texel8(std::uint32_t base, unsigned tile, unsigned x, unsigned y, unsigned index)
    {
        vramByte(base + tile * 64 + y * 8 + x, static_cast<std::uint8_t>(index));
    }
    void solidTile4(std::uint32_t base, unsigned tile, unsigned index)
    {
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                texel4(base, tile, x, y, index);
            }
        }
    }
    void solidTile8(std::uint32_t base, unsigned tile, unsigned index)
    {
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                texel8(base, tile, x, y, index);
            }
        }
    }
    // Sprite `n`'s three attribute halves.
    void sprite(unsigned n, std::uint16_t attr0, std::uint16_t attr1, std::uint16_t attr2)
    {
        oamHalf(n * 8, attr0);
        oamHalf(n * 8 + 2, attr1);
        oamHalf(n * 8 + 4, attr2);
    }
    void spriteMatrix(unsigned group, std::int16_t pa, std::int16_t pb, std::int16_t pc, std::int16_t pd)
    {
        const std::int16_t values[] = {pa, pb, pc, pd};
        for (unsigned k = 0; k < 4; ++k) {
            oamHalf(group * 32 + k * 8 + 6, static_cast<std::uint16_t>(values[k]));
        }
    }
    // BG2's (or BG3's) matrix and reference point as the console holds them.
    void backgroundMatrix(std::size_t first, std::int16_t pa, std::int16_t pb, std::int16_t pc, std::int16_t pd,
                          std::int32_t x, std::int32_t y)
    {
        const std::int16_t values[] = {pa, pb, pc, pd};
        for (unsigned k = 0; k < 4; ++k) {
            reg(first + k, static_cast<std::uint16_t>(values[k]));
        }
        reg(first + 4, static_cast<std::uint16_t>(x));
        reg(first + 5, static_cast<std::uint16_t>((static_cast<std::uint32_t>(x) >> 16) & 0x0FFF));
        reg(first + 6, static_cast<std::uint16_t>(y));
        reg(first + 7, static_cast<std::uint16_t>((static_cast<std::uint32_t>(y) >> 16) & 0x0FFF));
    }

    // Sprite memory all zero would show 128 sprites of tile 0 at the top left corner.
    void hideAllSprites()
    {
        for (unsigned n = 0; n < 128; ++n) {
            oamHalf(n * 8, 0x200);
        }
    }

    picture::Frame render() const { return picture::renderFrame(*state_); }

private:
    static void half(MemoryArea& area, std::uint32_t address, std::uint16_t value)
    {
        area.bytes()[address] = static_cast<std::uint8_t>(value);
        area.bytes()[address + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    std::unique_ptr<MachineState> state_;
};

}  // namespace vantrixer::testing
