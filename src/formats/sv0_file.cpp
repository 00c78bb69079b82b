/*
 * Reads and writes .sv0 save states. Decoder and encoder offer the same set of methods, so one
 * traversal of the layout drives both, and field order is settled there rather than here. A read
 * first checks the sizes and, when asked, the plausibility of a few values, and only then changes
 * the state; its memory areas are either copied out or made to view the file's bytes in a buffer
 * that the state takes over. A write appends the fields to the output file in the same order.
 */
#include "formats/little_endian.h"
#include "formats/sv0_layout.h"
#include "formats/vantrix_file.h"

#include <array>
#include <span>

namespace vantrixer {
namespace {

using MemoryMap = std::array<std::array<std::uint32_t, 2>, memoryMapEntries>;

// Takes fields strictly in file order: no caller passes an offset, so each method must move the
// position by exactly its section's size, or all later fields are read from the wrong place.
class Sv0Decoder {
public:
    // With `viewed`, the image itself: the areas then view their bytes there, uncopied.
    explicit Sv0Decoder(std::span<const std::uint8_t> image, std::uint8_t* viewed = nullptr)
        : in_(image), viewed_(viewed)
    {
    }
    void word(std::string_view, std::uint32_t& value) { value = in_.u32(); }
    void byte(std::string_view, std::uint8_t& value) { value = in_.u8(); }
    void onOffByte(std::string_view, std::uint8_t& value) { value = in_.u8(); }  // kept as stored
    template <std::size_t N>
    void words(std::string_view, std::array<std::uint32_t, N>& values)
    {
        for (std::uint32_t& value : values) {
            value = in_.u32();
        }
    }
    template <std::size_t N>
    void bytes(std::string_view, std::array<std::uint8_t, N>& block, std::size_t leading = N)
    {
        in_.bytes(std::span(block).first(leading));
    }
    // Only the leading part: copied, the rest of the area stays as it was.
    void area(std::string_view, MemoryArea& area, std::size_t leading) { in_.bytes(area.bytes().first(leading)); }
    void area(std::string_view, MemoryArea& area)
    {
        if (viewed_ == nullptr) {
            in_.bytes(area.bytes());
            return;
        }
        // The view must be taken before the skip, while the position still marks the area's first
        // byte; the skip then brings the reader to the next field.
        area.view(viewed_ + in_.position());
        in_.skip(area.size());
    }
    void timerWords(std::string_view, std::array<std::uint32_t, timerCount>& second,
                    std::array<std::uint32_t, timerCount>& third)
    {
        for (std::size_t k = 0; k < timerCount; ++k) {
            second[k] = in_.u32();
            third[k] = in_.u32();
        }
    }
    // The 256 entries of two words take 2,048 bytes, which must still be passed over to get from
    // 848 to workRam at 2,896.
    void memoryMap(std::string_view, MemoryMap&) { in_.skip(memoryMapEntries * 8); }  // the state's own stays

private:
    ByteReader in_;
    std::uint8_t* viewed_;
};

// The areas a .sv0 carries whole: all but the pixel buffer, the system ROM and the flash
// memory, of which it holds only the first half.
bool carriedBySv0(const MemoryAreaRow& row)
{
    // Compares pointers to members, so a row is matched by the field it stands for and not by a
    // name.
    return row.area != &MachineState::pixelBuffer && row.area != &MachineState::systemRom &&
           row.area != &MachineState::flashData;
}

class Sv0Encoder {
public:
    explicit Sv0Encoder(EncodedFile& file) : file_(file) {}
    void word(std::string_view, const std::uint32_t& value) { storeLe32(file_.small(4), value); }
    void byte(std::string_view, const std::uint8_t& value) { *file_.small(1) = value; }
    // Any nonzero value is written as 1, so a byte of 5 that was read and kept comes out as 1.
    void onOffByte(std::string_view, const std::uint8_t& value) { *file_.small(1) = value != 0 ? 1 : 0; }
    template <std::size_t N>
    void words(std::string_view name, const std::array<std::uint32_t, N>& values)
    {
        for (const std::uint32_t& value : values) {
            word(name, value);
        }
    }
    template <std::size_t N>
    void bytes(std::string_view, const std::array<std::uint8_t, N>& block, std::size_t leading = N)
    {
        file_.add(std::span(block).first(leading));
    }
    void area(std::string_view, const MemoryArea& area) { file_.add(area.bytes()); }
    void area(std::string_view, const MemoryArea& area, std::size_t leading)
    {
        file_.add(area.bytes().first(leading));
    }
    void timerWords(std::string_view name, const std::array<std::uint32_t, timerCount>& second,
                    const std::array<std::uint32_t, timerCount>& third)
    {
        for (std::size_t k = 0; k < timerCount; ++k) {
            word(name, second[k]);
            word(name, third[k]);
        }
    }
    void memoryMap(std::string_view name, const MemoryMap& map)
    {
        for (const auto& entry : map) {
            words(name, entry);
        }
    }

private:
    EncodedFile& file_;
};

}  // namespace

Outcome decodeVantrixFile(MachineState& state, FileBytes file, ReadCheck check)
{
    ScratchBuffer none;
    // An empty buffer is not where the file's bytes lie, so the hand-over test fails and the areas
    // are copied.
    return decodeVantrixFile(state, file, check, none);
}

Outcome decodeVantrixFile(MachineState& state, FileBytes file, ReadCheck check, ScratchBuffer& owner)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    // Sizes from 505,766 to 512,000 bytes pass, and whatever follows the layout is ignored.
    if (file.size > sv0MaximumBytes) {
        return Outcome::failure(Failure::tooLarge, "is too large for a save state (" + groupedNumber(file.size) +
                                                       " bytes; at most " + groupedNumber(sv0MaximumBytes) + ")");
    }
    if (file.size < sv0FileBytes) {
        return Outcome::failure(Failure::tooShort,
                                file.size == 0 ? std::string("the file is empty")
                                               : "the file is too short: it holds " + groupedNumber(file.size) +
                                                     " of the " + groupedNumber(sv0FileBytes) +
                                                     " bytes a save state has");
    }
    // The size can be right while fewer bytes arrived, so the span is measured too before it is
    // cut to length; first() needs that many bytes.
    if (file.bytes.size() < sv0FileBytes) {
        return Outcome::failure(Failure::tooShort, "the file became shorter while it was read");
    }
    const std::span<const std::uint8_t> image = file.bytes.first(sv0FileBytes);
    if (check == ReadCheck::plausible) {
        if (Outcome plausible = checkPlausibility(sv0ImageTelltales(image)); !plausible) {
            return plausible;
        }
    }
    // Handed over only when the bytes are the owner's from its start, and when no area that a
    // .sv0 does not carry still views the state's earlier image (otherwise that area would
    // lose its bytes); failing that, copied.
    const bool handOver = owner.data() != nullptr && image.data() == owner.data() &&
                          ownAreasNotCarried(state, carriedBySv0);
    // Every refusal lies above this point, which is what leaves the state unchanged on failure.
    Sv0Decoder decoder(image, handOver ? owner.data() : nullptr);
    traverseSv0(decoder, state);
    // The areas view the owner's buffer by now, so the state must take it, or they would dangle
    // once the caller reused or freed it. The swap also hands the state's earlier image back to
    // the caller.
    if (handOver) {
        state.areaImage.swap(owner);
    }
    return Outcome::success();
}

std::size_t vantrixFileReadBytes(std::uint64_t size, std::span<const std::uint8_t>)
{
    // Both limits are included: 505,765 and 512,001 give 0, and 512,000 gives 505,766.
    return size >= sv0FileBytes && size <= sv0MaximumBytes ? sv0FileBytes : 0;
}

void encodeVantrixFile(const MachineState& state, const TraceSink& trace, EncodedFile& file)
{
    Sv0Encoder encoder(file);
    traverseSv0(encoder, state);
    trace.print(">> saveType = %d\n", static_cast<int>(state.saveType));
    trace.print(">> %d / %d / %d / %d / %d / %d\n", static_cast<int>(state.directSoundAWord1),
                static_cast<int>(state.directSoundAWord2), static_cast<int>(state.directSoundAWord3),
                static_cast<int>(state.directSoundATimer), static_cast<int>(state.directSoundAOn),
                static_cast<int>(state.directSoundAByte));
}

}  // namespace vantrixer
