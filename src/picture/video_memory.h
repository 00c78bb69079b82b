#pragma once

#include "state/machine_state.h"

#include <cstdint>
#include <span>

namespace vantrixer::picture {

// Read-only access to the memories a picture is made of. Every read is bounds-checked and
// gives 0 outside its area, so that no register value, however wild, reads past a buffer.
class VideoMemory {
public:
    explicit VideoMemory(const MachineState& state)
        : vram_(state.videoRam.bytes()),
          palette_(state.paletteRam.bytes()),
          oam_(state.objectRam.bytes())
    {
    }

    // Where the sprites' tiles begin. Backgrounds read on past it into the sprites' area
    // (tiles and maps beyond 64 KiB), as the emulator does, not as the console.
    static constexpr std::uint32_t objectTileBase = 0x10000;

    std::uint8_t videoByte(std::uint32_t address) const { return byteIn(vram_, address); }
    std::uint16_t videoHalf(std::uint32_t address) const { return halfIn(vram_, address); }
    // Colour n of the background palette (0 to 255) or, from 256 on, of the sprite palette.
    std::uint16_t colour(std::uint32_t index) const { return halfIn(palette_, 2 * index) & 0x7FFF; }
    std::uint16_t objectHalf(std::uint32_t address) const { return halfIn(oam_, address); }

private:
    static std::uint8_t byteIn(std::span<const std::uint8_t> area, std::uint32_t address)
    {
        return address < area.size() ? area[address] : 0;
    }
    // Its bytes little-endian; the low byte alone where the high one is outside.
    static std::uint16_t halfIn(std::span<const std::uint8_t> area, std::uint32_t address)
    {
        if (std::size_t{address} + 1 < area.size()) {
            return static_cast<std::uint16_t>(area[address] | (area[address + 1] << 8));
        }
        return byteIn(area, address);
    }

    std::span<const std::uint8_t> vram_;
    std::span<const std::uint8_t> palette_;
    std::span<const std::uint8_t> oam_;
};

}  // namespace vantrixer::picture
