#pragma once

// Where each processor mode's banked registers sit in the two views.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrixer::mgba_banks {

struct BankSlots {
    std::size_t mgbaBank;
    int vbaR13;  // r14 follows it
    int vbaSpsr;  // -1: the user bank has none
};

// User/system, FIQ, IRQ, supervisor, abort, undefined.
inline constexpr std::array<BankSlots, 6> banks{{
    {0, 26, -1},
    {1, 42, 44},
    {2, 18, 20},
    {3, 28, 30},
    {4, 31, 33},
    {5, 34, 36},
}};

inline constexpr std::size_t vbaFiqR8 = 37;
inline constexpr std::uint32_t fiqMode = 0x11;

inline constexpr std::uint32_t thumbBit = 1u << 5;
inline constexpr std::uint32_t irqDisableBit = 1u << 7;
inline constexpr std::uint32_t fiqDisableBit = 1u << 6;

// The cycles a timer's overflow is away, and VBA's own count of them, in 32-bit arithmetic
// as the emulator computes it: each is the cycles from the counter to its overflow less the other.
constexpr std::uint32_t otherTimerCount(std::uint32_t count, std::uint16_t counter, unsigned shift)
{
    return ((0x10000u - counter) << shift) - count;
}

constexpr unsigned prescalerShift(std::uint16_t control)
{
    constexpr unsigned shifts[] = {0, 6, 8, 10};
    return shifts[control & 3];
}

}  // namespace vantrixer::mgba_banks
