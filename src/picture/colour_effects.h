/*
 * Computes blending and fading on 15-bit colours, one 5-bit channel at a time, with weights from 0
 * to 16.
 */
#pragma once

#include <algorithm>
#include <cstdint>

namespace vantrixer::picture {

// The colour effects of the blend unit, channel by channel; coefficients in sixteenths.
constexpr std::uint16_t alphaBlend(std::uint16_t top, std::uint16_t below, unsigned eva, unsigned evb)
{
    unsigned result = 0;
    for (unsigned shift = 0; shift < 15; shift += 5) {
        const unsigned mixed = (((top >> shift) & 0x1F) * eva + ((below >> shift) & 0x1F) * evb) >> 4;
        // Two full weights can exceed a channel: 31 and 31 give 62, held to 31 so it cannot spill
        // into the next.
        result |= std::min(mixed, 31u) << shift;
    }
    return static_cast<std::uint16_t>(result);
}

constexpr std::uint16_t brighten(std::uint16_t colour, unsigned evy)
{
    unsigned result = 0;
    for (unsigned shift = 0; shift < 15; shift += 5) {
        const unsigned c = (colour >> shift) & 0x1F;
        // With c = 10 and evy = 8 this adds 168 >> 4 = 10, giving 20; evy 16 reaches 31.
        result |= (c + (((31 - c) * evy) >> 4)) << shift;
    }
    return static_cast<std::uint16_t>(result);
}

constexpr std::uint16_t darken(std::uint16_t colour, unsigned evy)
{
    unsigned result = 0;
    for (unsigned shift = 0; shift < 15; shift += 5) {
        const unsigned c = (colour >> shift) & 0x1F;
        // An evy above 16 would take away more than c.
        result |= (c - ((c * evy) >> 4)) << shift;
    }
    return static_cast<std::uint16_t>(result);
}

}  // namespace vantrixer::picture
