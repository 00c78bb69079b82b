#pragma once

#include "state/machine_state.h"

#include <array>
#include <cstddef>

namespace vantrixer {

// The I/O register positions of the eight DMA addresses (channel k: source n = 2k,
// destination n = 2k + 1), each stored as two 16-bit halves, the low half first.
constexpr std::size_t dmaLowHalfPosition(std::size_t n)
{
    return 41 + 6 * (n / 2) + 2 * (n % 2);
}

constexpr std::size_t dmaHighHalfPosition(std::size_t n)
{
    return dmaLowHalfPosition(n) + 1;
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

static_assert(dmaLowHalfPosition(0) == 41 && dmaLowHalfPosition(1) == 43 &&
              dmaLowHalfPosition(2) == 47 && dmaLowHalfPosition(7) == 61 &&
              dmaHighHalfPosition(7) == 62);
static_assert(!isDmaAddressPosition(45) && !isDmaAddressPosition(46) &&
              !isDmaAddressPosition(63) && !isDmaAddressPosition(64));

inline constexpr std::size_t displayControlPosition = 0;
inline constexpr std::size_t blendControlPosition = 38;

}  // namespace vantrixer
