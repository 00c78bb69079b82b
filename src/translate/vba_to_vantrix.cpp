#include "translate/dma_positions.h"
#include "translate/translate.h"

namespace vantrixer {
namespace {

constexpr std::uint8_t asBit(std::uint8_t value)
{
    return value != 0 ? 1 : 0;
}

}  // namespace

void translateVbaToVantrix(MachineState& state)
{
    VantrixCoreBlock& core = state.core;

    core.psrFlags = (std::uint32_t{asBit(state.flagN)} << 31) | (std::uint32_t{asBit(state.flagZ)} << 30) |
                    (std::uint32_t{asBit(state.flagC)} << 29) | (std::uint32_t{asBit(state.flagV)} << 28);
    core.blockMode = state.cpuMode;
    core.blockReserved = 0;

    // The emulators differ here: armState and the timer flags are reduced to 0 or 1, the
    // other three bytes travel as they are.
    core.cpuStateBytes[0] = asBit(state.armState);
    core.cpuStateBytes[1] = state.coreByte111;
    core.cpuStateBytes[2] = state.coreByte77;
    core.cpuStateBytes[3] = state.stopState;
    for (std::size_t k = 0; k < timerCount; ++k) {
        core.cpuStateBytes[4 + k] = asBit(state.timerFlag[k]);
        core.blockTimerWords[k] = state.timerWord1[k];
    }
    core.lcdCyclesCopy = state.lcdCycles;
    core.blockLcdCycles = state.lcdCycles;

    for (std::size_t i = 0; i < ioRegisterCount; ++i) {
        if (!isDmaAddressPosition(i)) {
            core.ioRegWords[i] = state.ioRegs[i];
        }
    }
    // Each DMA address has two values that the views keep in crossed places.
    for (std::size_t n = 0; n < dmaAddressCount; ++n) {
        const std::size_t low = dmaLowHalfPosition(n);
        const std::size_t high = dmaHighHalfPosition(n);
        core.ioRegWords[low] = state.dmaAddress[n] & 0xFFFF;
        core.ioRegWords[high] = state.dmaAddress[n] >> 16;
        state.dmaRegisterWords[n] = (std::uint32_t{state.ioRegs[high]} << 16) | state.ioRegs[low];
    }

    storeMemoryMapAddresses(state);
}

}  // namespace vantrixer
