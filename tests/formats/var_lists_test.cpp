/*
 * Checks the tables that say which state fields go into a save image, in what order and with how
 * many bytes. The totals of each list are compared first, then every field is flipped in turn to
 * see that its own bytes of the image change and no others. That second test takes its offsets
 * from the list itself, so two swapped entries would still pass it. The placement cases close this
 * gap by tying chosen positions to a name, an offset and the address of a named member.
 */
#include "formats/var_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace vantrixer {
namespace {

// Expected totals for one list. They agree with the placement cases: saveType, the last entry of
// coreVarList, starts at 263 and takes 4 bytes, which gives 267.
struct ListFacts {
    const char* name;
    const VarList* list;
    std::size_t entries;  // without the ending row
    std::size_t bytes;
};

const ListFacts allLists[] = {
    {"coreVarList", &coreVarList, 115, 267},
    {"eepromVarList", &eepromVarList, 7, 545},
    {"flashVarList", &flashVarList, 5, 131'088},
    {"soundVarList", &soundVarList, 71, 6'206},
    {"soundExtraVarList", &soundExtraVarList, 4, 44},
};

// Serialises one list into a buffer sized by varListBytes. The position check catches a writer
// that produces fewer bytes than the entries declare.
std::vector<std::uint8_t> listImage(VarList list, const MachineState& state)
{
    std::vector<std::uint8_t> image(varListBytes(list));
    ByteWriter out(image);
    writeVarList(out, list, state);
    EXPECT_EQ(out.position(), image.size());
    return image;
}

// A FieldRef holds either a pointer to a single value or a view of bytes. std::visit needs one
// return type for all alternatives, hence the explicit `const void*`.
const void* addressOf(const FieldRef& ref)
{
    return std::visit([](auto field) -> const void* {
        if constexpr (std::is_pointer_v<decltype(field)>) {
            return field;
        } else {
            return field.data();
        }
    }, ref);
}

// Changes every byte the entry refers to.
void invert(const VarEntry& entry, MachineState& state)
{
    std::visit([](auto field) {
        // Flipping all bits guarantees that every byte differs, whatever it held, and a second
        // call restores it. The cast is needed because ~ widens small types to int: a 16-bit
        // 0x00FF becomes 0xFF00 again only after narrowing.
        if constexpr (std::is_pointer_v<decltype(field)>) {
            *field = static_cast<std::remove_pointer_t<decltype(field)>>(~*field);
        } else {
            for (std::uint8_t& byte : field) {
                byte = static_cast<std::uint8_t>(~byte);
            }
        }
    }, entry.field(state));
}

TEST(VarLists, HaveTheirEntryCountsAndByteTotalsAndEndOnce)
{
    for (const ListFacts& facts : allLists) {
        const VarList list = *facts.list;
        // The extra row is the end marker, which adds nothing to the byte total. This must be an
        // ASSERT, since back() on an empty list is undefined.
        ASSERT_EQ(list.size(), facts.entries + 1) << facts.name;
        EXPECT_EQ(varListBytes(list), facts.bytes) << facts.name;
        EXPECT_TRUE(list.back().isEnd()) << facts.name;
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            EXPECT_FALSE(list[i].isEnd()) << facts.name << " position " << i;
        }
    }
}

// Each entry owns exactly its bytes of the image: changing its field changes those bytes
// and no others, and reading the image back puts them into that field alone.
TEST(VarLists, EveryEntryCarriesItsOwnFieldAtItsOwnOffset)
{
    auto state = testing::variedState(21);
    // Another seed gives the reader different contents, so its image can match at the end only if
    // the read really replaced them.
    auto reader = testing::variedState(22);
    ASSERT_TRUE(state && reader);
    for (const ListFacts& facts : allLists) {
        const VarList list = *facts.list;
        const std::vector<std::uint8_t> before = listImage(list, *state);
        std::size_t offset = 0;
        for (const VarEntry& entry : list) {
            if (entry.isEnd()) {
                break;
            }
            invert(entry, *state);
            const std::vector<std::uint8_t> after = listImage(list, *state);
            // Undoes the change, so every entry is compared with the same `before` image and the
            // final read starts from the original values.
            invert(entry, *state);
            for (std::size_t at = 0; at < before.size(); ++at) {
                const bool inside = at >= offset && at < offset + entry.byteCount;
                // Compares two truths: a byte must change exactly when it lies inside the entry's
                // range. It therefore catches both an entry that misses some of its bytes and one
                // that spills into a neighbour.
                if (inside != (before[at] != after[at])) {
                    ADD_FAILURE() << facts.name << " entry " << entry.name.view() << ": byte " << at
                                  << (inside ? " did not change" : " changed");
                    // One report per entry is enough; the offset still moves on, so later entries
                    // are checked as usual.
                    break;
                }
            }
            offset += entry.byteCount;
        }
        ByteReader in(before);
        readVarList(in, list, *reader);
        EXPECT_EQ(in.position(), before.size());
        EXPECT_EQ(listImage(list, *reader), before) << facts.name;
    }
}

// One position of a list and what must stand there. `field` names the member directly, without
// going through the list, so it is an independent answer to compare with.
struct Placement {
    const VarList* list;
    std::size_t position;
    const char* name;
    std::size_t offset;
    std::uint32_t byteCount;
    std::function<const void*(const MachineState&)> field;
};

// Test names show the case by its name rather than as raw bytes.
void PrintTo(const Placement& value, std::ostream* out)
{
    *out << value.name;
}

class VarListPlacement : public ::testing::TestWithParam<Placement> {};

// Compares addresses rather than values, because different fields of a fresh state may hold equal
// values and a wrong one would go unnoticed.
TEST_P(VarListPlacement, NamesTheRightFieldAtItsOffset)
{
    const Placement& p = GetParam();
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    const VarList list = *p.list;
    // Stops here if the list is too short, since the next line indexes it unchecked.
    ASSERT_LT(p.position, list.size());
    const VarEntry& entry = list[p.position];
    EXPECT_EQ(entry.name.view(), p.name);
    EXPECT_EQ(entry.byteCount, p.byteCount);
    EXPECT_EQ(addressOf(entry.field(*state)), p.field(*state));
    // Entries are packed without padding, so an offset is the sum of the byte counts before it.
    // For coreWord78 that is 77 registers of 2 bytes plus a single byte at position 77: 154 + 1 =
    // 155, which is not aligned.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < p.position; ++i) {
        offset += list[i].byteCount;
    }
    EXPECT_EQ(offset, p.offset);
}

// Single-byte entries shift everything after them. In soundVarList, directSoundAOn is at 232, so
// directSoundATimer starts at 233 and ends at 237; directSoundAByte at 269 then leaves 32 bytes
// for position 60.
INSTANTIATE_TEST_SUITE_P(
    Fields, VarListPlacement,
    ::testing::Values(
        Placement{&coreVarList, 0, "ioRegs[0]", 0, 2, [](const MachineState& s) -> const void* { return &s.ioRegs[0]; }},
        Placement{&coreVarList, 76, "ioRegs[76]", 152, 2, [](const MachineState& s) -> const void* { return &s.ioRegs[76]; }},
        Placement{&coreVarList, 78, "coreWord78", 155, 4, [](const MachineState& s) -> const void* { return &s.coreWord78; }},
        Placement{&coreVarList, 86, "timerWord2[1]", 181, 4, [](const MachineState& s) -> const void* { return &s.timerWord2[1]; }},
        Placement{&coreVarList, 95, "timerWord3[3]", 211, 4, [](const MachineState& s) -> const void* { return &s.timerWord3[3]; }},
        Placement{&coreVarList, 103, "dmaAddress[7]", 243, 4, [](const MachineState& s) -> const void* { return &s.dmaAddress[7]; }},
        // the flags stand in the order N, C, Z, V
        Placement{&coreVarList, 107, "flagC", 250, 1, [](const MachineState& s) -> const void* { return &s.flagC; }},
        Placement{&coreVarList, 108, "flagZ", 251, 1, [](const MachineState& s) -> const void* { return &s.flagZ; }},
        Placement{&coreVarList, 114, "saveType", 263, 4, [](const MachineState& s) -> const void* { return &s.saveType; }},
        Placement{&eepromVarList, 5, "eepromData", 17, 512, [](const MachineState& s) -> const void* { return s.eepromData.data(); }},
        Placement{&eepromVarList, 6, "eepromBlock6", 529, 16, [](const MachineState& s) -> const void* { return s.eepromBlock6.data(); }},
        Placement{&flashVarList, 2, "flashSize", 8, 4, [](const MachineState& s) -> const void* { return &s.flashSize; }},
        Placement{&flashVarList, 4, "flashData", 16, 131'072, [](const MachineState& s) -> const void* { return s.flashData.bytes().data(); }},
        Placement{&soundVarList, 54, "soundWord54", 216, 4, [](const MachineState& s) -> const void* { return &s.soundWord[54]; }},
        Placement{&soundVarList, 58, "directSoundAOn", 232, 1, [](const MachineState& s) -> const void* { return &s.directSoundAOn; }},
        Placement{&soundVarList, 59, "directSoundATimer", 233, 4, [](const MachineState& s) -> const void* { return &s.directSoundATimer; }},
        Placement{&soundVarList, 61, "directSoundAByte", 269, 1, [](const MachineState& s) -> const void* { return &s.directSoundAByte; }},
        Placement{&soundVarList, 62, "soundWord62", 270, 4, [](const MachineState& s) -> const void* { return &s.soundWord62to66[0]; }},
        Placement{&soundVarList, 70, "soundBlock70", 4'736, 1'470, [](const MachineState& s) -> const void* { return s.soundBlock70.data(); }},
        Placement{&soundExtraVarList, 3, "soundExtraWord3", 40, 4, [](const MachineState& s) -> const void* { return &s.soundExtraWord3; }}),
    [](const ::testing::TestParamInfo<Placement>& info) {
        std::string name = info.param.name;
        // Brackets are not allowed in test names, so timerWord2[1] becomes timerWord21. Names must
        // still be unique once they are gone.
        std::erase_if(name, [](char c) { return c == '[' || c == ']'; });
        return name;
    });

}  // namespace
}  // namespace vantrixer
