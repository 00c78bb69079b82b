/*
 * Describes five parts of a `.sgm` layout as tables of rows, built and checked at compile time,
 * and moves a MachineState through them to and from bytes. Small consteval builders turn a member
 * pointer into a row with a name, a width, a byte count and accessors, and larger ones join rows
 * into a table closed by a row of byteCount 0. Row order is byte order in the file, so the
 * static_asserts pin counts, totals and offsets. readVarList and writeVarList walk the same tables
 * and let the type each accessor returns choose the transfer, which keeps the two directions in
 * step.
 */
#include "formats/var_list.h"

#include <array>
#include <type_traits>
#include <utility>

namespace vantrixer {
namespace {

// Maps a member's exact type to its width tag. The match is by type and not by size, so a bool or
// an enum member is refused even when it is one byte wide: FieldRef has no pointer alternative for
// it.
template <class T>
consteval FieldWidth widthOf()
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        return FieldWidth::u8;
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return FieldWidth::u16;
    } else {
        // The condition depends on T, so it is tested only when this branch is instantiated, that
        // is for a type that matched neither case above.
        static_assert(std::is_same_v<T, std::uint32_t>, "list fields are u8, u16, u32 or bytes");
        return FieldWidth::u32;
    }
}

// Applying the member pointer to an lvalue gives a reference type; remove_cvref_t strips that, so
// that is_same_v, value_type and tuple_size_v work on the plain member type.
template <auto Member>
using MemberType = std::remove_cvref_t<decltype(std::declval<MachineState&>().*Member)>;

// A scalar field; its width in the file is its width in the record.
template <auto Member>
consteval VarEntry scalar(std::string_view name)
{
    using T = MemberType<Member>;
    // The lambdas capture nothing, because Member is a template argument, and so convert to the
    // plain function pointers VarEntry stores. The area accessor is left out and stays null, which
    // sends the row down the copying path in readVarList.
    return {FieldName(name), widthOf<T>(), sizeof(T),
            [](MachineState& s) -> FieldRef { return &(s.*Member); },
            [](const MachineState& s) -> ConstFieldRef { return &(s.*Member); }};
}

// Element I of an array field.
template <auto Member, std::size_t I>
consteval VarEntry element(FieldName name)
{
    using T = typename MemberType<Member>::value_type;
    static_assert(I < std::tuple_size_v<MemberType<Member>>);
    return {name, widthOf<T>(), sizeof(T),
            [](MachineState& s) -> FieldRef { return &(s.*Member)[I]; },
            [](const MachineState& s) -> ConstFieldRef { return &(s.*Member)[I]; }};
}

// The first Count bytes of a byte-array field.
template <auto Member, std::size_t Count>
consteval VarEntry block(std::string_view name)
{
    static_assert(std::is_same_v<typename MemberType<Member>::value_type, std::uint8_t>);
    static_assert(Count <= std::tuple_size_v<MemberType<Member>>, "block larger than its field");
    // Count may be smaller than the field: the 512-byte eepromData row touches only the leading
    // 512 bytes and leaves the rest of the array as it was.
    return {FieldName(name), FieldWidth::bytes, static_cast<std::uint32_t>(Count),
            [](MachineState& s) -> FieldRef { return std::span(s.*Member).first(Count); },
            [](const MachineState& s) -> ConstFieldRef { return std::span(s.*Member).first(Count); }};
}

// A memory area whole: a reader that has the list's image at hand views the bytes there.
template <auto Member, std::size_t Size>
consteval VarEntry area(std::string_view name)
{
    static_assert(std::is_same_v<MemberType<Member>, MemoryArea>);
    // The third accessor is what marks the row as viewable. Size is the number of bytes the row
    // takes in the file; readVarList compares it with the area's own size before it views
    // anything.
    return {FieldName(name), FieldWidth::bytes, static_cast<std::uint32_t>(Size),
            [](MachineState& s) -> FieldRef { return (s.*Member).bytes(); },
            [](const MachineState& s) -> ConstFieldRef { return (s.*Member).bytes(); },
            [](MachineState& s) -> MemoryArea* { return &(s.*Member); }};
}

// Joins the parts in argument order, which becomes the order of bytes in the file. The result's
// size is the sum of the parts' sizes, so it has no unused slots that could pass for an ending
// row.
template <class... Parts>
consteval auto concat(const Parts&... parts)
{
    std::array<VarEntry, (std::tuple_size_v<Parts> + ...)> out{};
    std::size_t at = 0;
    auto append = [&](const auto& part) {
        for (const VarEntry& entry : part) {
            out[at++] = entry;
        }
    };
    (append(parts), ...);
    return out;
}

// Wraps a single row as an array, since concat takes the size of each part from its type.
consteval auto one(VarEntry entry) { return std::array{entry}; }
// A default VarEntry has byteCount 0, which is exactly what isEnd() tests.
consteval auto endOfList() { return std::array{VarEntry{}}; }

// Every element of an array field in index order, named name[i] (or name<base + i> when
// `numbered` asks for the list-position style of the sound words).
template <auto Member, std::size_t... I>
consteval auto elements(std::string_view name, std::index_sequence<I...>)
{
    // The name passed in already holds the opening bracket, so "ioRegs[" with I = 12 becomes
    // "ioRegs[12]".
    return std::array{element<Member, I>(FieldName(name, static_cast<int>(I), "]"))...};
}

template <auto Member>
consteval auto allElements(std::string_view nameWithBracket)
{
    // The indices come from the array's own length. Changing the length of ioRegs or dmaAddress
    // therefore changes the number of rows, and the size assertions below stop the build.
    return elements<Member>(nameWithBracket,
                            std::make_index_sequence<std::tuple_size_v<MemberType<Member>>>{});
}

template <auto Member, int FirstPosition, std::size_t... I>
consteval auto numbered(std::string_view name, std::index_sequence<I...>)
{
    // FirstPosition shifts the name only, not the element: soundWord62to66 with FirstPosition 62
    // and I = 3 gives the name "soundWord65" for element 3 of the array.
    return std::array{element<Member, I>(FieldName(name, FirstPosition + static_cast<int>(I)))...};
}

// The file keeps each timer's four values together, while MachineState keeps one array per kind of
// value, so the rows take element K of four arrays in turn. One timer fills 1 + 4 + 4 + 4 = 13
// bytes, which puts timerFlag[3] at 163 + 3 * 13 = 202.
template <std::size_t K>
consteval auto timer()
{
    constexpr int k = static_cast<int>(K);
    return std::array{element<&MachineState::timerFlag, K>(FieldName("timerFlag[", k, "]")),
                      element<&MachineState::timerWord1, K>(FieldName("timerWord1[", k, "]")),
                      element<&MachineState::timerWord2, K>(FieldName("timerWord2[", k, "]")),
                      element<&MachineState::timerWord3, K>(FieldName("timerWord3[", k, "]"))};
}

using S = MachineState;

// Numbers in names such as coreByte77 and coreByte111 are row positions counted from 0. The 77
// ioRegs rows take positions 0 to 76, the next three 77 to 79, the timers 80 to 95 and the DMA
// addresses 96 to 103.
constexpr auto coreTable = concat(
    allElements<&S::ioRegs>("ioRegs["),
    one(scalar<&S::coreByte77>("coreByte77")),
    one(scalar<&S::coreWord78>("coreWord78")),
    one(scalar<&S::lcdCycles>("lcdCycles")),
    timer<0>(), timer<1>(), timer<2>(), timer<3>(),
    allElements<&S::dmaAddress>("dmaAddress["),
    std::array{scalar<&S::blendActive>("blendActive"), scalar<&S::windowActive>("windowActive"),
               // the file keeps the flags in the order N, C, Z, V
               scalar<&S::flagN>("flagN"), scalar<&S::flagC>("flagC"),
               scalar<&S::flagZ>("flagZ"), scalar<&S::flagV>("flagV"),
               scalar<&S::armState>("armState"), scalar<&S::coreByte111>("coreByte111"),
               scalar<&S::nextPc>("nextPc"), scalar<&S::cpuMode>("cpuMode"),
               scalar<&S::saveType>("saveType")},
    endOfList());

// Rows may refer to part of a field that is also stored elsewhere, so the order in which the
// caller reads the lists decides which bytes remain in eepromData.
constexpr auto eepromTable = std::array{
    scalar<&S::eepromWord0>("eepromWord0"),
    scalar<&S::eepromWord1>("eepromWord1"),
    scalar<&S::eepromWord2>("eepromWord2"),
    scalar<&S::eepromWord3>("eepromWord3"),
    scalar<&S::eepromByte4>("eepromByte4"),
    // the first 512 bytes again; the full block after eepromSize overrides them on reading
    block<&S::eepromData, 512>("eepromData"),
    block<&S::eepromBlock6, 16>("eepromBlock6"),
    VarEntry{},
};

// The one table with an area row. Four 4-byte values come first, so flashData begins 16 bytes into
// the list, and its 131,072 bytes bring the total to 131,088.
constexpr auto flashTable = std::array{
    scalar<&S::flashWord0>("flashWord0"),
    scalar<&S::flashWord1>("flashWord1"),
    scalar<&S::flashSize>("flashSize"),
    scalar<&S::flashWord3>("flashWord3"),
    area<&S::flashData, flashDataSize>("flashData"),
    VarEntry{},
};

// The soundWord rows come from two arrays, for positions 0 to 54 and 62 to 66. The seven rows
// between them fill positions 55 to 61, so the numbers in the names still match positions in the
// list.
constexpr auto soundTable = concat(
    numbered<&S::soundWord, 0>("soundWord", std::make_index_sequence<55>{}),
    std::array{scalar<&S::directSoundAWord1>("directSoundAWord1"),
               scalar<&S::directSoundAWord2>("directSoundAWord2"),
               scalar<&S::directSoundAWord3>("directSoundAWord3"),
               scalar<&S::directSoundAOn>("directSoundAOn"),
               scalar<&S::directSoundATimer>("directSoundATimer"),
               block<&S::soundBlock60, 32>("soundBlock60"),
               scalar<&S::directSoundAByte>("directSoundAByte")},
    numbered<&S::soundWord62to66, 62>("soundWord", std::make_index_sequence<5>{}),
    std::array{block<&S::soundBlock67, 32>("soundBlock67"),
               scalar<&S::soundWord68>("soundWord68"),
               block<&S::soundBlock69, 4'410>("soundBlock69"),
               block<&S::soundBlock70, 1'470>("soundBlock70")},
    endOfList());

// Kept apart from soundTable because a file may lack these 44 bytes, and a reader can then leave
// out the whole list.
constexpr auto soundExtraTable = std::array{
    block<&S::soundExtraBlock0, 32>("soundExtraBlock0"),
    scalar<&S::soundExtraWord1>("soundExtraWord1"),
    scalar<&S::soundExtraWord2>("soundExtraWord2"),
    scalar<&S::soundExtraWord3>("soundExtraWord3"),
    VarEntry{},
};

// --- compile-time checks of the file layout ---

template <std::size_t N>
consteval std::size_t totalBytes(const std::array<VarEntry, N>& table)
{
    std::size_t sum = 0;
    for (const VarEntry& entry : table) {
        // The ending row adds 0, so it needs no special case.
        sum += entry.byteCount;
    }
    return sum;
}

// Offset of the named entry in the list image; the list's size when no entry has the name.
template <std::size_t N>
consteval std::size_t offsetOf(const std::array<VarEntry, N>& table, std::string_view name)
{
    std::size_t offset = 0;
    for (const VarEntry& entry : table) {
        // The first match wins. A misspelled name falls through to the table's total, for example
        // 267 for coreTable, which equals none of the offsets asserted below, so the mistake shows
        // as a failed assertion.
        if (entry.name.view() == name) {
            return offset;
        }
        offset += entry.byteCount;
    }
    return offset;
}

// Exactly one ending row, and it is the last.
template <std::size_t N>
consteval bool endsOnce(const std::array<VarEntry, N>& table)
{
    for (std::size_t i = 0; i + 1 < N; ++i) {
        // An ending row in the middle would make the reader and writer stop early and drop the
        // rows after it. A null field is refused too, since readVarList calls it without testing
        // it.
        if (table[i].isEnd() || table[i].field == nullptr) {
            return false;
        }
    }
    return table[N - 1].isEnd();
}

// A row's wire width matches the kind of field it refers to.
template <std::size_t N>
consteval bool widthsMatch(const std::array<VarEntry, N>& table)
{
    for (const VarEntry& entry : table) {
        // Ties the width tag to the byte count. The transfers themselves go by the accessor's
        // pointer type, which scalar and element derive from the same T as these two values.
        const bool ok = (entry.width == FieldWidth::end && entry.byteCount == 0) ||
                        (entry.width == FieldWidth::u8 && entry.byteCount == 1) ||
                        (entry.width == FieldWidth::u16 && entry.byteCount == 2) ||
                        (entry.width == FieldWidth::u32 && entry.byteCount == 4) ||
                        (entry.width == FieldWidth::bytes && entry.byteCount > 0);
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The + 1 in each size is the ending row.
static_assert(coreTable.size() == 115 + 1 && eepromTable.size() == 7 + 1 &&
              flashTable.size() == 5 + 1 && soundTable.size() == 71 + 1 &&
              soundExtraTable.size() == 4 + 1);
// Totals catch a field whose type changes width; they cannot tell when two rows of equal width
// trade places, which the offset checks below are for.
static_assert(totalBytes(coreTable) == 267);
static_assert(totalBytes(eepromTable) == 545);
static_assert(totalBytes(flashTable) == 131'088);
static_assert(totalBytes(soundTable) == 6'206);
static_assert(totalBytes(soundExtraTable) == 44);
static_assert(endsOnce(coreTable) && endsOnce(eepromTable) && endsOnce(flashTable) &&
              endsOnce(soundTable) && endsOnce(soundExtraTable));
static_assert(widthsMatch(coreTable) && widthsMatch(eepromTable) && widthsMatch(flashTable) &&
              widthsMatch(soundTable) && widthsMatch(soundExtraTable));

// Two bytes for each register: 76 * 2 = 152, and the 77 registers end at 154, where coreByte77
// starts. The single byte there leaves the later 4-byte values unaligned, so the image cannot be
// overlaid with an ordinary struct.
static_assert(offsetOf(coreTable, "ioRegs[76]") == 152);
static_assert(offsetOf(coreTable, "coreByte77") == 154);
static_assert(offsetOf(coreTable, "coreWord78") == 155);
static_assert(offsetOf(coreTable, "lcdCycles") == 159);
static_assert(offsetOf(coreTable, "timerFlag[0]") == 163);
static_assert(offsetOf(coreTable, "timerWord3[1]") == 185);
static_assert(offsetOf(coreTable, "timerFlag[3]") == 202);
static_assert(offsetOf(coreTable, "timerWord3[3]") == 211);
static_assert(offsetOf(coreTable, "dmaAddress[0]") == 215);
static_assert(offsetOf(coreTable, "dmaAddress[7]") == 243);
static_assert(offsetOf(coreTable, "blendActive") == 247);
static_assert(offsetOf(coreTable, "flagN") == 249);
static_assert(offsetOf(coreTable, "flagV") == 252);
static_assert(offsetOf(coreTable, "armState") == 253);
static_assert(offsetOf(coreTable, "nextPc") == 255);
static_assert(offsetOf(coreTable, "cpuMode") == 259);
static_assert(offsetOf(coreTable, "saveType") == 263);

static_assert(offsetOf(eepromTable, "eepromByte4") == 16);
static_assert(offsetOf(eepromTable, "eepromData") == 17);
static_assert(offsetOf(eepromTable, "eepromBlock6") == 529);

static_assert(offsetOf(flashTable, "flashSize") == 8);
static_assert(offsetOf(flashTable, "flashData") == 16);

static_assert(offsetOf(soundTable, "soundWord54") == 216);
static_assert(offsetOf(soundTable, "directSoundAWord1") == 220);
static_assert(offsetOf(soundTable, "directSoundAOn") == 232);
static_assert(offsetOf(soundTable, "directSoundATimer") == 233);
static_assert(offsetOf(soundTable, "soundBlock60") == 237);
static_assert(offsetOf(soundTable, "directSoundAByte") == 269);
static_assert(offsetOf(soundTable, "soundWord62") == 270);
static_assert(offsetOf(soundTable, "soundWord66") == 286);
static_assert(offsetOf(soundTable, "soundBlock67") == 290);
static_assert(offsetOf(soundTable, "soundWord68") == 322);
static_assert(offsetOf(soundTable, "soundBlock69") == 326);
// 326 + 4,410 = 4,736; the last 1,470 bytes then end the list at 6,206.
static_assert(offsetOf(soundTable, "soundBlock70") == 4'736);

static_assert(offsetOf(soundExtraTable, "soundExtraWord1") == 32);
static_assert(offsetOf(soundExtraTable, "soundExtraWord3") == 40);

// Inherits the call operator of each lambda, so that std::visit picks one by overload resolution
// on the pointer or span type. An alternative without a matching lambda does not compile.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Deduces the base types from the arguments, as lambda types cannot be written out.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

// The spans include the ending row and refer to constexpr arrays with static storage, so they stay
// valid for the whole run. The extern declarations in the header give these const objects external
// linkage.
const VarList coreVarList{coreTable};
const VarList eepromVarList{eepromTable};
const VarList flashVarList{flashTable};
const VarList soundVarList{soundTable};
const VarList soundExtraVarList{soundExtraTable};

void readVarList(ByteReader& in, VarList list, MachineState& state, std::uint8_t* image)
{
    for (const VarEntry& entry : list) {
        if (entry.isEnd()) {
            break;
        }
        // Both conditions are needed: the row must be an area, and the caller must have supplied
        // an image to view.
        MemoryArea* area = entry.area != nullptr && image != nullptr ? entry.area(state) : nullptr;
        // A view covers the area's full size, so it is used only when that equals the bytes the
        // row has in the file; otherwise the row is copied like any other.
        if (area != nullptr && area->size() == entry.byteCount) {
            // Taken before the skip, which moves the reader past the area. The position counts
            // from the start of the reader's bytes, so `image` must point at that same start and
            // not at the start of this list.
            const std::size_t at = in.position();
            in.skip(entry.byteCount);
            // From here on the area refers to the image's memory, so that memory has to stay alive
            // as long as the area views it.
            area->view(image + at);
            continue;
        }
        // Each transfer advances the reader by the row's bytes, so a row is found only by reading
        // or skipping those before it.
        std::visit(Overloaded{[&](std::uint8_t* p) { *p = in.u8(); },
                              [&](std::uint16_t* p) { *p = in.u16(); },
                              [&](std::uint32_t* p) { *p = in.u32(); },
                              [&](std::span<std::uint8_t> bytes) { in.bytes(bytes); }},
                   entry.field(state));
    }
}

// Mirrors readVarList row for row through the const accessors. An area row needs no case of its
// own here: its bytes are written from wherever the area holds them.
void writeVarList(ByteWriter& out, VarList list, const MachineState& state)
{
    for (const VarEntry& entry : list) {
        if (entry.isEnd()) {
            break;
        }
        std::visit(Overloaded{[&](const std::uint8_t* p) { out.u8(*p); },
                              [&](const std::uint16_t* p) { out.u16(*p); },
                              [&](const std::uint32_t* p) { out.u32(*p); },
                              [&](std::span<const std::uint8_t> bytes) { out.bytes(bytes); }},
                   entry.constField(state));
    }
}

std::size_t varListBytes(VarList list)
{
    // Runs over the ending row as well, which adds 0; for coreVarList the result is 267.
    std::size_t sum = 0;
    for (const VarEntry& entry : list) {
        sum += entry.byteCount;
    }
    return sum;
}

}  // namespace vantrixer
