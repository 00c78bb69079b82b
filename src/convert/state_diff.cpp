#include "convert/state_diff.h"

#include "formats/sv0_layout.h"
#include "state/outcome.h"

#include <algorithm>
#include <array>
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
        fields.push_back({std::string(entry.name.view()), entry.constField(state), inSv0(entry.name.view())});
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
    const std::span<const std::uint8_t> bytes(state.flashData);
    *flash = {"flashData", bytes.first(sv0FlashBytes), true};
    fields.insert(std::next(flash), {"flashData 2nd half", bytes.subspan(sv0FlashBytes), false, sv0FlashBytes});
}

bool insideAnother(const std::vector<NamedField>& fields, std::size_t index)
{
    const auto* block = std::get_if<std::span<const std::uint8_t>>(&fields[index].value);
    if (block == nullptr) {
        return false;
    }
    const std::less<const std::uint8_t*> before;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto* other = std::get_if<std::span<const std::uint8_t>>(&fields[i].value);
        if (i != index && other != nullptr && other->size() > block->size() &&
            !before(block->data(), other->data()) &&
            !before(other->data() + other->size(), block->data() + block->size())) {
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
    for (std::size_t i = 0; i < state.core.registers.size(); ++i) {
        fields.push_back({"registers[" + std::to_string(i) + "]", &state.core.registers[i]});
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

    std::vector<NamedField> distinct;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!insideAnother(fields, i)) {
            distinct.push_back(fields[i]);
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
        FieldDifference difference;
        difference.name = a[i].name;
        difference.inSv0 = a[i].inSv0;
        const auto scalar = [&](auto* p, auto* q) {
            if (*p != *q) {
                difference.first = *p;
                difference.second = *q;
                difference.width = sizeof *p;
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
                    for (std::size_t at = 0; at < size; ++at) {
                        if (p[at] != q[at]) {
                            if (difference.differingBytes == 0) {
                                difference.firstOffset = a[i].offsetInParent + at;
                                difference.first = p[at];
                                difference.second = q[at];
                                difference.width = 1;
                            }
                            ++difference.differingBytes;
                        }
                    }
                    difference.blockSize = size;
                    if (difference.differingBytes != 0) {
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
