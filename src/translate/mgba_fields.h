#pragma once

// How each part of the state travels between the mGBA record and the VBA view, field by field.
//
//   mGBA record                     VBA view                         how
//   gprs[0..15]                     registers[0..15]                 as they are: both keep r15 one
//                                                                    instruction ahead (+4 ARM, +2 Thumb)
//   cpsr                            flags N Z C V, armState (T),     split and joined; registers[16] too
//                                   armIrqEnable (I), cpuMode
//   spsr                            registers[17]                    as it is
//   bankedRegisters[b][0..1]        r13, r14 of each mode            user 26-27, FIQ 42-43, IRQ 18-19,
//                                                                    supervisor 28-29, abort 31-32, undefined 34-35
//   bankedRegisters[1][2..6]        registers[37..41]                FIQ's r8-r12 outside FIQ mode; in FIQ mode
//   bankedRegisters[0][2..6]                                         the slots hold the other modes' r8-r12
//   bankedSpsrs[b]                  SPSR of each mode                FIQ 44, IRQ 20, supervisor 30, abort 33,
//                                                                    undefined 36
//   cpuPrefetch, lastPrefetchedPc   nextPc                           nextPc = r15 - 4 (ARM) or - 2 (Thumb);
//                                                                    toward mGBA the prefetch is left 0, which
//                                                                    makes it fetch both from memory
//   cycles, nextEvent,              -                                0: the emulator schedules afresh
//   masterCycles, globalCycles
//   io (1 KiB)                      ioMemory and ioRegs              byte for byte; ioRegs read at their addresses
//   timers[k].reload                timerWord2[k] (reload)           as it is
//   timers[k].flags                 control register, timerFlag[k]   the shift (0, 6, 8, 10) from the prescaler;
//                                                                    count-up, interrupt, enabled bits
//   timers[k].nextEvent             timerWord1[k]                    cycles to the overflow; VBA's own count is
//                                                                    (0x10000 - counter) << shift less that
//   timers[k].lastEvent, counter    counter register                 the counter now: the one VBA shows,
//                                                                    0xFFFF - (cycles to overflow >> shift)
//   videoNextEvent, videoFlags      lcdCycles, DISPSTAT hblank bit   cycles to the line's next phase; which
//                                                                    phase comes next from the hblank bit
//   dma[k].nextSource, nextDest     dmaAddress[2k], [2k + 1]         the channel's running addresses
//   dma[k].nextCount, when          -                                VBA ends a transfer at once: none is under
//                                                                    way in its state; one under way in mGBA's
//                                                                    is named
//   miscFlags halted                holdState, holdType              halted: 1 and -1
//   miscFlags irqPending, nextIrq   intState (IRQTicks)              cycles until the interrupt is taken
//   savedata.type                   saveType, flashSize, eepromSize  1 SRAM, 2/3 flash 64/128 KiB, 4/5 EEPROM
//   savedata flash bank             flashWord3 (flash bank)          as it is
//   savedata command, state         EEPROM and flash state machines  not carried: each chip starts idle
//   battery save item (tag 2)       flashData, eepromData            SRAM 32 KiB, mirrored into VBA's 64
//   palette, oam, iwram, wram       paletteRam, objectRam,           byte for byte
//                                   internalRam, workRam
//   vram (96 KiB)                   videoRam (128 KiB)               the first 96 KiB; VBA's last 32 are mirrors
//   waveBanks                       soundExtraBlock0                 both banks of channel 3, as they are
//   psg, fifos, audioMisc,          sound variables                  not carried: toward VBA the sound is rebuilt
//   samples                                                          from the sound registers, toward mGBA the
//                                                                    channels and FIFOs start empty
//   gpio, matrix                    (rtc)                            not carried
//   biosChecksum, romCrc32, title   -                                toward mGBA: its built-in BIOS and the
//                                                                    cartridge's CRC-32, title and code
