#pragma once

// The uncompressed content of a `.sgm` file, in file order:
//
//   offset   bytes    field
//        0        4   version (u32, written as 8)
//        4       16   romName (cartridge title)
//       20        4   headerWord (u32 0)
//       24      180   registers (45 x u32)
//      204      267   coreVarList
//      471        4   stopState (u32, non-zero reads as 1)
//      475        4   intState (u32, kept whole)
//      479   32,768   internalRam
//   33,247    1,024   paletteRam
//   34,271  262,144   workRam
//  296,415  131,072   videoRam
//  427,487    1,024   objectRam
//  428,511  156,168   pixelBuffer
//  584,679    1,024   ioMemory
//  585,703      545   eepromVarList
//  586,248        4   eepromSize
//  586,252    8,192   eepromData
//  594,444  131,088   flashVarList
//  725,532    6,206   soundVarList        <- a file must hold this much (731,738 bytes)
//  731,738       44   soundExtraVarList   <- read when the file holds it
//  731,782        4   soundScale
//  731,786        4   trailerWord (u32 0)
//  731,790    8,000   trailerBlock (zeros)
//  739,790       48   endBlock (zeros)    -> 739,838 bytes in all

#include "formats/cartridge.h"
#include "formats/layout_table.h"
#include "formats/var_list.h"
#include "state/machine_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrixer {

inline constexpr std::array<LayoutSection, 24> sgmSections{{
    {"version", 0, 4},
    {"romName", 4, 16},
    {"headerWord", 20, 4},
    {"registers", 24, 180},
    {"coreVarList", 204, 267},
    {"stopState", 471, 4},
    {"intState", 475, 4},
    {"internalRam", 479, internalRamSize},
    {"paletteRam", 33'247, paletteRamSize},
    {"workRam", 34'271, workRamSize},
    {"videoRam", 296'415, videoRamSize},
    {"objectRam", 427'487, objectRamSize},
    {"pixelBuffer", 428'511, pixelBufferSize},
    {"ioMemory", 584'679, ioMemorySize},
    {"eepromVarList", 585'703, 545},
    {"eepromSize", 586'248, 4},
    {"eepromData", 586'252, eepromDataSize},
    {"flashVarList", 594'444, 131'088},
    {"soundVarList", 725'532, 6'206},
    {"soundExtraVarList", 731'738, 44},
    {"soundScale", 731'782, 4},
    {"trailerWord", 731'786, 4},
    {"trailerBlock", 731'790, 8'000},
    {"endBlock", 739'790, 48},
}};

consteval std::size_t sgmSectionEnd(std::string_view name)
{
    const LayoutSection& section = sectionNamed(sgmSections, name);
    return section.offset + section.size;
}

static_assert(sectionsAreContiguous(sgmSections));
inline constexpr std::size_t sgmReadBytes = sgmSectionEnd("soundVarList");
inline constexpr std::size_t sgmFileBytes = sgmSectionEnd("endBlock");
inline constexpr std::size_t sgmSoundExtraEnd = sgmSectionEnd("soundExtraVarList");
static_assert(sgmReadBytes == 731'738);
static_assert(sgmSoundExtraEnd == 731'782);
static_assert(sgmFileBytes == 739'838);

inline constexpr std::uint32_t sgmWrittenVersion = 8;

// The values of the header that the state does not keep.
struct SgmHeader {
    std::uint32_t version = sgmWrittenVersion;
    GameTitle title{};
};

// The part of the layout that reading and writing share, walked once by either direction:
// `Io` is a decoder (fields are assigned), an encoder (fields are stored) or the layout check
// below. Each step names its section, so that the check can hold it against the table.
template <class Io, class State, class Header>
constexpr void traverseSgmSharedPart(Io& io, State& state, Header& header)
{
    io.word("version", header.version);
    io.bytes("romName", header.title);
    io.zeroWord("headerWord");
    io.words("registers", state.core.registers);
    io.list("coreVarList", coreVarList, state);
    io.flagWord("stopState", state.stopState);
    io.word("intState", state.intState);
    io.area("internalRam", state.internalRam);
    io.area("paletteRam", state.paletteRam);
    io.area("workRam", state.workRam);
    io.area("videoRam", state.videoRam);
    io.area("objectRam", state.objectRam);
    io.area("pixelBuffer", state.pixelBuffer);
    io.area("ioMemory", state.ioMemory);
    io.list("eepromVarList", eepromVarList, state);
    io.word("eepromSize", state.eepromSize);
    io.bytes("eepromData", state.eepromData);
    io.list("flashVarList", flashVarList, state);
    io.list("soundVarList", soundVarList, state);
}

// What only a written file holds after the shared part.
template <class Io, class State>
constexpr void traverseSgmWrittenTail(Io& io, State& state)
{
    io.list("soundExtraVarList", soundExtraVarList, state);
    io.word("soundScale", state.soundScale);
    io.zeroWord("trailerWord");
    io.zeros("trailerBlock", 8'000);
    io.zeros("endBlock", 48);
}

namespace layout_check {

// The fields the `.sgm` traversals touch, as sizes.
struct SgmStateShape {
    struct {
        Sized<std::array<std::uint32_t, registerCount>> registers;
    } core;
    Sized<std::uint8_t> stopState;
    Sized<std::uint32_t> intState;
    AreaShape internalRam{internalRamSize};
    AreaShape paletteRam{paletteRamSize};
    AreaShape workRam{workRamSize};
    AreaShape videoRam{videoRamSize};
    AreaShape objectRam{objectRamSize};
    AreaShape pixelBuffer{pixelBufferSize};
    AreaShape ioMemory{ioMemorySize};
    Sized<std::uint32_t> eepromSize;
    Sized<std::array<std::uint8_t, eepromDataSize>> eepromData;
    Sized<std::uint32_t> soundScale;
};

struct SgmHeaderShape {
    Sized<std::uint32_t> version;
    Sized<GameTitle> title;
};

consteval bool sgmTraversalsMatchTheTable()
{
    Check<sgmSections> check;
    SgmStateShape state;
    SgmHeaderShape header;
    traverseSgmSharedPart(check, state, header);
    if (check.position != sgmReadBytes) {
        return false;
    }
    traverseSgmWrittenTail(check, state);
    return check.position == sgmFileBytes;
}

static_assert(sgmTraversalsMatchTheTable());

}  // namespace layout_check

}  // namespace vantrixer
