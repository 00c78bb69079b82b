#pragma once

// An mGBA state file: the state record (mgba_record.h) in one of the two containers the
// emulator writes. Its front ends write a PNG of the screen (240 x 160, RGB) with the
// record zlib-compressed in a private chunk `gbAs` and one chunk `gbAx` per extra item
// (u32 tag, u32 size, zlib data); without a screenshot the record stands raw, followed,
// when there are extras, by a table of {u32 tag, i32 size, i64 offset} entries ended by a
// zero entry and then the items. The game's battery save travels as the extra of tag 2.

#include "formats/file_bytes.h"
#include "state/mgba_record.h"
#include "state/outcome.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vantrixer {

namespace mgba_extra {
inline constexpr std::uint32_t screenshot = 1;
inline constexpr std::uint32_t savedata = 2;
inline constexpr std::uint32_t cheats = 3;
inline constexpr std::uint32_t rtc = 4;
inline constexpr std::uint32_t creationTime = 0x101;
inline constexpr std::uint32_t creator = 0x102;
}  // namespace mgba_extra

enum class MgbaContainer { png, raw };

struct MgbaExtra {
    std::uint32_t tag = 0;
    std::vector<std::uint8_t> data;
};

struct MgbaFile {
    std::unique_ptr<MgbaRecord> record;
    std::vector<MgbaExtra> extras;  // in the file's order; tags unknown to the emulator are left out
    MgbaContainer container = MgbaContainer::png;

    const MgbaExtra* extra(std::uint32_t tag) const;
};

inline constexpr std::size_t mgbaScreenWidth = 240;
inline constexpr std::size_t mgbaScreenHeight = 160;
inline constexpr std::size_t mgbaScreenBytes = mgbaScreenWidth * mgbaScreenHeight * 3;

// Whether `start` (at least 4 of a file's first 8 bytes) is the beginning of a PNG.
bool isMgbaPngStart(std::span<const std::uint8_t> start);

// How much of a file of `size` bytes that begins with `start` the decoder looks at: all of a
// state file up to the largest one read, none of anything else.
std::size_t mgbaFileReadBytes(std::uint64_t size, std::span<const std::uint8_t> start);

// Whether a file that starts with `start` is one of the emulator's state files: a PNG, or a
// record at least 0x61000 bytes long whose first word is the emulator's magic.
bool isMgbaFileStart(std::span<const std::uint8_t> start, std::uint64_t size);

// The record version of a file that starts with `start`: 0 when it does not say (a PNG).
std::uint32_t mgbaRecordVersionOf(std::span<const std::uint8_t> start);

// Decodes either container into `file`: all or nothing (on failure `file` is as before).
// A damaged chunk, a record that does not inflate to its full size, an extras table that
// points outside the file, or a record of a version newer than 0.10's, is refused.
Outcome decodeMgbaFile(FileBytes bytes, MgbaFile& file);
// Gives the record of a file that is done with back to the calling thread, whose next
// decodeMgbaFile decodes into it: 400 KB not made and faulted in again for every file.
void recycleMgbaFile(MgbaFile& file);

// The record as a 0x61000-byte image and back (the caller has checked the size).
void decodeMgbaRecord(std::span<const std::uint8_t> image, MgbaRecord& record);
void encodeMgbaRecord(const MgbaRecord& record, std::span<std::uint8_t> image);

// `file` in its container: a PNG showing `screen` (240 x 160, RGB, row by row) or the raw
// record with its extras. Throws std::bad_alloc.
std::vector<std::uint8_t> encodeMgbaFile(const MgbaFile& file, std::span<const std::uint8_t> screen);

}  // namespace vantrixer
