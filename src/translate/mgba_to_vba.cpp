/*
 * Turns an mGBA record into the VBA view of a machine state. The entry point runs five steps in
 * turn (processor, I/O, timing, memories, save chip), each reading the record and writing its own
 * part of the shared state. What cannot be carried becomes a sentence in one notes list, which the
 * I/O and save chip steps extend and the entry point returns. No step reports failure: overdue
 * event times are clamped, and an unknown save type ends as saveType 0.
 */
#include "state/io_registers.h"
#include "translate/mgba_banks.h"
#include "translate/mgba_translate.h"

#include <algorithm>
#include <cstring>

namespace vantrixer {
namespace {

using namespace mgba_banks;

// Joins two bytes low byte first, so bytes 0x34, 0x12 give 0x1234. The address must leave room for
// a second byte in the I/O block.
std::uint16_t ioHalf(const MgbaRecord& record, std::uint32_t address)
{
    return static_cast<std::uint16_t>(record.io[address] | (record.io[address + 1] << 8));
}

void takeProcessor(const MgbaRecord& record, MachineState& state)
{
    auto& reg = state.core.registers;
    for (std::size_t i = 0; i < 16; ++i) {
        reg[i] = record.gprs[i];
    }
    const std::uint32_t cpsr = record.cpsr;
    const std::uint32_t mode = cpsr & 0x1F;
    reg[16] = cpsr;
    reg[17] = record.spsr;
    for (const BankSlots& bank : banks) {
        reg[bank.vbaR13] = record.bankedRegisters[bank.mgbaBank][0];
        reg[bank.vbaR13 + 1] = record.bankedRegisters[bank.mgbaBank][1];
        // The user bank has no SPSR and carries -1 here, which must not be used as an index.
        if (bank.vbaSpsr >= 0) {
            reg[bank.vbaSpsr] = record.bankedSpsrs[bank.mgbaBank];
        }
    }
    // VBA swaps r8-r12 with these slots on entering and leaving FIQ mode.
    const std::size_t otherR8Bank = mode == fiqMode ? 0 : 1;
    // Entries 0 and 1 of a bank are r13 and r14, so r8 to r12 start at entry 2. In FIQ mode the
    // live r8 to r12 are FIQ's own, already copied from gprs, and the parked set is bank 0's.
    for (std::size_t i = 0; i < 5; ++i) {
        reg[vbaFiqR8 + i] = record.bankedRegisters[otherR8Bank][2 + i];
    }
    state.flagN = (cpsr >> 31) & 1;
    state.flagZ = (cpsr >> 30) & 1;
    state.flagC = (cpsr >> 29) & 1;
    state.flagV = (cpsr >> 28) & 1;
    // Both flags are the inverse of their CPSR bits: a set Thumb bit gives armState 0, and a set
    // interrupt disable bit gives coreByte111 0.
    state.armState = (cpsr & thumbBit) != 0 ? 0 : 1;
    state.coreByte111 = (cpsr & irqDisableBit) != 0 ? 0 : 1;
    state.cpuMode = mode;
    // Needs armState from above. With r15 at 0x08000104, ARM state gives 0x08000100 and Thumb
    // state 0x08000102.
    state.nextPc = reg[15] - (state.armState == 1 ? 4u : 2u);
}

// The raw bytes go in first, then the registers are gathered from them, and last the timer
// counters are overwritten in both places. Copying the bytes after the timer loop would bring back
// the record's old counters.
void takeIo(const MgbaRecord& record, MachineState& state, std::vector<std::string>& notes)
{
    std::copy(record.io.begin(), record.io.end(), state.ioMemory.bytes().begin());
    for (std::size_t i = 0; i < ioRegisterCount; ++i) {
        state.ioRegs[i] = ioHalf(record, ioRegisterAddress(i));
    }
    const auto ioRegs = state.ioRegs;
    state.blendActive = (ioRegs[io_register::blendControl] & 0xC0) != 0 ? 1 : 0;
    // Bits 13 and 14 enable windows 0 and 1; the object window's bit 15 does not count here.
    state.windowActive = (ioRegs[io_register::displayControl] & 0x6000) != 0 ? 1 : 0;

    for (std::size_t k = 0; k < timerCount; ++k) {
        const MgbaTimer& timer = record.timers[k];
        const std::uint16_t control = ioRegs[io_register::timerControl(k)];
        const unsigned shift = prescalerShift(control);
        const bool enabled = (timer.flags & mgba_timer_flag::enabled) != 0;
        const bool countUp = (timer.flags & mgba_timer_flag::countUp) != 0;
        std::uint16_t counter = ioRegs[io_register::timerCounter(k)];
        // For a timer that is stopped or counts another's overflows, this distance comes from the
        // counter itself, so timerWord1 below works out as 0.
        std::uint32_t toOverflow = (0x10000u - counter) << shift;
        if (enabled && !countUp) {
            const auto next = static_cast<std::int32_t>(timer.nextEvent);
            // The event time is signed, and an overdue one may be zero or negative; it becomes 1
            // so the overflow still lies ahead. Example with shift 6 and 650 cycles left: 650 >> 6
            // is 10, the counter is 0xFFF5, and timerWord1 is (11 << 6) - 650 = 54.
            toOverflow = static_cast<std::uint32_t>(std::max<std::int32_t>(next, 1));
            counter = static_cast<std::uint16_t>(0xFFFF - std::min<std::uint32_t>(toOverflow >> shift, 0xFFFF));
        }
        state.ioRegs[io_register::timerCounter(k)] = counter;
        // The counter is stored low byte first, at 0x100 plus 4 for each timer, to keep the byte
        // view equal to ioRegs.
        state.ioMemory.bytes()[0x100 + 4 * k] = static_cast<std::uint8_t>(counter);
        state.ioMemory.bytes()[0x101 + 4 * k] = static_cast<std::uint8_t>(counter >> 8);
        state.timerFlag[k] = (control & 0x80) != 0 ? 1 : 0;
        state.timerWord1[k] = otherTimerCount(toOverflow, counter, shift);
        state.timerWord2[k] = timer.reload;
        state.timerWord3[k] = 1u << shift;
    }

    for (std::size_t k = 0; k < 4; ++k) {
        state.dmaAddress[2 * k] = record.dma[k].nextSource;
        state.dmaAddress[2 * k + 1] = record.dma[k].nextDest;
        // A count other than zero means the transfer had units left. The addresses are carried all
        // the same, and the note tells the user about the rest.
        if (record.dma[k].nextCount != 0) {
            notes.push_back("DMA channel " + std::to_string(k) +
                            " was in the middle of a transfer, which the VBA emulator cannot resume; it ends there");
        }
    }
}

void takeTiming(const MgbaRecord& record, MachineState& state)
{
    std::uint32_t nextEvent = record.videoNextEvent;
    if (record.versionMagic < mgbaMagicBase + 7) {
        // Before version 7 the line's next event sat in the sound block.
        nextEvent = static_cast<std::uint32_t>(record.audioMisc[20] | (record.audioMisc[21] << 8) |
                                               (record.audioMisc[22] << 16) | (record.audioMisc[23] << 24));
    }
    // Read as signed, so an overdue event such as 0xFFFFFFFF (-1) becomes 1 instead of a wait of
    // some four billion cycles.
    state.lcdCycles = static_cast<std::uint32_t>(std::max<std::int32_t>(static_cast<std::int32_t>(nextEvent), 1));
    const bool halted = (record.miscFlags & mgba_misc_flag::halted) != 0;
    state.coreByte77 = halted ? 1 : 0;
    state.coreWord78 = halted ? 0xFFFFFFFFu : 0;
    state.stopState = 0;
    state.intState = (record.miscFlags & mgba_misc_flag::irqPending) != 0
                         ? static_cast<std::uint32_t>(std::max<std::int32_t>(static_cast<std::int32_t>(record.nextIrq), 0))
                         : 0;
}

void takeMemories(const MgbaRecord& record, MachineState& state)
{
    std::copy(record.iwram.begin(), record.iwram.end(), state.internalRam.bytes().begin());
    std::copy(record.wram.begin(), record.wram.end(), state.workRam.bytes().begin());
    std::copy(record.palette.begin(), record.palette.end(), state.paletteRam.bytes().begin());
    std::copy(record.oam.begin(), record.oam.end(), state.objectRam.bytes().begin());
    auto vram = state.videoRam.bytes();
    std::copy(record.vram.begin(), record.vram.end(), vram.begin());
    // The record covers just the first 96 KiB, so the tail is cleared rather than left with what
    // the state held before.
    std::fill(vram.begin() + mgbaVideoRamBytes, vram.end(), 0);
    std::copy(record.waveBanks.begin(), record.waveBanks.end(), state.soundExtraBlock0.begin());
    state.soundFromSgm = false;
}

void takeSaveChip(const MgbaRecord& record, std::span<const std::uint8_t> battery, MachineState& state,
                  std::vector<std::string>& notes)
{
    const MgbaSavedata& chip = record.savedata;
    const auto copyInto = [&](std::span<std::uint8_t> target) {
        // The shorter length wins: an empty battery save copies nothing, and one larger than the
        // chip is cut off.
        const std::size_t n = std::min(battery.size(), target.size());
        std::copy_n(battery.begin(), n, target.begin());
    };
    const auto flash = state.flashData.bytes();
    switch (chip.type) {
    case 1:  // SRAM
    case 6:
        state.saveType = 1;
        // Filled before the copy, so bytes the battery save does not reach read as 0xFF, like
        // erased memory. The mirror below must come after both.
        std::fill(flash.begin(), flash.end(), 0xFF);
        copyInto(flash.first(0x8000));
        // VBA keeps 64 KiB where the chip has 32 mirrored.
        std::copy_n(flash.begin(), 0x8000, flash.begin() + 0x8000);
        break;
    case 2:
    case 3:
        state.saveType = 2;
        state.flashSize = chip.type == 3 ? 0x20000 : 0x10000;
        std::fill(flash.begin(), flash.end(), 0xFF);
        copyInto(flash);
        state.flashWord0 = 0;
        state.flashWord1 = 0;
        // Bit 4 of the chip's flags is the selected 64 KiB bank, 0 or 1.
        state.flashWord3 = (chip.flags >> 4) & 1;
        if ((chip.flags & 3) != 0 || (chip.flags & 0x20) != 0) {
            notes.push_back("the flash chip was in the middle of a command, which starts again");
        }
        break;
    case 4:
    case 5:
        state.saveType = 3;
        // Sizes are in bytes: type 4 gives 8192 and type 5 gives 512. The size must be set before
        // the copy, which uses it as its limit.
        state.eepromSize = chip.type == 4 ? 8192 : 512;
        copyInto(std::span(state.eepromData).first(state.eepromSize));
        state.eepromWord0 = 0;
        state.eepromWord1 = 0;
        state.eepromWord2 = 0;
        state.eepromWord3 = 0;
        state.eepromByte4 = 1;
        if (chip.command != 0) {
            notes.push_back("the EEPROM was in the middle of a command, which starts again");
        }
        break;
    // Any other type leaves the battery save unused.
    default:
        state.saveType = 0;
        break;
    }
}

}  // namespace

// The register positions are dense but the addresses have gaps, so each run has its own base:
// position 40 is 0x054, position 41 jumps to 0x0B0, and timer registers 65 to 72 cover 0x100 to
// 0x10E. Positions above 75 all give 0x208, so this is no range check.
std::uint32_t ioRegisterAddress(std::size_t i)
{
    if (i == 0) return 0x000;
    if (i <= 2) return 0x004 + 2 * static_cast<std::uint32_t>(i - 1);
    if (i <= 36) return 0x008 + 2 * static_cast<std::uint32_t>(i - 3);
    if (i == 37) return 0x04C;
    if (i <= 40) return 0x050 + 2 * static_cast<std::uint32_t>(i - 38);
    if (i <= 64) return 0x0B0 + 2 * static_cast<std::uint32_t>(i - 41);
    if (i <= 72) return 0x100 + 2 * static_cast<std::uint32_t>(i - 65);
    if (i == 73) return 0x130;
    if (i == 74) return 0x200;
    if (i == 75) return 0x202;
    return 0x208;
}

std::vector<std::string> translateMgbaToVba(const MgbaRecord& record, std::span<const std::uint8_t> batterySave,
                                            MachineState& state)
{
    std::vector<std::string> notes;
    takeProcessor(record, state);
    takeIo(record, state, notes);
    takeTiming(record, state);
    takeMemories(record, state);
    takeSaveChip(record, batterySave, state, notes);
    // The BIOS fills the first 16 KiB of the address space. This adds a note and stops nothing:
    // the state is already filled in.
    if (record.gprs[15] < 0x4000) {
        notes.push_back("the processor is inside the BIOS, whose code differs between the emulators");
    }
    // The sound's inner state is named where it is lost: in a `.sgm`, whose sound variables
    // are then rebuilt from the registers.
    return notes;
}

}  // namespace vantrixer
