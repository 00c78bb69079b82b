/*
 * Gives the DMA address halves and two display registers their I/O positions as compile-time
 * constants. The assertions pin the mapping, so a change that moves a checked position stops the
 * build.
 */
#pragma once

#include "state/io_registers.h"
#include "state/machine_state.h"

#include <array>
#include <cstddef>

namespace vantrixer {

// The I/O register positions of the eight DMA addresses, each kept as two 16-bit halves.
constexpr std::size_t dmaLowHalfPosition(std::size_t n)
{
    return io_register::dmaAddressLowHalf(n);
}

constexpr std::size_t dmaHighHalfPosition(std::size_t n)
{
    return io_register::dmaAddressHighHalf(n);
}

constexpr bool isDmaAddressPosition(std::size_t position)
{
    for (std::size_t n = 0; n < dmaAddressCount; ++n) {
        if (position == dmaLowHalfPosition(n) || position == dmaHighHalfPosition(n)) {
            return true;
        }
    }
    return false;
}

// The checked values fit a step of 6 from one pair of addresses to the next: address 7 is second
// in the fourth pair, 41 + 3 * 6 + 2 = 61.
static_assert(dmaLowHalfPosition(0) == 41 && dmaLowHalfPosition(1) == 43 &&
              dmaLowHalfPosition(2) == 47 && dmaLowHalfPosition(7) == 61 &&
              dmaHighHalfPosition(7) == 62);
// The two positions after a pair are not addresses.
static_assert(!isDmaAddressPosition(45) && !isDmaAddressPosition(46) &&
              !isDmaAddressPosition(63) && !isDmaAddressPosition(64));

inline constexpr std::size_t displayControlPosition = io_register::displayControl;
inline constexpr std::size_t blendControlPosition = io_register::blendControl;

}  // namespace vantrixer
