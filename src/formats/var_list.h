#pragma once

#include "formats/little_endian.h"
#include "state/machine_state.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace vantrixer {

enum class FieldWidth : std::uint8_t { end, u8, u16, u32, bytes };

// Where one list entry lives in a MachineState: an integer of the entry's width or a block
// of bytes (possibly the leading part of a larger array).
using FieldRef =
    std::variant<std::uint8_t*, std::uint16_t*, std::uint32_t*, std::span<std::uint8_t>>;
using ConstFieldRef = std::variant<const std::uint8_t*, const std::uint16_t*,
                                   const std::uint32_t*, std::span<const std::uint8_t>>;

// A field name built at compile time ("ioRegs[12]", "soundWord62"), kept in the table so
// that messages and comparisons can name the field without a second list of names.
struct FieldName {
    char text[24]{};

    constexpr FieldName() = default;
    consteval FieldName(std::string_view prefix, int number = -1, std::string_view suffix = {})
    {
        std::size_t at = 0;
        for (char c : prefix) {
            text[at++] = c;
        }
        if (number >= 0) {
            char digits[8]{};
            std::size_t count = 0;
            do {
                digits[count++] = static_cast<char>('0' + number % 10);
                number /= 10;
            } while (number > 0);
            while (count > 0) {
                text[at++] = digits[--count];
            }
        }
        for (char c : suffix) {
            text[at++] = c;
        }
        if (at >= sizeof text) {
            throw "field name too long";  // stops compilation: consteval
        }
    }

    constexpr std::string_view view() const
    {
        std::size_t length = 0;
        while (length < sizeof text && text[length] != '\0') {
            ++length;
        }
        return {text, length};
    }
};

// One row of a variable list: which field, and how many bytes the `.sgm` file holds for it.
// The row with byteCount 0 ends the list.
struct VarEntry {
    FieldName name;
    FieldWidth width = FieldWidth::end;
    std::uint32_t byteCount = 0;
    FieldRef (*field)(MachineState&) = nullptr;
    ConstFieldRef (*constField)(const MachineState&) = nullptr;
    // For a row that is a memory area whole; null for every other.
    MemoryArea* (*area)(MachineState&) = nullptr;

    constexpr bool isEnd() const { return byteCount == 0; }
};

using VarList = std::span<const VarEntry>;

extern const VarList coreVarList;        // 115 entries, 267 bytes
extern const VarList eepromVarList;      // 7 entries, 545 bytes
extern const VarList flashVarList;       // 5 entries, 131,088 bytes
extern const VarList soundVarList;       // 71 entries, 6,206 bytes
extern const VarList soundExtraVarList;  // 4 entries, 44 bytes

// The list's image: the entries' bytes back to back, up to the ending row. With `image`, the
// bytes `in` reads from (from their start), a memory area views its bytes there instead of
// copying them: the caller then hands that image to the state.
void readVarList(ByteReader& in, VarList list, MachineState& state, std::uint8_t* image = nullptr);
void writeVarList(ByteWriter& out, VarList list, const MachineState& state);

std::size_t varListBytes(VarList list);

}  // namespace vantrixer
