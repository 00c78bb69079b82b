/*
 * Brings the timer counts and prescaler words of a state just read to the one form the state
 * keeps.
 */
#include "formats/timer_counts.h"

namespace vantrixer {

// Run it once, after ioRegs is filled: the counts depend on those registers, and a second run
// would turn them back.
void takeTimerCountsFromVersion(MachineState& state, std::uint32_t version)
{
    if (version < firstVersionCountingCyclesLeft) {
        return;
    }
    for (std::size_t k = 0; k < timerCount; ++k) {
        // With counter 0xFFFE and control 1, overflow is 128 cycles away, so 100 left becomes 28
        // gone by.
        state.timerWord1[k] = otherMeaningOfTimerCount(state.timerWord1[k],
                                                       state.ioRegs[timerCounterRegister(k)],
                                                       state.ioRegs[timerControlRegister(k)]);
        state.timerWord3[k] = version8PrescalerWord(state.timerWord3[k]);
    }
}

}  // namespace vantrixer
