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
#include "formats/var_list.h"
#include "state/machine_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrixer {

struct SgmSection {
    std::string_view name;
    std::size_t offset;
    std::size_t size;
};

inline constexpr std::array<SgmSection, 24> sgmSections{{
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

consteval bool sgmSectionsAreContiguous()
{
    for (std::size_t i = 1; i < sgmSections.size(); ++i) {
        if (sgmSections[i].offset != sgmSections[i - 1].offset + sgmSections[i - 1].size) {
            return false;
        }
    }
    return sgmSections.front().offset == 0;
}

consteval std::size_t sgmSectionEnd(std::string_view name)
{
    for (const SgmSection& section : sgmSections) {
        if (section.name == name) {
            return section.offset + section.size;
        }
    }
    return 0;
}

static_assert(sgmSectionsAreContiguous());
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
// `Io` is a decoder (fields are assigned) or an encoder (fields are stored).
template <class Io, class State, class Header>
void traverseSgmSharedPart(Io& io, State& state, Header& header)
{
    io.word(header.version);
    io.bytes(header.title);
    io.zeroWord();  // headerWord
    for (auto& value : state.core.registers) {
        io.word(value);
    }
    io.list(coreVarList, state);
    io.flagWord(state.stopState);
    io.word(state.intState);
    io.area(state.internalRam);
    io.area(state.paletteRam);
    io.area(state.workRam);
    io.area(state.videoRam);
    io.area(state.objectRam);
    io.area(state.pixelBuffer);
    io.area(state.ioMemory);
    io.list(eepromVarList, state);
    io.word(state.eepromSize);
    io.bytes(state.eepromData);
    io.list(flashVarList, state);
    io.list(soundVarList, state);
}

}  // namespace vantrixer
