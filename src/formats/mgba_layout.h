/*
 * Describes the state record twice, as tables of named sections and as traversals that step
 * through the fields in file order, and has the compiler hold one against the other. What a step
 * does is up to the Io argument, so one walk can serve several purposes. For the check,
 * MgbaRecordShape stands in for a record by the sizes of its fields, and MgbaCheck adds those
 * sizes up to a position that must meet each section's offset. A change to the layout therefore
 * has to be made in table, traversal and shape together, or the build stops.
 */
#pragma once

// The mGBA state record, 0x61000 bytes, every integer little-endian:
//
//   offset     bytes   content
//   0x00000       32   magic (0x01000000 + version), BIOS checksum, cartridge CRC-32,
//                      master cycles, title (12), game code (4)
//   0x00020      272   processor: r0-r15, CPSR, SPSR, cycles, next event, banked registers, SPSRs
//   0x00130      192   sound: tone channels, FIFOs, mixer
//   0x001F0       16   video: next event, its kind, frame counter
//   0x00200       80   timers (4 x 20)              0x00250   64  DMA (4 x 16)
//   0x00290       56   cartridge pins and sensors   0x002C8   24  DMA latch, matrix memory
//   0x002E0       20   save chip                    0x002F4  268  prefetch, cycles, flags, samples
//   0x00400    1,024   I/O registers                0x00800 1,024 palette
//   0x00C00    1,024   sprites                      0x01000 96 KiB video memory
//   0x19000   32,768   internal work memory         0x21000 256 KiB work memory

#include "formats/layout_table.h"
#include "state/mgba_record.h"

#include <array>
#include <cstddef>

namespace vantrixer {

// Offsets count from the start of one timer. Timer 2 starts at 0x200 + 2 x 20 = 0x228, so its
// flags are at 0x238.
inline constexpr std::array<LayoutSection, 6> mgbaTimerSections{{
    {"reload", 0, 2},
    {"reserved0", 2, 2},
    {"lastEvent", 4, 4},
    {"nextEvent", 8, 4},
    {"reserved1", 12, 4},
    {"flags", 16, 4},
}};

inline constexpr std::array<LayoutSection, 4> mgbaDmaSections{{
    {"nextSource", 0, 4},
    {"nextDest", 4, 4},
    {"nextCount", 8, 4},
    {"when", 12, 4},
}};

inline constexpr std::array<LayoutSection, 9> mgbaSavedataSections{{
    {"type", 0, 1},
    {"command", 1, 1},
    {"flags", 2, 1},
    {"readBitsRemaining", 3, 1},
    {"settlingDust", 4, 4},
    {"readAddress", 8, 4},
    {"writeAddress", 12, 4},
    {"settlingSector", 16, 2},
    {"reserved", 18, 2},
}};

inline constexpr std::size_t mgbaTimerBytes = 20;
inline constexpr std::size_t mgbaDmaBytes = 16;
inline constexpr std::size_t mgbaSavedataBytes = 20;

// The names are the keys by which traversal steps find their section, so both must be spelled
// alike. The empty last section draws mgbaRecordBytes into the contiguity check: wram ends at
// 0x21000 + 0x40000 = 0x61000, where it must start.
inline constexpr auto mgbaSections = std::to_array<LayoutSection>({
    {"versionMagic", 0x000, 4},
    {"biosChecksum", 0x004, 4},
    {"romCrc32", 0x008, 4},
    {"masterCycles", 0x00C, 4},
    {"title", 0x010, 12},
    {"gameCode", 0x01C, 4},
    {"gprs", 0x020, 64},
    {"cpsr", 0x060, 4},
    {"spsr", 0x064, 4},
    {"cycles", 0x068, 4},
    {"nextEvent", 0x06C, 4},
    {"bankedRegisters", 0x070, 6 * 7 * 4},
    {"bankedSpsrs", 0x118, 6 * 4},
    {"psgBeforeWaves", 0x130, 36},
    {"waveBanks", 0x154, 32},
    {"psgAfterWaves", 0x174, 24},
    {"fifos", 0x18C, 64},
    {"audioMisc", 0x1CC, 36},
    {"videoReserved", 0x1F0, 4},
    {"videoNextEvent", 0x1F4, 4},
    {"videoFlags", 0x1F8, 4},
    {"frameCounter", 0x1FC, 4},
    {"timers", 0x200, 4 * mgbaTimerBytes},
    {"dma", 0x250, 4 * mgbaDmaBytes},
    {"gpio", 0x290, 56},
    {"dmaTransferRegister", 0x2C8, 4},
    {"dmaBlockPc", 0x2CC, 4},
    {"matrix", 0x2D0, 16},
    {"savedata", 0x2E0, mgbaSavedataBytes},
    {"biosPrefetch", 0x2F4, 4},
    {"cpuPrefetch", 0x2F8, 8},
    {"reservedCpu", 0x300, 16},
    {"globalCyclesLow", 0x310, 4},
    {"globalCyclesHigh", 0x314, 4},
    {"lastPrefetchedPc", 0x318, 4},
    {"miscFlags", 0x31C, 4},
    {"nextIrq", 0x320, 4},
    {"biosStall", 0x324, 4},
    {"matrixMappings", 0x328, 72},
    {"fifoSamples", 0x370, 32},
    {"renderedSamples", 0x390, 64},
    {"reserved", 0x3D0, 48},
    {"io", 0x400, 0x400},
    {"palette", 0x800, 0x400},
    {"oam", 0xC00, 0x400},
    {"vram", 0x1000, mgbaVideoRamBytes},
    {"iwram", 0x19000, 0x8000},
    {"wram", 0x21000, 0x40000},
    {"end", mgbaRecordBytes, 0},  // the record ends here
});
// A section must start where the one before ends: the timers take 4 x 20 = 0x50 bytes from 0x200,
// so dma must be at 0x250.
static_assert(sectionsAreContiguous(mgbaSections));
static_assert(sectionsAreContiguous(mgbaTimerSections) && sectionsAreContiguous(mgbaDmaSections) &&
              sectionsAreContiguous(mgbaSavedataSections));
// Contiguity leaves the end of a table open, so it is compared here: the timer's flags end at 16 +
// 4 = 20.
static_assert(mgbaTimerSections.back().offset + mgbaTimerSections.back().size == mgbaTimerBytes);
static_assert(mgbaDmaSections.back().offset + mgbaDmaSections.back().size == mgbaDmaBytes);
static_assert(mgbaSavedataSections.back().offset + mgbaSavedataSections.back().size == mgbaSavedataBytes);

consteval std::size_t mgbaOffset(std::string_view name)
{
    return sectionNamed(mgbaSections, name).offset;
}

inline constexpr std::size_t mgbaIoOffset = mgbaOffset("io");
// Holds mgbaRecordBytes, from which the last section takes its offset, to the documented size.
static_assert(mgbaOffset("end") == 0x61000);

// Reserved fields are steps too, because positions add up. Without reserved0, lastEvent would be
// reached at 2 while its table entry says 4.
template <class Io, class Timer>
constexpr void traverseMgbaTimer(Io& io, Timer& timer)
{
    io.word("reload", timer.reload);
    io.word("reserved0", timer.reserved0);
    io.word("lastEvent", timer.lastEvent);
    io.word("nextEvent", timer.nextEvent);
    io.word("reserved1", timer.reserved1);
    io.word("flags", timer.flags);
}

template <class Io, class Dma>
constexpr void traverseMgbaDma(Io& io, Dma& dma)
{
    io.word("nextSource", dma.nextSource);
    io.word("nextDest", dma.nextDest);
    io.word("nextCount", dma.nextCount);
    io.word("when", dma.when);
}

// The width comes from the field's type, not from the method's name: the first four steps are one
// byte each, which puts settlingDust at 4.
template <class Io, class Savedata>
constexpr void traverseMgbaSavedata(Io& io, Savedata& savedata)
{
    io.word("type", savedata.type);
    io.word("command", savedata.command);
    io.word("flags", savedata.flags);
    io.word("readBitsRemaining", savedata.readBitsRemaining);
    io.word("settlingDust", savedata.settlingDust);
    io.word("readAddress", savedata.readAddress);
    io.word("writeAddress", savedata.writeAddress);
    io.word("settlingSector", savedata.settlingSector);
    io.word("reserved", savedata.reserved);
}

// The whole record in order, walked by the decoder, the encoder and the layout check alike.
// `word` is any scalar, its width its type's; `words` an array of 32-bit words.
template <class Io, class Record>
constexpr void traverseMgbaRecord(Io& io, Record& r)
{
    io.word("versionMagic", r.versionMagic);
    io.word("biosChecksum", r.biosChecksum);
    io.word("romCrc32", r.romCrc32);
    io.word("masterCycles", r.masterCycles);
    io.bytes("title", r.title);
    io.bytes("gameCode", r.gameCode);
    io.words("gprs", r.gprs);
    io.word("cpsr", r.cpsr);
    io.word("spsr", r.spsr);
    io.word("cycles", r.cycles);
    io.word("nextEvent", r.nextEvent);
    // Six banks of seven registers, an array of arrays, hence a step of its own kind; it covers
    // 168 bytes.
    io.banked("bankedRegisters", r.bankedRegisters);
    io.words("bankedSpsrs", r.bankedSpsrs);
    io.bytes("psgBeforeWaves", r.psgBeforeWaves);
    io.bytes("waveBanks", r.waveBanks);
    io.bytes("psgAfterWaves", r.psgAfterWaves);
    io.bytes("fifos", r.fifos);
    io.bytes("audioMisc", r.audioMisc);
    io.word("videoReserved", r.videoReserved);
    io.word("videoNextEvent", r.videoNextEvent);
    io.word("videoFlags", r.videoFlags);
    io.word("frameCounter", r.frameCounter);
    // The names inside a timer belong to the timer's own table, so the inner walk runs on a
    // separate object, sub. The generic lambda is needed because a function template cannot be
    // passed by its bare name.
    io.each("timers", r.timers, [](auto& sub, auto& timer) { traverseMgbaTimer(sub, timer); });
    io.each("dma", r.dma, [](auto& sub, auto& dma) { traverseMgbaDma(sub, dma); });
    io.bytes("gpio", r.gpio);
    io.word("dmaTransferRegister", r.dmaTransferRegister);
    io.word("dmaBlockPc", r.dmaBlockPc);
    io.bytes("matrix", r.matrix);
    io.one("savedata", r.savedata, [](auto& sub, auto& savedata) { traverseMgbaSavedata(sub, savedata); });
    io.word("biosPrefetch", r.biosPrefetch);
    io.words("cpuPrefetch", r.cpuPrefetch);
    io.bytes("reservedCpu", r.reservedCpu);
    io.word("globalCyclesLow", r.globalCyclesLow);
    io.word("globalCyclesHigh", r.globalCyclesHigh);
    io.word("lastPrefetchedPc", r.lastPrefetchedPc);
    io.word("miscFlags", r.miscFlags);
    io.word("nextIrq", r.nextIrq);
    io.word("biosStall", r.biosStall);
    io.bytes("matrixMappings", r.matrixMappings);
    io.bytes("fifoSamples", r.fifoSamples);
    io.bytes("renderedSamples", r.renderedSamples);
    io.bytes("reserved", r.reserved);
    io.bytes("io", r.io);
    io.bytes("palette", r.palette);
    io.bytes("oam", r.oam);
    io.bytes("vram", r.vram);
    io.bytes("iwram", r.iwram);
    io.bytes("wram", r.wram);
}

namespace layout_check {

// The record's fields as sizes, for the check.
struct MgbaTimerShape {
    // The member names must be those the traversal uses; the widths add up to 2 x 2 + 4 x 4 = 20.
    Sized<std::uint16_t> reload, reserved0;
    Sized<std::uint32_t> lastEvent, nextEvent, reserved1, flags;
};
struct MgbaDmaShape {
    Sized<std::uint32_t> nextSource, nextDest, nextCount, when;
};
struct MgbaSavedataShape {
    Sized<std::uint8_t> type, command, flags, readBitsRemaining;
    Sized<std::uint32_t> settlingDust, readAddress, writeAddress;
    Sized<std::uint16_t> settlingSector, reserved;
};
// Leads from an element's shape to its table. The general template has no body, so a nested block
// without a specialization does not compile.
template <class T>
struct InnerTable;
template <>
struct InnerTable<MgbaTimerShape> { static constexpr const auto& sections = mgbaTimerSections; };
template <>
struct InnerTable<MgbaDmaShape> { static constexpr const auto& sections = mgbaDmaSections; };
template <>
struct InnerTable<MgbaSavedataShape> { static constexpr const auto& sections = mgbaSavedataSections; };

template <std::size_t N>
using Bytes = Sized<std::array<std::uint8_t, N>>;
using Word = Sized<std::uint32_t>;

// The check sees these widths and not MgbaRecord's, so a field whose width changes there must be
// changed here too. The timers, dma and savedata are shapes rather than plain sizes because the
// walk goes into them.
struct MgbaRecordShape {
    Word versionMagic, biosChecksum, romCrc32, masterCycles;
    Bytes<12> title;
    Bytes<4> gameCode;
    Sized<std::array<std::uint32_t, 16>> gprs;
    Word cpsr, spsr, cycles, nextEvent;
    Sized<std::array<std::array<std::uint32_t, 7>, 6>> bankedRegisters;
    Sized<std::array<std::uint32_t, 6>> bankedSpsrs;
    Bytes<36> psgBeforeWaves;
    Bytes<32> waveBanks;
    Bytes<24> psgAfterWaves;
    Bytes<64> fifos;
    Bytes<36> audioMisc;
    Word videoReserved, videoNextEvent, videoFlags, frameCounter;
    std::array<MgbaTimerShape, 4> timers;
    std::array<MgbaDmaShape, 4> dma;
    Bytes<56> gpio;
    Word dmaTransferRegister, dmaBlockPc;
    Bytes<16> matrix;
    MgbaSavedataShape savedata;
    Word biosPrefetch;
    Sized<std::array<std::uint32_t, 2>> cpuPrefetch;
    Bytes<16> reservedCpu;
    Word globalCyclesLow, globalCyclesHigh, lastPrefetchedPc, miscFlags, nextIrq, biosStall;
    Bytes<72> matrixMappings;
    Bytes<32> fifoSamples;
    Bytes<64> renderedSamples;
    Bytes<48> reserved;
    Bytes<0x400> io, palette, oam;
    Bytes<mgbaVideoRamBytes> vram;
    Bytes<0x8000> iwram;
    Bytes<0x40000> wram;
};

// With sections that start at 0 and leave no gaps, the end of the last is the size of the element.
template <const auto& inner>
consteval std::size_t innerBytes() { return inner.back().offset + inner.back().size; }

// Walks a traversal at compile time against `sections`; each element of a repeated block
// against its own table, the whole being one section of N times the element's size.
template <const auto& sections>
class MgbaCheck : public Check<sections> {
public:
    // Hides the word overloads of Check; bytes takes the same step of sizeof(T), so a one-byte
    // field counts 1.
    template <class T>
    constexpr void word(std::string_view name, const Sized<T>& field) { this->bytes(name, field); }
    template <class T>
    constexpr void banked(std::string_view name, const Sized<T>& field) { this->bytes(name, field); }
    template <class T, std::size_t N, class Walk>
    constexpr void each(std::string_view name, std::array<T, N>& items, Walk walk)
    {
        for (T& item : items) {
            MgbaCheck<InnerTable<T>::sections> sub;
            walk(sub, item);
            // A step finds a field left out only when another follows, so the end is tested as
            // well: without flags a timer would stop at 16, not 20.
            if (sub.position != innerBytes<InnerTable<T>::sections>()) {
                throw "a traversal leaves part of an element out";
            }
        }
        // Here zeros serves only as a step of a given size: 4 x 20 = 80 bytes move the outer
        // position from 0x200 to 0x250.
        this->zeros(name, N * innerBytes<InnerTable<T>::sections>());
    }
    template <class T, class Walk>
    constexpr void one(std::string_view name, T& item, Walk walk)
    {
        std::array<T, 1> items{item};
        each(name, items, walk);
    }
};

consteval bool mgbaTraversalMatchesTheTable()
{
    MgbaCheck<mgbaSections> check;
    MgbaRecordShape record;
    traverseMgbaRecord(check, record);
    // Catches fields missing at the very end of the record, where no later step would notice.
    return check.position == mgbaRecordBytes;
}

// Forces the walk at compile time: a throw on the way makes this no constant expression, which
// fails the build just as a false result does.
static_assert(mgbaTraversalMatchesTheTable());

}  // namespace layout_check

}  // namespace vantrixer
