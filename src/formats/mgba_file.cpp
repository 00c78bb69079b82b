/*
 * Reads an mGBA save state from its PNG or raw container into a record and a list of extra items,
 * and writes the same back. decodeMgbaFile chooses the container by the PNG signature and lets
 * decodePng or decodeRaw fill a local record and list, which move into the caller's file only on
 * success. Both readers test the version before the record is decoded. encodeMgbaFile flattens the
 * record, sorts the extras by tag and hands them to encodePng or encodeRaw. A thread carries one
 * spare record and one image buffer from file to file.
 */
#include "formats/mgba_file.h"

#include "formats/gzip.h"
#include "formats/little_endian.h"
#include "formats/mgba_png.h"
#include "state/per_thread.h"
#include "state/scratch_buffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace vantrixer {
namespace {

constexpr std::size_t extraEntryBytes = 16;  // u32 tag, i32 size, i64 offset
// What the battery save, the clock and the two small items can need at most.
constexpr std::uint32_t largestExtra = 0x20000;

// What a thread keeps from one file to the next: a record of 388 KiB and the image it is
// inflated into, fresh for each file, would cost a page fault for every 4 KiB of them.
struct DecoderMemory {
    ScratchBuffer image;
    std::unique_ptr<MgbaRecord> spare;  // the record that the next read decodes into
};

// Both readers pass over an item whose tag fails here, so it is neither kept nor written out
// again.
bool isKnownExtraTag(std::uint32_t tag)
{
    return (tag >= mgba_extra::screenshot && tag <= mgba_extra::rtc) || tag == mgba_extra::creationTime ||
           tag == mgba_extra::creator;
}

Outcome damaged(const std::string& reason)
{
    return Outcome::failure(Failure::damaged, reason);
}

// A word outside the 65,536 values from the base up is no magic word at all; one inside that range
// but above mgbaRecordVersion is a newer version. With the base 0x01000000, 0x0100FFFF still
// counts as version 65,535.
Outcome checkVersion(std::uint32_t magic)
{
    if (magic < mgbaMagicBase || magic > mgbaMagicBase + 0xFFFF) {
        return damaged("its record does not start with the mGBA emulator's magic word");
    }
    if (magic > mgbaMagicBase + mgbaRecordVersion) {
        return Outcome::failure(Failure::damaged, "its record is of version " + std::to_string(magic - mgbaMagicBase) +
                                                      ", newer than the " + std::to_string(mgbaRecordVersion) +
                                                      " of mGBA 0.10");
    }
    return Outcome::success();
}

// The chunk callback returns nothing, so it notes the first fault in a string and ignores the
// chunks after it. Damage to the PNG itself is reported ahead of such a fault, and the record is
// decoded last.
Outcome decodePng(std::span<const std::uint8_t> bytes, MgbaRecord& record, std::vector<MgbaExtra>& extras)
{
    // Not zero-filled: a record is taken only when it inflates to every byte of the image.
    const std::span<std::uint8_t> image = perThread<DecoderMemory>().image.reserve(mgbaRecordBytes);
    bool haveRecord = false;
    std::string fault;
    const PngWalk walk = walkPngChunks(bytes, [&](const PngChunk& chunk) {
        if (!fault.empty()) {
            return;
        }
        const std::string type(chunk.type.begin(), chunk.type.end());
        if (type == "gbAs") {
            // A stream can be valid and still too short, so the count is compared too: the rest of
            // the image would hold bytes that are not this file's.
            std::size_t delivered = 0;
            if (haveRecord) {
                fault = "it holds two state records";
            } else if (!inflateZlib(chunk.data, image, delivered) || delivered != mgbaRecordBytes) {
                fault = "its state record does not decompress to the " + std::to_string(mgbaRecordBytes) +
                        " bytes of a record";
            }
            haveRecord = true;
        } else if (type == "gbAx") {
            if (chunk.data.size() < 8) {
                fault = "an extra item of it is cut short";
                return;
            }
            MgbaExtra extra{loadLe32(chunk.data.data()), {}};
            const std::uint32_t size = loadLe32(chunk.data.data() + 4);
            if (!isKnownExtraTag(extra.tag)) {
                return;  // the emulator skips what it does not know
            }
            // The size is the file's own claim and could be close to 4 GiB, so it is capped at 128
            // KiB before the buffer is made.
            if (size > largestExtra) {
                fault = "an extra item of it claims " + std::to_string(size) + " bytes";
                return;
            }
            extra.data.resize(size);
            std::size_t delivered = 0;
            if (!inflateZlib(chunk.data.subspan(8), extra.data, delivered) || delivered != size) {
                fault = "an extra item of it does not decompress";
                return;
            }
            // A later item replaces an earlier one of its tag and goes to the end, so a tag occurs
            // once: 2, 4, 2 leaves 4, 2.
            extras.erase(std::remove_if(extras.begin(), extras.end(),
                                        [&](const MgbaExtra& e) { return e.tag == extra.tag; }),
                         extras.end());
            extras.push_back(std::move(extra));
        }
    });
    switch (walk) {
    case PngWalk::cutShort:
        return Outcome::failure(Failure::tooShort, "the file is cut short inside a PNG chunk");
    case PngWalk::crcWrong:
        return damaged("a PNG chunk of it is damaged (its CRC does not match)");
    case PngWalk::noEnd:
        return Outcome::failure(Failure::tooShort, "the PNG ends without its end chunk");
    case PngWalk::complete:
        break;
    }
    if (!fault.empty()) {
        return damaged(fault);
    }
    if (!haveRecord) {
        return damaged("is a PNG picture without an mGBA state record");
    }
    // Reached only with haveRecord set; otherwise the image buffer would hold no record of this
    // file.
    if (Outcome version = checkVersion(loadLe32(image.data())); !version) {
        return version;
    }
    decodeMgbaRecord(image, record);
    return Outcome::success();
}

Outcome decodeRaw(std::span<const std::uint8_t> bytes, MgbaRecord& record, std::vector<MgbaExtra>& extras)
{
    if (bytes.size() < mgbaRecordBytes) {
        return Outcome::failure(Failure::tooShort, "the file is too short for an mGBA state record");
    }
    if (Outcome version = checkVersion(loadLe32(bytes.data())); !version) {
        return version;
    }
    // The table starts right behind the record and ends at a zero tag or exactly at the end of the
    // file. With 40 bytes there and no zero tag, two entries are read and the 8 bytes left over
    // are refused.
    for (std::size_t at = mgbaRecordBytes; at < bytes.size(); at += extraEntryBytes) {
        if (bytes.size() - at < extraEntryBytes) {
            return Outcome::failure(Failure::tooShort, "the table of extra items is cut short");
        }
        const std::uint8_t* entry = bytes.data() + at;
        const std::uint32_t tag = loadLe32(entry);
        const std::uint32_t size = loadLe32(entry + 4);
        const std::uint64_t offset = std::uint64_t{loadLe32(entry + 8)} | (std::uint64_t{loadLe32(entry + 12)} << 32);
        if (tag == 0) {
            break;
        }
        if (!isKnownExtraTag(tag)) {
            continue;
        }
        // The offset is compared first so that the subtraction cannot wrap; a negative offset,
        // read as unsigned, is huge and fails there. In a file of 0x61100 bytes, an item at
        // 0x610F0 may have 16 bytes, not 17.
        if (size > largestExtra || offset > bytes.size() || size > bytes.size() - offset) {
            return damaged("an extra item lies outside the file");
        }
        const auto data = bytes.subspan(static_cast<std::size_t>(offset), size);
        extras.erase(std::remove_if(extras.begin(), extras.end(), [&](const MgbaExtra& e) { return e.tag == tag; }),
                     extras.end());
        extras.push_back({tag, {data.begin(), data.end()}});
    }
    decodeMgbaRecord(bytes, record);
    return Outcome::success();
}

void appendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t word[4];
    storeLe32(word, value);
    out.insert(out.end(), word, word + 4);
}

// The screen must hold at least 115,200 bytes (240 x 160 x 3), because subspan does not check its
// range.
std::vector<std::uint8_t> encodePng(std::span<const std::uint8_t> record, const std::vector<MgbaExtra>& extras,
                                    std::span<const std::uint8_t> screen)
{
    std::vector<std::uint8_t> out(pngSignature.begin(), pngSignature.end());
    // Width and height, big-endian as PNG has them.
    std::uint8_t header[13] = {0, 0, 0, static_cast<std::uint8_t>(mgbaScreenWidth),
                               0, 0, 0, static_cast<std::uint8_t>(mgbaScreenHeight)};
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    // Bytes 10 to 12 stay zero: deflate, the standard filters, no interlacing.
    appendPngChunk(out, "IHDR", header);
    std::vector<std::uint8_t> rows;
    rows.reserve(mgbaScreenHeight * (1 + mgbaScreenWidth * 3));
    for (std::size_t y = 0; y < mgbaScreenHeight; ++y) {
        rows.push_back(0);  // no filter
        const auto row = screen.subspan(y * mgbaScreenWidth * 3, mgbaScreenWidth * 3);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    appendPngChunk(out, "IDAT", deflateZlib(rows));
    appendPngChunk(out, "gbAs", deflateZlib(record));
    for (const MgbaExtra& extra : extras) {
        std::vector<std::uint8_t> item;
        appendLe32(item, extra.tag);
        // The unpacked size, not the packed one: decodePng makes its buffer from it and demands
        // exactly that many bytes.
        appendLe32(item, static_cast<std::uint32_t>(extra.data.size()));
        const std::vector<std::uint8_t> packed = deflateZlib(extra.data);
        item.insert(item.end(), packed.begin(), packed.end());
        appendPngChunk(out, "gbAx", item);
    }
    appendPngChunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> encodeRaw(std::span<const std::uint8_t> record, const std::vector<MgbaExtra>& extras)
{
    std::vector<std::uint8_t> out(record.begin(), record.end());
    if (extras.empty()) {
        return out;
    }
    // The first item lies behind the table, whose zero entry counts too: with two extras at
    // 0x61000 + 3 x 16 = 0x61030. If that item has 0x100 bytes, the second starts at 0x61130.
    std::uint64_t position = mgbaRecordBytes + (extras.size() + 1) * extraEntryBytes;
    for (const MgbaExtra& extra : extras) {
        appendLe32(out, extra.tag);
        appendLe32(out, static_cast<std::uint32_t>(extra.data.size()));
        appendLe32(out, static_cast<std::uint32_t>(position));
        appendLe32(out, static_cast<std::uint32_t>(position >> 32));
        position += extra.data.size();
    }
    // Without this zero tag decodeRaw would go on to read the items' bytes as entries.
    out.insert(out.end(), extraEntryBytes, 0);
    for (const MgbaExtra& extra : extras) {
        out.insert(out.end(), extra.data.begin(), extra.data.end());
    }
    return out;
}

}  // namespace

const MgbaExtra* MgbaFile::extra(std::uint32_t tag) const
{
    for (const MgbaExtra& item : extras) {
        if (item.tag == tag) {
            return &item;
        }
    }
    return nullptr;
}

// Compares as many bytes as both have: with 5 given, the first 5 of the signature's 8. Fewer than
// 4 do not match.
bool isMgbaPngStart(std::span<const std::uint8_t> start)
{
    const std::size_t n = std::min(start.size(), pngSignature.size());
    return n >= 4 && std::equal(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(n), pngSignature.begin());
}

bool isMgbaFileStart(std::span<const std::uint8_t> start, std::uint64_t size)
{
    if (isMgbaPngStart(start)) {
        return true;
    }
    return size >= mgbaRecordBytes && start.size() >= 4 && mgbaRecordVersionOf(start) != 0;
}

// A file over the limit yields the limit, less than its size, and by that difference
// decodeMgbaFile refuses it. The minimum is taken in 64 bits, before the cast.
std::size_t mgbaFileReadBytes(std::uint64_t size, std::span<const std::uint8_t> start)
{
    return isMgbaFileStart(start, size) ? static_cast<std::size_t>(std::min<std::uint64_t>(size, stateFileReadLimit)) : 0;
}

// Zero also stands for too few bytes, a foreign word or a version newer than mgbaRecordVersion. A
// PNG starts with 89 50 4E 47, read as 0x474E5089, far above the range.
std::uint32_t mgbaRecordVersionOf(std::span<const std::uint8_t> start)
{
    if (start.size() < 4) {
        return 0;
    }
    const std::uint32_t magic = loadLe32(start.data());
    return magic > mgbaMagicBase && magic <= mgbaMagicBase + mgbaRecordVersion ? magic - mgbaMagicBase : 0;
}

Outcome decodeMgbaFile(FileBytes bytes, MgbaFile& file)
{
    if (bytes.bytes.size() < bytes.size) {
        return Outcome::failure(Failure::tooLarge, "is too large for an mGBA save state");
    }
    std::unique_ptr<MgbaRecord>& spare = perThread<DecoderMemory>().spare;
    // Moving the record out empties the slot. If an allocation below throws, the record is freed
    // and the thread's next file makes a new one.
    std::unique_ptr<MgbaRecord> record = spare ? std::move(spare) : makeMgbaRecord();
    if (!record) {
        return Outcome::failure(Failure::noMemoryAreas, "there is not enough memory for the state record");
    }
    // The record of an earlier file gets its initial values again, in place.
    std::destroy_at(record.get());
    std::construct_at(record.get());
    std::vector<MgbaExtra> extras;
    // All 8 signature bytes must match here, where isMgbaPngStart settles for 4; anything else
    // goes to decodeRaw, which checks length and magic word.
    const bool png = bytes.bytes.size() >= pngSignature.size() &&
                     std::equal(pngSignature.begin(), pngSignature.end(), bytes.bytes.begin());
    Outcome outcome = png ? decodePng(bytes.bytes, *record, extras) : decodeRaw(bytes.bytes, *record, extras);
    if (!outcome) {
        spare = std::move(record);
        return outcome;
    }
    // The record this one replaces, if any, waits for the thread's next file.
    spare = std::move(file.record);
    // Only moves from here on, and they do not throw, so the file cannot end up half replaced.
    file.record = std::move(record);
    file.extras = std::move(extras);
    file.container = png ? MgbaContainer::png : MgbaContainer::raw;
    return Outcome::success();
}

void recycleMgbaFile(MgbaFile& file)
{
    std::unique_ptr<MgbaRecord>& spare = perThread<DecoderMemory>().spare;
    // If the slot is already taken, the reset below frees this record, so a thread holds one spare
    // at most.
    if (!spare) {
        spare = std::move(file.record);
    }
    file.record.reset();
    file.extras.clear();
}

// Needs file.record, which is null after recycleMgbaFile. The screen is used for the PNG container
// only.
std::vector<std::uint8_t> encodeMgbaFile(const MgbaFile& file, std::span<const std::uint8_t> screen)
{
    std::vector<std::uint8_t> record(mgbaRecordBytes);
    encodeMgbaRecord(*file.record, record);
    std::vector<MgbaExtra> extras = file.extras;
    // The emulator writes its items in the order of their tags.
    std::stable_sort(extras.begin(), extras.end(), [](const MgbaExtra& a, const MgbaExtra& b) { return a.tag < b.tag; });
    return file.container == MgbaContainer::png ? encodePng(record, extras, screen) : encodeRaw(record, extras);
}

}  // namespace vantrixer
