/*
 * Turns a machine state in its VBA form into an mGBA record, with the bytes of the battery save
 * beside it. Each of the five steps reads the state and writes its own part of the record, so
 * their order does not matter, but the order inside a step does, where later writes replace
 * earlier ones. What cannot be carried over exactly does not stop the translation: it is returned
 * as notes, and the record is filled all the same.
 */
#include "state/io_registers.h"
#include "translate/mgba_banks.h"
#include "translate/mgba_translate.h"
#include "translate/sound_from_registers.h"

#include <algorithm>

namespace vantrixer {
namespace {

using namespace mgba_banks;

// Stores the low byte first, as the GBA does: 0x1234 at 0x100 puts 0x34 into io[0x100] and 0x12
// into io[0x101]. The address is an offset into the I/O area, not a full bus address.
void setIoHalf(MgbaRecord& record, std::uint32_t address, std::uint16_t value)
{
    record.io[address] = static_cast<std::uint8_t>(value);
    record.io[address + 1] = static_cast<std::uint8_t>(value >> 8);
}

void giveProcessor(const MachineState& state, MgbaRecord& record)
{
    const auto& reg = state.core.registers;
    for (std::size_t i = 0; i < 16; ++i) {
        record.gprs[i] = reg[i];
    }
    const std::uint32_t mode = state.cpuMode & 0x1F;
    // The status word is put together from the separate fields; reg[16] gives just its FIQ disable
    // bit, and its flags and mode are not used. In mode 0x1F with Z set, Thumb state, coreByte111
    // at 1 and FIQ enabled, the result is 0x4000003F.
    std::uint32_t cpsr = (reg[16] & fiqDisableBit) | mode;
    cpsr |= std::uint32_t{state.flagN != 0} << 31 | std::uint32_t{state.flagZ != 0} << 30 |
            std::uint32_t{state.flagC != 0} << 29 | std::uint32_t{state.flagV != 0} << 28;
    if (state.armState == 0) {
        cpsr |= thumbBit;
    }
    // The byte and the status bit have opposite senses: zero here means that interrupts are
    // masked.
    if (state.coreByte111 == 0) {
        cpsr |= irqDisableBit;
    }
    record.cpsr = cpsr;
    record.spsr = reg[17];
    // r14 lies directly after r13 in the VBA register array. A negative vbaSpsr marks a bank
    // without a saved status word, which gets 0 and must not be used as an index.
    for (const BankSlots& bank : banks) {
        record.bankedRegisters[bank.mgbaBank][0] = reg[bank.vbaR13];
        record.bankedRegisters[bank.mgbaBank][1] = reg[bank.vbaR13 + 1];
        record.bankedSpsrs[bank.mgbaBank] = bank.vbaSpsr >= 0 ? reg[bank.vbaSpsr] : 0;
    }
    // r8 to r12 exist twice, once for FIQ and once for all other modes, and go into slots 2 to 6
    // of banks 1 and 0. In FIQ mode the live registers belong to bank 1 and the set put aside to
    // bank 0; in any other mode it is the reverse.
    const std::size_t otherR8Bank = mode == fiqMode ? 0 : 1;
    const std::size_t ownR8Bank = 1 - otherR8Bank;
    for (std::size_t i = 0; i < 5; ++i) {
        record.bankedRegisters[otherR8Bank][2 + i] = reg[vbaFiqR8 + i];
        record.bankedRegisters[ownR8Bank][2 + i] = reg[8 + i];
    }
    // The current mode's bank holds its registers too, as mGBA's own records have them.
    for (const BankSlots& bank : banks) {
        // Modes 0x10 and 0x1F share bank 0. This has to run after the first loop over the banks,
        // since the live r13, r14 and reg[17] replace what that loop took from the slots. A mode
        // outside these seven matches no bank and changes nothing.
        const bool current = (bank.mgbaBank == 0 && (mode == 0x10 || mode == 0x1F)) ||
                             (bank.mgbaBank == 1 && mode == 0x11) || (bank.mgbaBank == 2 && mode == 0x12) ||
                             (bank.mgbaBank == 3 && mode == 0x13) || (bank.mgbaBank == 4 && mode == 0x17) ||
                             (bank.mgbaBank == 5 && mode == 0x1B);
        if (current) {
            record.bankedRegisters[bank.mgbaBank][0] = reg[13];
            record.bankedRegisters[bank.mgbaBank][1] = reg[14];
            record.bankedSpsrs[bank.mgbaBank] = reg[17];
        }
    }
    // Zero prefetch words make the emulator fetch both instructions from memory.
    record.cpuPrefetch = {0, 0};
    record.lastPrefetchedPc = 0;
    record.biosPrefetch = 0;
    record.cycles = 0;
    record.nextEvent = 0;
    record.masterCycles = 0;
    record.globalCyclesLow = 0;
    record.globalCyclesHigh = 0;
}

void giveIo(const MachineState& state, MgbaRecord& record)
{
    const auto io = state.ioMemory.bytes();
    // The raw bytes go in first and the registers on top, so where both cover an address the value
    // in ioRegs wins.
    std::copy(io.begin(), io.end(), record.io.begin());
    for (std::size_t i = 0; i < ioRegisterCount; ++i) {
        setIoHalf(record, ioRegisterAddress(i), state.ioRegs[i]);
    }
    for (std::size_t k = 0; k < timerCount; ++k) {
        MgbaTimer& timer = record.timers[k];
        const std::uint16_t control = state.ioRegs[io_register::timerControl(k)];
        const std::uint16_t counter = state.ioRegs[io_register::timerCounter(k)];
        const unsigned shift = prescalerShift(control);
        // Timer 0 has no timer before it to count, so its count-up bit is ignored. A count-up
        // timer moves with the overflows of its neighbour and therefore gets no event times below.
        const bool countUp = k > 0 && (control & 0x04) != 0;
        timer = MgbaTimer{};
        timer.reload = static_cast<std::uint16_t>(state.timerWord2[k]);
        timer.flags = shift | (countUp ? mgba_timer_flag::countUp : 0) |
                      ((control & 0x40) != 0 ? mgba_timer_flag::interrupt : 0) |
                      ((control & 0x80) != 0 ? mgba_timer_flag::enabled : 0);
        if ((control & 0x80) != 0 && !countUp) {
            // With shift 6 and 1000 cycles to the overflow, 15 whole steps are left, so the
            // counter reads 0xFFF0. Its last step was at 1000 - (16 << 6) = -24, which is 24
            // cycles before the record's time zero. The cap at 0xFFFF keeps the counter from
            // wrapping when more steps are left than 16 bits can count.
            const std::uint32_t toOverflow = otherTimerCount(state.timerWord1[k], counter, shift);
            const auto now = static_cast<std::uint16_t>(0xFFFF - std::min<std::uint32_t>(toOverflow >> shift, 0xFFFF));
            timer.nextEvent = toOverflow;
            // The counter as of its last step, and that step's time: at most one step ago.
            timer.lastEvent = toOverflow - ((0x10000u - now) << shift);
            // The loop over ioRegs has already written the stored counter; the running value has
            // to replace it. Timers are four bytes apart, so timer 2 is at 0x108.
            setIoHalf(record, 0x100 + 4 * static_cast<std::uint32_t>(k), now);
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        record.dma[k] = {state.dmaAddress[2 * k], state.dmaAddress[2 * k + 1], 0, 0};
    }
}

void giveTiming(const MachineState& state, MgbaRecord& record)
{
    const std::uint16_t dispstat = state.ioRegs[1];
    record.videoNextEvent = state.lcdCycles;
    record.videoFlags = (dispstat & 2) != 0 ? 1 : 2;  // in hblank its end comes next, else hdraw's
    record.frameCounter = 0;
    std::uint32_t misc = 0;
    if (state.coreByte77 != 0) {
        misc |= mgba_misc_flag::halted;
    }
    if ((state.ioMemory.bytes()[0x300] & 1) != 0) {
        misc |= mgba_misc_flag::postBootFlag;
    }
    // Read as signed, so that a value such as 0xFFFFFFFF counts as nothing pending and not as a
    // very long delay.
    if (static_cast<std::int32_t>(state.intState) > 0) {
        misc |= mgba_misc_flag::irqPending;
        record.nextIrq = state.intState;
    } else {
        record.nextIrq = 0;
    }
    record.miscFlags = misc;
    record.biosStall = 0;
}

void giveMemories(const MachineState& state, MgbaRecord& record)
{
    // The destination sets the length, so each source must hold at least as many bytes as its
    // place in the record.
    const auto copy = [](std::span<const std::uint8_t> from, auto& to) { std::copy_n(from.begin(), to.size(), to.begin()); };
    copy(state.internalRam.bytes(), record.iwram);
    copy(state.workRam.bytes(), record.wram);
    copy(state.paletteRam.bytes(), record.palette);
    copy(state.objectRam.bytes(), record.oam);
    copy(state.videoRam.bytes(), record.vram);
    // Without sound from a .sgm the record's wave banks stay as the caller passed them.
    if (state.soundFromSgm) {
        std::copy(state.soundExtraBlock0.begin(), state.soundExtraBlock0.end(), record.waveBanks.begin());
    }
}

void giveSaveChip(const MachineState& state, MgbaRecord& record, std::vector<std::uint8_t>& battery)
{
    MgbaSavedata chip;
    battery.clear();
    const auto flash = state.flashData.bytes();
    const bool eepromUsed = state.eepromByte4 != 0;
    // EEPROM use decides only when the save type is not 1 or 2: type 0 with eepromByte4 set is
    // saved as EEPROM, type 1 with the same byte stays with its 0x8000 bytes. A size other than
    // 8192 is treated as 512 bytes. When no branch fits, the chip keeps its defaults and the
    // battery save stays empty.
    if (state.saveType == 3 || (eepromUsed && state.saveType != 1 && state.saveType != 2)) {
        chip.type = state.eepromSize == 8192 ? 4 : 5;
        battery.assign(state.eepromData.begin(), state.eepromData.begin() + (state.eepromSize == 8192 ? 8192 : 512));
    } else if (state.saveType == 1) {
        chip.type = 1;
        battery.assign(flash.begin(), flash.begin() + 0x8000);
    } else if (state.saveType == 2) {
        const bool large = state.flashSize == 0x20000;
        chip.type = large ? 3 : 2;
        chip.flags = static_cast<std::uint8_t>(large && state.flashWord3 != 0 ? 0x10 : 0);
        battery.assign(flash.begin(), flash.begin() + (large ? 0x20000 : 0x10000));
    }
    record.savedata = chip;
}

}  // namespace

std::vector<std::string> translateVbaToMgba(const MachineState& state, const MgbaCartridgeIdentity& cartridge,
                                            MgbaRecord& record, std::vector<std::uint8_t>& batterySave)
{
    std::vector<std::string> notes;
    record.versionMagic = mgbaMagicBase + mgbaRecordVersion;
    record.biosChecksum = mgbaBuiltInBiosChecksum;
    record.romCrc32 = cartridge.crc32;
    record.title = cartridge.title;
    record.gameCode = cartridge.gameCode;
    giveProcessor(state, record);
    giveIo(state, record);
    giveTiming(state, record);
    giveMemories(state, record);
    giveSaveChip(state, record, batterySave);
    if (state.nextPc < 0x4000) {
        notes.push_back("the processor is inside the BIOS, whose code differs between the emulators");
    }
    if ((state.saveType == 2 && state.flashWord0 != 0) || (state.saveType == 3 && state.eepromWord0 != 0)) {
        notes.push_back("the save chip was in the middle of a command, which starts again");
    }
    if (soundRegistersShowSoundOn(state)) {
        notes.push_back("the sound channels' inner state and the FIFOs' samples are the VBA emulator's own: "
                        "the channels and FIFOs start empty and play on from the game's next writes");
    }
    return notes;
}

}  // namespace vantrixer
