#pragma once

// The mGBA emulator's state record (version 7, as mGBA 0.10 writes it) in memory: every
// byte of the 0x61000-byte record has a field here, so a record read and written again is
// the same record. The byte layout lives with the format (mgba_layout.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantrixer {

inline constexpr std::uint32_t mgbaMagicBase = 0x01000000;
inline constexpr std::uint32_t mgbaRecordVersion = 7;  // the one mGBA 0.10 writes
inline constexpr std::size_t mgbaRecordBytes = 0x61000;
inline constexpr std::size_t mgbaVideoRamBytes = 0x18000;

struct MgbaTimer {
    std::uint16_t reload = 0;
    std::uint16_t reserved0 = 0;
    std::uint32_t lastEvent = 0;  // cycles, relative to the record's moment (at or before it)
    std::uint32_t nextEvent = 0;  // cycles until the overflow event
    std::uint32_t reserved1 = 0;
    std::uint32_t flags = 0;  // bits 0-3 prescaler shift, 4 count-up, 5 interrupt, 6 enabled
};

struct MgbaDma {
    std::uint32_t nextSource = 0;
    std::uint32_t nextDest = 0;
    std::uint32_t nextCount = 0;  // words left of a transfer under way; 0 when none is
    std::uint32_t when = 0;       // absolute time of its next step
};

struct MgbaSavedata {
    std::uint8_t type = 0xFF;  // -1 not yet known, 1 SRAM, 2/3 flash 64/128 KiB, 4/5 EEPROM 8 KiB/512 B
    std::uint8_t command = 0;
    std::uint8_t flags = 0;  // bits 0-1 flash state machine, 4 flash bank, 5 settling
    std::uint8_t readBitsRemaining = 0;
    std::uint32_t settlingDust = 0;
    std::uint32_t readAddress = 0;
    std::uint32_t writeAddress = 0;
    std::uint16_t settlingSector = 0;
    std::uint16_t reserved = 0;
};

struct MgbaRecord {
    std::uint32_t versionMagic = mgbaMagicBase + mgbaRecordVersion;
    std::uint32_t biosChecksum = 0;
    std::uint32_t romCrc32 = 0;
    std::uint32_t masterCycles = 0;
    std::array<std::uint8_t, 12> title{};
    std::array<std::uint8_t, 4> gameCode{};

    std::array<std::uint32_t, 16> gprs{};
    std::uint32_t cpsr = 0;
    std::uint32_t spsr = 0;
    std::uint32_t cycles = 0;
    std::uint32_t nextEvent = 0;
    // Bank b (0 user/system, 1 FIQ, 2 IRQ, 3 supervisor, 4 abort, 5 undefined): r13, r14,
    // then r8 to r12 (kept for the user bank and FIQ only).
    std::array<std::array<std::uint32_t, 7>, 6> bankedRegisters{};
    std::array<std::uint32_t, 6> bankedSpsrs{};

    // Audio: the tone channels' inner state before and after channel 3's wave banks, the
    // FIFOs and the mixer's state; kept as bytes, only the wave banks are read one by one.
    std::array<std::uint8_t, 36> psgBeforeWaves{};
    std::array<std::uint8_t, 32> waveBanks{};
    std::array<std::uint8_t, 24> psgAfterWaves{};
    std::array<std::uint8_t, 64> fifos{};
    std::array<std::uint8_t, 36> audioMisc{};

    std::uint32_t videoReserved = 0;
    std::uint32_t videoNextEvent = 0;  // cycles until the line's next phase
    std::uint32_t videoFlags = 0;      // bits 0-1: 1 hblank ends next, 2 hdraw ends next
    std::uint32_t frameCounter = 0;

    std::array<MgbaTimer, 4> timers{};
    std::array<MgbaDma, 4> dma{};

    std::array<std::uint8_t, 56> gpio{};  // cartridge pins, clock, sensors
    std::uint32_t dmaTransferRegister = 0;
    std::uint32_t dmaBlockPc = 0;
    std::array<std::uint8_t, 16> matrix{};
    MgbaSavedata savedata;

    std::uint32_t biosPrefetch = 0;
    std::array<std::uint32_t, 2> cpuPrefetch{};
    std::array<std::uint8_t, 16> reservedCpu{};
    std::uint32_t globalCyclesLow = 0;
    std::uint32_t globalCyclesHigh = 0;
    std::uint32_t lastPrefetchedPc = 0;
    std::uint32_t miscFlags = 0;  // bit 0 halted, 1 POSTFLG, 2 interrupt pending, 3 blocked
    std::uint32_t nextIrq = 0;    // cycles until a pending interrupt is taken
    std::uint32_t biosStall = 0;
    std::array<std::uint8_t, 72> matrixMappings{};  // and the 8 reserved bytes after them
    std::array<std::uint8_t, 32> fifoSamples{};
    std::array<std::uint8_t, 64> renderedSamples{};
    std::array<std::uint8_t, 48> reserved{};

    std::array<std::uint8_t, 0x400> io{};
    std::array<std::uint8_t, 0x400> palette{};
    std::array<std::uint8_t, 0x400> oam{};
    std::array<std::uint8_t, mgbaVideoRamBytes> vram{};
    std::array<std::uint8_t, 0x8000> iwram{};
    std::array<std::uint8_t, 0x40000> wram{};
};

// The record is large: it lives on the heap. Null when memory runs out.
std::unique_ptr<MgbaRecord> makeMgbaRecord();

namespace mgba_misc_flag {
inline constexpr std::uint32_t halted = 1u << 0;
inline constexpr std::uint32_t postBootFlag = 1u << 1;
inline constexpr std::uint32_t irqPending = 1u << 2;
inline constexpr std::uint32_t blocked = 1u << 3;
}  // namespace mgba_misc_flag

namespace mgba_timer_flag {
inline constexpr std::uint32_t prescalerMask = 0xF;
inline constexpr std::uint32_t countUp = 1u << 4;
inline constexpr std::uint32_t interrupt = 1u << 5;
inline constexpr std::uint32_t enabled = 1u << 6;
}  // namespace mgba_timer_flag

}  // namespace vantrixer
