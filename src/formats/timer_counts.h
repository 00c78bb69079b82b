#pragma once

#include "state/io_registers.h"
#include "state/machine_state.h"

#include <cstdint>

namespace vantrixer {

// A codec rule rather than a translation: what a file's count means depends on the file's
// version alone, so the reader settles it and every other layer sees one meaning.
//
// The layout versions disagree on what a timer's tick count (`timerWord1[k]`) means: up to
// version 8 it is the number of cycles gone by since the timer last stepped, from version 9
// on the number of cycles left until it steps next. The state always holds the version-8
// meaning, the one every file we write has and the one the `.sv0` side assumes.
inline constexpr std::uint32_t firstVersionCountingCyclesLeft = 9;

// The timer's counter and control registers in `ioRegs`.
constexpr std::size_t timerCounterRegister(std::size_t timer) { return io_register::timerCounter(timer); }
constexpr std::size_t timerControlRegister(std::size_t timer) { return io_register::timerControl(timer); }

// Cycles per counter step, as a shift: the prescaler in the control register's two low bits.
constexpr unsigned timerPrescalerShift(std::uint16_t control)
{
    constexpr unsigned shifts[] = {0, 6, 8, 10};
    return shifts[control & 3];
}

// The one formula turns a count of either meaning into the other: the cycles from the
// counter's value to its overflow, less the given count, in 32-bit arithmetic as the
// emulator computes it.
constexpr std::uint32_t otherMeaningOfTimerCount(std::uint32_t count, std::uint16_t counter,
                                                 std::uint16_t control)
{
    const std::uint32_t toOverflow = (0x10000u - counter) << timerPrescalerShift(control);
    return toOverflow - count;
}

// The prescaler word (`timerWord3[k]`) changed form with the count: version 8 keeps the
// cycles per step (1, 64, 256, 1024), version 9 on their shift (0, 6, 8, 10). A word that is
// none of the shifts is left as it is: nothing says what it would mean.
constexpr std::uint32_t version8PrescalerWord(std::uint32_t version9Word)
{
    switch (version9Word) {
    case 0: case 6: case 8: case 10: return 1u << version9Word;
    default: return version9Word;
    }
}

// Turns the four timers of a state read from a file of `version` into the version-8 meaning.
void takeTimerCountsFromVersion(MachineState& state, std::uint32_t version);

}  // namespace vantrixer
