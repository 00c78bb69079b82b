/*
 * Fills the VBA side of the machine state from the Vantrix core block that the same state holds.
 * Flags, mode, state bytes, timers and I/O registers are unpacked first. The next program counter
 * and the blend and window switches come last, because they read armState and ioRegs as just
 * written. dmaRegisterWords is an input here, so it has to be filled before the call.
 */
#include "translate/dma_positions.h"
#include "translate/translate.h"

namespace vantrixer {
namespace {

constexpr std::uint8_t bitOf(std::uint32_t word, unsigned bit)
{
    return static_cast<std::uint8_t>((word >> bit) & 1);
}

constexpr std::uint8_t asBit(std::uint8_t value)
{
    return value != 0 ? 1 : 0;
}

}  // namespace

void translateVantrixToVba(MachineState& state, const TraceSink& trace)
{
    const VantrixCoreBlock& core = state.core;

    state.flagN = bitOf(core.psrFlags, 31);
    state.flagZ = bitOf(core.psrFlags, 30);
    state.flagC = bitOf(core.psrFlags, 29);
    state.flagV = bitOf(core.psrFlags, 28);
    state.cpuMode = core.blockMode;

    state.armState = asBit(core.cpuStateBytes[0]);
    state.coreByte111 = asBit(core.cpuStateBytes[1]);
    state.coreByte77 = asBit(core.cpuStateBytes[2]);
    state.stopState = asBit(core.cpuStateBytes[3]);
    for (std::size_t k = 0; k < timerCount; ++k) {
        state.timerFlag[k] = asBit(core.cpuStateBytes[4 + k]);
        state.timerWord1[k] = core.blockTimerWords[k];
    }
    state.lcdCycles = core.blockLcdCycles;

    for (std::size_t i = 0; i < ioRegisterCount; ++i) {
        if (!isDmaAddressPosition(i)) {
            state.ioRegs[i] = static_cast<std::uint16_t>(core.ioRegWords[i]);
        }
    }
    // The two values of a DMA address are crossed between the views. If dmaRegisterWords[n] is
    // 0x03001234, ioRegs[low] gets 0x1234 and ioRegs[high] gets 0x0300, while dmaAddress[n] is
    // joined from the core's own two halves, each masked to 16 bits.
    for (std::size_t n = 0; n < dmaAddressCount; ++n) {
        const std::size_t low = dmaLowHalfPosition(n);
        const std::size_t high = dmaHighHalfPosition(n);
        state.ioRegs[low] = static_cast<std::uint16_t>(state.dmaRegisterWords[n]);
        state.ioRegs[high] = static_cast<std::uint16_t>(state.dmaRegisterWords[n] >> 16);
        state.dmaAddress[n] = ((core.ioRegWords[high] & 0xFFFF) << 16) | (core.ioRegWords[low] & 0xFFFF);
    }

    // The program counter runs one instruction ahead: 4 bytes in ARM state, 2 in Thumb.
    state.nextPc = core.registers[15] - (state.armState == 1 ? 4u : 2u);
    state.blendActive = (state.ioRegs[blendControlPosition] & 0xC0) != 0 ? 1 : 0;
    trace.print(">> display control = %X\n", static_cast<unsigned>(state.ioRegs[displayControlPosition]));
    state.windowActive = (state.ioRegs[displayControlPosition] & 0x6000) != 0 ? 1 : 0;
}

}  // namespace vantrixer
