#pragma once

#include "formats/var_list.h"
#include "state/machine_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrixer {

// One value of the VBA view, named as the variable lists name it.
struct NamedField {
    std::string_view name;  // of static storage
    ConstFieldRef value;
    // Whether a `.sv0` holds it: what it does not hold comes back from a round trip with its
    // initial value (or from --base), so a difference there says nothing about the game.
    bool inSv0 = true;
    // Where a block that is part of a larger one begins in it, for the offsets shown.
    std::size_t offsetInParent = 0;
};

// Every value a `.sgm` file holds up to the sound list, in file order: the registers, the
// variable lists' rows and the memory areas. A list row that repeats part of a larger block
// is left out, so that no byte is compared twice. The flash memory is two fields, as a
// `.sv0` holds only its first half.
std::vector<NamedField> vbaViewFields(const MachineState& state);

struct FieldDifference {
    std::string name;
    // Both values and their width in bytes: of the integer, or of a block's first differing byte.
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::size_t width = 0;
    // For a block of bytes: how many differ, of how many, and where the first one is.
    std::size_t differingBytes = 0;
    std::size_t blockSize = 0;
    std::size_t firstOffset = 0;
    bool inSv0 = true;

    bool isBlock() const { return blockSize != 0; }
};

std::vector<FieldDifference> differences(const MachineState& first, const MachineState& second);

// "registers[15]  0x08000124  0x08000200" or
// "workRam  3 of 262,144 bytes differ, the first at offset 256 (0x100): 0x12  0x34",
// followed by sv0Mark for a field that a `.sv0` does not hold.
std::string describe(const FieldDifference& difference);

inline constexpr const char* sv0Mark = "  (not in a .sv0)";

}  // namespace vantrixer
