#pragma once

// The I/O registers that the VBA view keeps one by one in `ioRegs`, by their position in
// that list: the one map every layer names them by. The display registers come first, in
// the console's address order, then the DMA channels' addresses and the timers.

#include "state/machine_state.h"

#include <cstddef>

namespace vantrixer::io_register {

inline constexpr std::size_t displayControl = 0;
inline constexpr std::size_t backgroundControl = 3;  // BG0 to BG3
inline constexpr std::size_t scroll = 7;             // horizontal, vertical; per background
inline constexpr std::size_t affineBg2 = 15;         // PA PB PC PD XL XH YL YH
inline constexpr std::size_t affineBg3 = 23;
inline constexpr std::size_t window0Horizontal = 31;
inline constexpr std::size_t window1Horizontal = 32;
inline constexpr std::size_t window0Vertical = 33;
inline constexpr std::size_t window1Vertical = 34;
inline constexpr std::size_t windowInside = 35;
inline constexpr std::size_t windowOutside = 36;
inline constexpr std::size_t mosaic = 37;
inline constexpr std::size_t blendControl = 38;
inline constexpr std::size_t blendAlpha = 39;
inline constexpr std::size_t brightness = 40;

// The eight DMA addresses (channel k: source n = 2k, destination n = 2k + 1), each kept as
// two 16-bit halves, the low half first; each channel's count and control follow its two.
constexpr std::size_t dmaAddressLowHalf(std::size_t n)
{
    return 41 + 6 * (n / 2) + 2 * (n % 2);
}

constexpr std::size_t dmaAddressHighHalf(std::size_t n)
{
    return dmaAddressLowHalf(n) + 1;
}

// Each timer's counter, then its control.
constexpr std::size_t timerCounter(std::size_t timer)
{
    return 65 + 2 * timer;
}

constexpr std::size_t timerControl(std::size_t timer)
{
    return 66 + 2 * timer;
}

static_assert(brightness < dmaAddressLowHalf(0));
static_assert(dmaAddressHighHalf(dmaAddressCount - 1) < timerCounter(0));
static_assert(timerControl(timerCount - 1) < ioRegisterCount);

}  // namespace vantrixer::io_register

// The sound registers, by their byte offset in the I/O memory (`ioMemory`), where both
// emulators keep them as the game wrote them.
namespace vantrixer::io_memory {

inline constexpr std::size_t sweep1 = 0x60;
inline constexpr std::size_t duty1 = 0x62;
inline constexpr std::size_t envelope1 = 0x63;
inline constexpr std::size_t frequency1 = 0x64;
inline constexpr std::size_t control1 = 0x65;
inline constexpr std::size_t duty2 = 0x68;
inline constexpr std::size_t envelope2 = 0x69;
inline constexpr std::size_t frequency2 = 0x6C;
inline constexpr std::size_t control2 = 0x6D;
inline constexpr std::size_t select3 = 0x70;
inline constexpr std::size_t length3 = 0x72;
inline constexpr std::size_t level3 = 0x73;
inline constexpr std::size_t frequency3 = 0x74;
inline constexpr std::size_t control3 = 0x75;
inline constexpr std::size_t length4 = 0x78;
inline constexpr std::size_t envelope4 = 0x79;
inline constexpr std::size_t frequency4 = 0x7C;
inline constexpr std::size_t control4 = 0x7D;
inline constexpr std::size_t volumes = 0x80;
inline constexpr std::size_t panning = 0x81;
inline constexpr std::size_t directSoundControl = 0x82;
inline constexpr std::size_t masterControl = 0x84;
inline constexpr std::size_t waveRam = 0x90;

}  // namespace vantrixer::io_memory
