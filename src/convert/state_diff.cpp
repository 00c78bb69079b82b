#include "convert/state_diff.h"

#include "formats/sv0_layout.h"
#include "state/outcome.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>

namespace vantrixer {
namespace {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// How many of the `size` bytes at `p` and at `q` differ, eight at a time: a comparison of two
// states counts differences in megabytes of memory.
std::size_t differingBytes(const std::uint8_t* p, const std::uint8_t* q, std::size_t size)
{
    constexpr std::uint64_t low7 = 0x7F7F'7F7F'7F7F'7F7Full;
    std::size_t count = 0;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, p + at, 8);
        std::memcpy(&b, q + at, 8);
        const std::uint64_t x = a ^ b;
        // The top bit of each byte is set where that byte of x is not zero (no carry crosses
        // into the next byte: at most 0x7F + 0x7F).
        const std::uint64_t nonzero = ((x & low7) + low7) | x;
        count += static_cast<std::size_t>(std::popcount(nonzero & ~low7));
    }
    for (; at < size; ++at) {
        count += p[at] != q[at] ? 1 : 0;
    }
    return count;
}

// Whether a `.sv0` holds a row of a variable list.
using CarriedRow = bool (*)(std::string_view name);

bool noRow(std::string_view)
{
    return false;
}

// The core list's rows all have a place in a .sv0's core block, but for this one word.
bool coreRowInSv0(std::string_view name)
{
    return name != "coreWord78";
}

// Of the sound list, a .sv0 holds only the state of direct sound A.
bool soundRowInSv0(std::string_view name)
{
    return name.starts_with("directSoundA");
}

void appendList(std::vector<NamedField>& fields, VarList list, const MachineState& state, CarriedRow inSv0)
{
    for (const VarEntry& entry : list) {
        if (entry.isEnd()) {
            break;
        }
        fields.push_back({entry.name.view(), entry.constField(state), inSv0(entry.name.view())});
    }
}

void appendArea(std::vector<NamedField>& fields, const char* name, const MemoryArea& area, bool inSv0 = true)
{
    fields.push_back({name, area.bytes(), inSv0});
}

// The flash memory as the two fields a person needs: the half a .sv0 holds, and the rest.
void splitFlashData(std::vector<NamedField>& fields, const MachineState& state)
{
    const auto flash = std::find_if(fields.begin(), fields.end(),
                                    [](const NamedField& field) { return field.name == "flashData"; });
    if (flash == fields.end()) {
        return;
    }
    const std::span<const std::uint8_t> bytes = state.flashData.bytes();
    *flash = {"flashData", bytes.first(sv0FlashBytes), true};
    fields.insert(std::next(flash), {"flashData 2nd half", bytes.subspan(sv0FlashBytes), false, sv0FlashBytes});
}

// Whether `block` lies inside a larger one of `blocks`.
bool insideAnother(std::span<const std::uint8_t> block, const std::vector<std::span<const std::uint8_t>>& blocks)
{
    const std::less<const std::uint8_t*> before;
    for (const std::span<const std::uint8_t> other : blocks) {
        if (other.size() > block.size() && !before(block.data(), other.data()) &&
            !before(other.data() + other.size(), block.data() + block.size())) {
            return true;
        }
    }
    return false;
}

std::string hexValue(std::uint32_t value, std::size_t width)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", static_cast<int>(width * 2), static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::vector<NamedField> vbaViewFields(const MachineState& state)
{
    std::vector<NamedField> fields;
    fields.reserve(1'024);  // some 600: made in one go rather than grown ten times
    static const std::array<std::string, registerCount> registerNames = [] {
        std::array<std::string, registerCount> names;
        for (std::size_t i = 0; i < names.size(); ++i) {
            names[i] = "registers[" + std::to_string(i) + "]";
        }
        return names;
    }();
    for (std::size_t i = 0; i < state.core.registers.size(); ++i) {
        fields.push_back({registerNames[i], &state.core.registers[i]});
    }
    appendList(fields, coreVarList, state, coreRowInSv0);
    fields.push_back({"stopState", &state.stopState});
    fields.push_back({"intState", &state.intState, false});
    appendArea(fields, "internalRam", state.internalRam);
    appendArea(fields, "paletteRam", state.paletteRam);
    appendArea(fields, "workRam", state.workRam);
    appendArea(fields, "videoRam", state.videoRam);
    appendArea(fields, "objectRam", state.objectRam);
    appendArea(fields, "pixelBuffer", state.pixelBuffer, false);
    appendArea(fields, "ioMemory", state.ioMemory);
    appendList(fields, eepromVarList, state, noRow);
    fields.push_back({"eepromSize", &state.eepromSize, false});
    fields.push_back({"eepromData", std::span<const std::uint8_t>(state.eepromData)});
    appendList(fields, flashVarList, state, noRow);
    splitFlashData(fields, state);
    appendList(fields, soundVarList, state, soundRowInSv0);

    // The blocks alone are compared with each other: a few dozen among some 600 fields.
    std::vector<std::span<const std::uint8_t>> blocks;
    for (const NamedField& field : fields) {
        if (const auto* block = std::get_if<std::span<const std::uint8_t>>(&field.value)) {
            blocks.push_back(*block);
        }
    }
    std::vector<NamedField> distinct;
    distinct.reserve(fields.size());
    for (NamedField& field : fields) {
        const auto* block = std::get_if<std::span<const std::uint8_t>>(&field.value);
        if (block == nullptr || !insideAnother(*block, blocks)) {
            distinct.push_back(std::move(field));
        }
    }
    return distinct;
}

std::vector<FieldDifference> differences(const MachineState& first, const MachineState& second)
{
    const std::vector<NamedField> a = vbaViewFields(first);
    const std::vector<NamedField> b = vbaViewFields(second);
    std::vector<FieldDifference> found;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Named only when it differs: most of some 600 fields do not.
        FieldDifference difference;
        difference.inSv0 = a[i].inSv0;
        const auto scalar = [&](auto* p, auto* q) {
            if (*p != *q) {
                difference.first = *p;
                difference.second = *q;
                difference.width = sizeof *p;
                difference.name = std::string(a[i].name);
                found.push_back(difference);
            }
        };
        std::visit(
            Overloaded{
                [&](const std::uint8_t* p) { scalar(p, std::get<const std::uint8_t*>(b[i].value)); },
                [&](const std::uint16_t* p) { scalar(p, std::get<const std::uint16_t*>(b[i].value)); },
                [&](const std::uint32_t* p) { scalar(p, std::get<const std::uint32_t*>(b[i].value)); },
                [&](std::span<const std::uint8_t> p) {
                    const auto q = std::get<std::span<const std::uint8_t>>(b[i].value);
                    const std::size_t size = std::min(p.size(), q.size());
                    // Mostly equal megabytes: whole stretches are compared at once, and only
                    // a stretch that differs byte by byte.
                    constexpr std::size_t stretch = 4'096;
                    for (std::size_t from = 0; from < size; from += stretch) {
                        const std::size_t to = std::min(size, from + stretch);
                        if (std::memcmp(p.data() + from, q.data() + from, to - from) == 0) {
                            continue;
                        }
                        if (difference.differingBytes == 0) {
                            const auto at = static_cast<std::size_t>(
                                std::mismatch(p.begin() + from, p.begin() + to, q.begin() + from).first - p.begin());
                            difference.firstOffset = a[i].offsetInParent + at;
                            difference.first = p[at];
                            difference.second = q[at];
                            difference.width = 1;
                        }
                        difference.differingBytes += differingBytes(p.data() + from, q.data() + from, to - from);
                    }
                    difference.blockSize = size;
                    if (difference.differingBytes != 0) {
                        difference.name = std::string(a[i].name);
                        found.push_back(difference);
                    }
                }},
            a[i].value);
    }
    return found;
}

std::string describe(const FieldDifference& difference)
{
    char name[32];
    std::snprintf(name, sizeof name, "%-18s ", difference.name.c_str());
    const std::string values = hexValue(difference.first, difference.width) + "  " +
                               hexValue(difference.second, difference.width);
    const char* const mark = difference.inSv0 ? "" : sv0Mark;
    if (!difference.isBlock()) {
        return name + values + mark;
    }
    char offset[48];
    std::snprintf(offset, sizeof offset, "%zu (0x%zX)", difference.firstOffset, difference.firstOffset);
    return name + groupedNumber(difference.differingBytes) + " of " + groupedNumber(difference.blockSize) +
           " bytes differ, the first at offset " + offset + ": " + values + mark;
}

}  // namespace vantrixer
