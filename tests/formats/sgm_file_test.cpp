/*
 * Checks how .sgm states are written and read: the place of each field in the uncompressed image,
 * the gzip wrapping and its checksum, the trace lines, and what a failed read may touch. A test
 * typically fills a state from a seed number, writes it with the title of a small cartridge file,
 * perhaps edits the inflated image and packs it again, then reads it into a second state and
 * compares the two by field name. The reader keeps buffers between calls, so several tests read
 * files in a chosen order and look for traces of an earlier one.
 */
#include "convert/state_files.h"
#include "formats/vba_file.h"
#include "support/test_support.h"
#include "convert/conversion.h"
#include "translate/mgba_translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

namespace vantrixer {
namespace {

using testing::differingFields;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Where the uncompressed content puts things; the values are the file format's own.
constexpr std::size_t layoutBytes = 739'838;
// A file may stop here and still be read. The 44 bytes that follow, up to soundScaleAt, are the
// sound-extra list, which is taken whole or not at all.
constexpr std::size_t readBytes = 731'738;  // up to the end of the sound list
// The header before it is 4 bytes of version, 16 of title and a 4-byte word, followed by 45
// registers of 4 bytes: 24 + 180 = 204.
constexpr std::size_t coreListAt = 204;
// The list runs for 545 bytes: 17 of fields, the first 512 bytes of the EEPROM data and a 16-byte
// block. A 4-byte size follows at 586,248, then the full data at 586,252.
constexpr std::size_t eepromListAt = 585'703;
constexpr std::size_t eepromDataAt = 586'252;
// The EEPROM data before it is 8,192 bytes long. This list has 16 bytes of fields and then 131,072
// bytes of flash memory, so the sound list starts at 594,444 + 16 + 131,072 = 725,532.
constexpr std::size_t flashListAt = 594'444;
constexpr std::size_t soundListAt = 725'532;
constexpr std::size_t soundScaleAt = 731'782;
constexpr std::size_t trailerWordAt = 731'786;

// Gives the lowest byte first, as the image stores its words: 0x11223344 becomes 44 33 22 11.
Bytes le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// There is no bounds check: at + count must not exceed the size, or the iterators run past the
// end. Callers that take fixed offsets from an image rely on its length.
Bytes slice(const Bytes& bytes, std::size_t at, std::size_t count)
{
    return Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count));
}

// gzip at a chosen level; level 0 stores every byte literally, so that one can be damaged
// without breaking the deflate data.
Bytes gzipAtLevel(const Bytes& plain, int level)
{
    z_stream stream{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own. A failure is reported with ADD_FAILURE because the ASSERT macros cannot be used in a
    // function that returns a value.
    if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ADD_FAILURE() << "deflateInit2 failed";
        return {};
    }
    Bytes packed(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    // One call is enough because the output has at least deflateBound bytes of room. The buffer is
    // then cut to total_out; left at its full length it would carry zero bytes after the trailer.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// The trace lines of a successful read, built from the reader's format strings.
std::string expectedReadTrace(const MachineState& s, std::uint32_t version, const std::string& title)
{
    std::string text = ">> gzfile is opened.\n";
    char line[128];
    std::snprintf(line, sizeof line, ">> version = %d\n", static_cast<int>(version));
    text += line;
    text += ">> rom name = " + title + "\n";
    for (std::size_t i = 0; i < 45; ++i) {
        std::snprintf(line, sizeof line, ">>>> r%d = %.8X\n", static_cast<int>(i),
                      static_cast<unsigned>(s.core.registers[i]));
        text += line;
    }
    // stopState is reduced to 0 or 1 before printing, while intState is printed as the signed
    // number it is, so 6 stays 6 and 0xFFFFFFFF would show as -1.
    std::snprintf(line, sizeof line, ">> stopState / intState = %d / %d\n", s.stopState != 0 ? 1 : 0,
                  static_cast<int>(s.intState));
    text += line;
    std::snprintf(line, sizeof line, ">> eeprom size = %d\n", static_cast<int>(s.eepromSize));
    text += line;
    std::snprintf(line, sizeof line, ">> flash size = %x\n", static_cast<unsigned>(s.flashSize));
    text += line;
    std::snprintf(line, sizeof line, ">> direct sound A timer = %d\n", static_cast<int>(s.directSoundATimer));
    text += line;
    text += s.directSoundAOn != 0 ? ">> direct sound A ON\n" : ">> direct sound A OFF\n";
    return text;
}

// Counts line ends, so text after the last newline would not add to the result.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The fields a `.sgm` read leaves alone: the Vantrix view, the system ROM and what comes
// after the sound list.
// The sound-extra list is read when the file holds it: a file may end after the sound list.
const std::vector<std::string> soundExtra = {"soundExtraBlock0", "soundExtraWord1", "soundExtraWord2",
                                             "soundExtraWord3"};
// The list is used in both directions: a field named here may differ from the source after a read,
// and must still equal its value from before the read. soundScale is here although a written image
// holds it, because the reader leaves it alone. The names must match those differingFields gives,
// letter for letter.
const std::vector<std::string> notCarried = {
    "soundScale",       "core.psrFlags",         "core.blockMode",     "core.blockReserved",
    "core.cpuStateBytes", "core.lcdCyclesCopy",  "core.blockLcdCycles", "core.blockTimerWords",
    "core.ioRegWords",  "core.opaqueState",      "dmaRegisterWords",   "systemRom",
};

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class SgmFile : public ::testing::Test {
protected:
    // The writer takes the title from this file, so it has to exist before the first write. Tests
    // that need another title or length simply write it again.
    void SetUp() override { testing::writeCartridge(cartridge, "GAME TITLE"); }

    // Names are reused within a test: a second write under the same name replaces the first file,
    // so a test that needs several files at once must name each of them. EXPECT lets a failed
    // write still return the path, and the read that follows then fails as well.
    std::filesystem::path write(const MachineState& state, const std::string& name = "game1.sgm")
    {
        const std::filesystem::path file = dir / name;
        std::string trace;
        const Outcome written = writeVbaFile(state, file, cartridge, TraceSink(&trace));
        EXPECT_TRUE(written) << written.reason();
        return file;
    }

    // The uncompressed content of a file written from `state`.
    Bytes imageOf(const MachineState& state)
    {
        return testing::gunzipFile(write(state, "image.sgm"));
    }

    // The default name is overwritten by each call, which suits loops that read one case before
    // storing the next.
    std::filesystem::path store(const Bytes& bytes, const std::string& name = "input.sgm")
    {
        testing::writeBytes(dir / name, bytes);
        return dir / name;
    }

    // Must stay declared before cartridge: members are initialised in the order of their
    // declaration, and the cartridge's path is built from this folder.
    TempDir dir;
    std::filesystem::path cartridge = dir / "game.gba";
};

TEST_F(SgmFile, WriteThenReadGivesBackEveryFieldUpToTheSoundList)
{
    // stopState comes back as 0 or 1; intState, a count of cycles in the emulator, whole.
    struct Flags {
        std::uint8_t stop;
        std::uint32_t interrupt;
        std::uint8_t stopRead;
    };
    // The three rows cover a stop value above 1, which comes back as 1, a zero, which stays zero,
    // and a full 32-bit interrupt count, which must not be shortened or turned into a flag.
    for (const Flags flags : {Flags{2, 0, 1}, Flags{0, 7, 0}, Flags{1, 0xFFFFFFFF, 1}}) {
        auto source = testing::variedState(11);
        auto target = testing::freshState();
        ASSERT_TRUE(source && target);
        source->stopState = flags.stop;
        source->intState = flags.interrupt;

        SgmFileInfo info;
        const Outcome read = readVbaFile(*target, write(*source), TraceSink(), &info);
        ASSERT_TRUE(read) << read.reason();
        EXPECT_EQ(target->stopState, flags.stopRead);
        EXPECT_EQ(target->intState, flags.interrupt);
        EXPECT_TRUE(target->soundFromSgm);
        EXPECT_EQ(info.version, 8u);
        EXPECT_EQ(info.title, "GAME TITLE");
        EXPECT_TRUE(info.compressed);
        EXPECT_TRUE(info.checksumVerified);

        // The value read has been checked by now. Putting the source's value back keeps the
        // expected change from 2 to 1 out of the field comparison.
        target->stopState = source->stopState;
        const auto differences = differingFields(*target, *source);
        for (const std::string& name : differences) {
            EXPECT_TRUE(contains(notCarried, name)) << name << " did not come back";
        }
        // The check above would also pass if the reader overwrote a field it is not meant to
        // carry. Comparing with a fresh state closes that gap, since the target started out as
        // one.
        const auto fresh = testing::freshState();
        for (const std::string& name : differingFields(*target, *fresh)) {
            EXPECT_FALSE(contains(notCarried, name)) << name << " was changed by the read";
        }
    }
}

TEST_F(SgmFile, WrittenImageHoldsEachFieldAtItsOffset)
{
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    // Words with four different bytes reveal a wrong byte order, and the areas get different first
    // bytes so that two swapped ones are noticed. Fields that are not set here, such as cpuMode or
    // eepromSize, are expected with their initial values.
    MachineState& s = *state;
    s.core.registers[0] = 0x11223344;
    s.core.registers[44] = 0xA1B2C3D4;
    s.ioRegs[0] = 0xBEEF;
    s.lcdCycles = 0x01020304;
    s.flagC = 0x5A;
    s.saveType = 0x0BADF00D;
    // The image must hold this 2 unchanged, in four bytes. The reduction to 0 or 1 belongs to the
    // read, not to the write.
    s.stopState = 2;
    s.intState = 1;
    s.internalRam.bytes()[0] = 0x31;
    s.paletteRam.bytes()[0] = 0x32;
    s.workRam.bytes()[0] = 0x33;
    s.videoRam.bytes()[0] = 0x34;
    s.objectRam.bytes()[0] = 0x35;
    s.pixelBuffer.bytes()[0] = 0x36;
    s.ioMemory.bytes()[0] = 0x37;
    s.eepromWord0 = 0xCAFEBABE;
    s.eepromData[0] = 0x77;
    s.eepromBlock6[15] = 0x78;
    s.flashData.bytes()[0] = 0x66;
    // This is the last byte of the 128 KiB, and it lands at 725,531, directly before the sound
    // list. It shows that the whole area is written although flashSize still says 0x10000.
    s.flashData.bytes()[131'071] = 0x65;
    s.directSoundAOn = 5;
    s.directSoundATimer = 0x12345678;
    s.soundBlock70[0] = 0x99;

    const Bytes image = imageOf(s);
    // The slices below do not check their bounds, so a wrong length has to end the test here.
    ASSERT_EQ(image.size(), layoutBytes);

    struct Expected {
        const char* what;
        std::size_t offset;
        Bytes bytes;
    };
    // Offsets come in two forms, from the start of the image or from the start of a list. For
    // example, registers[44] lies 44 * 4 = 176 bytes after the first register, at 200.
    const Expected table[] = {
        {"version", 0, le32(8)},
        {"title", 4, {'G', 'A', 'M', 'E', ' ', 'T', 'I', 'T', 'L', 'E', 0, 0, 0, 0, 0, 0}},
        {"headerWord", 20, le32(0)},
        {"registers[0]", 24, le32(0x11223344)},
        {"registers[44]", 24 + 176, le32(0xA1B2C3D4)},
        {"ioRegs[0]", coreListAt, {0xEF, 0xBE}},
        {"lcdCycles", coreListAt + 159, le32(0x01020304)},
        {"flagC", coreListAt + 250, {0x5A}},
        {"armState, coreByte111", coreListAt + 253, {1, 1}},
        {"cpuMode", coreListAt + 259, le32(0x1F)},
        {"saveType", coreListAt + 263, le32(0x0BADF00D)},
        {"stopState", 471, le32(2)},
        {"intState", 475, le32(1)},
        {"internalRam", 479, {0x31}},
        {"paletteRam", 33'247, {0x32}},
        {"workRam", 34'271, {0x33}},
        {"videoRam", 296'415, {0x34}},
        {"objectRam", 427'487, {0x35}},
        {"pixelBuffer", 428'511, {0x36}},
        {"ioMemory", 584'679, {0x37}},
        {"eepromWord0", eepromListAt, le32(0xCAFEBABE)},
        {"eepromData in the list", eepromListAt + 17, {0x77}},
        {"eepromBlock6", eepromListAt + 529 + 15, {0x78}},
        {"eepromSize", 586'248, le32(512)},
        {"eepromData", eepromDataAt, {0x77}},
        {"flashSize", flashListAt + 8, le32(0x10000)},
        {"flashData", flashListAt + 16, {0x66}},
        {"flashData end", flashListAt + 16 + 131'071, {0x65}},
        {"soundWord0", soundListAt, le32(1)},
        {"soundWord2, soundWord3", soundListAt + 8, {0xF8, 0x02, 0, 0, 0xF8, 0x02, 0, 0}},
        {"soundWord43", soundListAt + 172, le32(0x7F)},
        {"soundWord53", soundListAt + 212, le32(0x3FF)},
        {"directSoundAOn", soundListAt + 232, {5}},
        {"directSoundATimer", soundListAt + 233, le32(0x12345678)},
        {"soundBlock70", soundListAt + 4'736, {0x99}},
        {"soundScale", soundScaleAt, le32(2)},
    };
    for (const Expected& e : table) {
        EXPECT_EQ(slice(image, e.offset, e.bytes.size()), e.bytes) << e.what << " at " << e.offset;
    }
    EXPECT_TRUE(std::all_of(image.begin() + 731'738, image.begin() + soundScaleAt,
                            [](std::uint8_t b) { return b == 0; }))
        << "the sound-extra list starts out zero";
    // The closing part is 739,838 - 731,786 = 8,052 bytes long.
    EXPECT_TRUE(std::all_of(image.begin() + trailerWordAt, image.end(), [](std::uint8_t b) { return b == 0; }))
        << "trailerWord, trailerBlock and endBlock are zero";
}

TEST_F(SgmFile, FullEepromBlockDecidesOverTheListImage)
{
    auto source = testing::variedState(3);
    auto target = testing::freshState();
    ASSERT_TRUE(source && target);
    Bytes image = imageOf(*source);
    // The first 512 EEPROM bytes are in the image twice. Inverting the copy in the list makes each
    // of them differ from the full block, so even a single byte taken from the list would show.
    for (std::size_t i = 0; i < 512; ++i) {
        image[eepromListAt + 17 + i] = static_cast<std::uint8_t>(~image[eepromDataAt + i]);
    }
    ASSERT_TRUE(readVbaFile(*target, store(testing::gzipBytes(image)), TraceSink()));
    EXPECT_EQ(target->eepromData, source->eepromData);
}

TEST_F(SgmFile, ReadsTheLayoutUncompressedAndCutAfterTheSoundList)
{
    auto source = testing::variedState(4);
    ASSERT_TRUE(source);
    const Bytes image = imageOf(*source);
    const Bytes upToSound = slice(image, 0, readBytes);
    struct Case {
        const char* what;
        Bytes file;
        bool compressed;
        bool holdsSoundExtra;
    };
    const Case cases[] = {
        {"uncompressed", image, false, true},
        {"uncompressed, ending after the sound list", upToSound, false, false},
        {"gzip, ending after the sound list", testing::gzipBytes(upToSound), true, false},
        // 24 bytes of the sound-extra list's 44: it keeps what it held
        {"gzip, ending inside the sound-extra list", testing::gzipBytes(slice(image, 0, readBytes + 24)), true, false},
    };
    for (const Case& c : cases) {
        auto target = testing::freshState();
        ASSERT_TRUE(target);
        SgmFileInfo info;
        const Outcome read = readVbaFile(*target, store(c.file), TraceSink(), &info);
        ASSERT_TRUE(read) << c.what << ": " << read.reason();
        EXPECT_EQ(info.compressed, c.compressed) << c.what;
        // Only gzip carries a checksum, so a file stored uncompressed reads well but must not be
        // reported as verified.
        EXPECT_EQ(info.checksumVerified, c.compressed) << c.what;
        const bool holdsSoundExtra = c.holdsSoundExtra;
        // stopState is let through because the source may hold a value other than 0 and 1, which
        // the read reduces.
        for (const std::string& name : differingFields(*target, *source)) {
            EXPECT_TRUE(contains(notCarried, name) || name == "stopState" ||
                        (!holdsSoundExtra && contains(soundExtra, name)))
                << c.what << ": " << name;
        }
        // With 24 of the 44 bytes present, a reader that filled fields as far as the data went
        // would change some of them. Comparing with a fresh state shows that none were taken.
        if (!holdsSoundExtra) {
            const auto fresh = testing::freshState();
            for (const std::string& name : differingFields(*target, *fresh)) {
                EXPECT_FALSE(contains(soundExtra, name)) << c.what << ": " << name << " was changed";
            }
        }
    }
}

TEST_F(SgmFile, DamagedOrShortFilesFailAndLeaveTheStateAsItWas)
{
    auto source = testing::variedState(5);
    ASSERT_TRUE(source);
    const Bytes image = imageOf(*source);
    const Bytes packed = testing::gzipBytes(image);
    // Makes sure the positions used below, such as the 64 bytes from one third on and the last 8,
    // lie within the file and do not overlap.
    ASSERT_GT(packed.size(), 1'000u);

    const auto cut = [](const Bytes& bytes, std::size_t count) { return slice(bytes, 0, count); };
    const auto damaged = [&](std::size_t at, std::size_t count) {
        Bytes bytes = packed;
        std::fill_n(bytes.begin() + static_cast<long>(at), count, 0xFF);
        return bytes;
    };
    // A gzip trailer is 8 bytes, the CRC-32 of the content and then its length, both with the
    // lowest byte first. So 8 from the end is the first byte of the checksum and 4 from the end
    // the first byte of the length.
    const auto flipped = [&](std::size_t fromEnd) {
        Bytes bytes = packed;
        bytes[bytes.size() - fromEnd] ^= 0x01;
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes file;
        Failure kind;
    };
    // The kind of failure depends on the wrapping. A gzip stream that breaks off is damaged, while
    // uncompressed content that breaks off is too short, since nothing in it tells where it should
    // have ended.
    const Case cases[] = {
        {"empty file", {}, Failure::tooShort},
        {"gzip header only", cut(packed, 10), Failure::damaged},
        {"gzip cut in the middle", cut(packed, packed.size() / 2), Failure::damaged},
        {"gzip without its trailer", cut(packed, packed.size() - 8), Failure::damaged},
        {"gzip one byte short", cut(packed, packed.size() - 1), Failure::damaged},
        {"deflate data overwritten", damaged(packed.size() / 3, 64), Failure::damaged},
        {"checksum in the trailer changed", flipped(8), Failure::damaged},
        {"length in the trailer changed", flipped(4), Failure::damaged},
        {"uncompressed, one byte short of the sound list", cut(image, readBytes - 1), Failure::tooShort},
        {"uncompressed, cut inside workRam", cut(image, 100'000), Failure::tooShort},
    };
    // A target whose areas are blocks of its own, and one whose areas are the image of a file
    // read before (the reader hands that over): a failed read leaves either as it was.
    const auto own = testing::variedState(6);
    const auto earlierSource = testing::variedState(6);
    ASSERT_TRUE(own && earlierSource);
    earlierSource->stopState = 1;  // comes back as 0 or 1
    const std::filesystem::path earlier = write(*earlierSource, "earlier.sgm");
    for (const Case& c : cases) {
        for (const bool readBefore : {false, true}) {
            auto target = readBefore ? testing::freshState() : testing::variedState(6);
            ASSERT_TRUE(target);
            // The earlier file is read only when readBefore is set; otherwise the left side is
            // already true and the read is skipped.
            ASSERT_TRUE(!readBefore || readVbaFile(*target, earlier, TraceSink()));
            const Outcome read = readVbaFile(*target, store(c.file), TraceSink());
            EXPECT_FALSE(read) << c.what;
            EXPECT_EQ(read.failure(), c.kind) << c.what << ": " << read.reason();
            EXPECT_FALSE(read.reason().empty()) << c.what;
            // A state that was read before is compared with the source of that earlier file. The
            // fields a .sgm does not carry are then dropped, because the target kept its fresh
            // values there.
            std::vector<std::string> changed = differingFields(*target, readBefore ? *earlierSource : *own);
            if (readBefore) {
                std::erase_if(changed, [](const std::string& name) { return contains(notCarried, name); });
            }
            // The message calls front() on a vector that is empty when the check passes. This
            // works because googletest evaluates the streamed operands only when the check fails.
            EXPECT_TRUE(changed.empty()) << c.what << " changed " << changed.front()
                                         << (readBefore ? " of a state read from a file before" : "");
        }
    }

    // The same seed gives equal states, so a second one serves as the record of what the target
    // held before the call.
    auto target = testing::variedState(6);
    const auto reference = testing::variedState(6);
    const Outcome missing = readVbaFile(*target, dir / "missing.sgm", TraceSink());
    EXPECT_EQ(missing.failure(), Failure::cannotOpen);
    EXPECT_TRUE(differingFields(*target, *reference).empty());
}

TEST_F(SgmFile, StatesReadInTurnOnOneThreadEachHoldTheirOwnFile)
{
    // The fields a read carries that differ from its source: none, when it holds that file.
    const auto lost = [](const MachineState& state, const MachineState& source) {
        std::vector<std::string> carried = differingFields(state, source);
        std::erase_if(carried, [](const std::string& name) { return contains(notCarried, name); });
        return carried;
    };
    const auto a = testing::variedState(21);
    const auto b = testing::variedState(22);
    const auto c = testing::variedState(23);
    auto x = testing::freshState();
    auto y = testing::freshState();
    ASSERT_TRUE(a && b && c && x && y);
    for (MachineState* source : {a.get(), b.get(), c.get()}) {
        source->stopState = 1;  // comes back as 0 or 1
    }
    const std::pair<const MachineState*, std::filesystem::path> files[] = {
        {a.get(), write(*a, "a.sgm")}, {b.get(), write(*b, "b.sgm")}, {c.get(), write(*c, "c.sgm")}};

    // x and y in turn, each read again over what it held; last x given its initial values
    // again first, as a batch worker does between files.
    struct Step {
        MachineState* target;
        std::size_t file;
        bool resetFirst;
    };
    // Held files after each step: x has a; y has b; x has c while y keeps b; y has a while x keeps
    // c; x has b while y keeps a. The first step has to read into x, since heldByX is used without
    // a null check.
    const Step steps[] = {{x.get(), 0, false}, {y.get(), 1, false}, {x.get(), 2, false},
                          {y.get(), 0, false}, {x.get(), 1, true}};
    const MachineState* heldByX = nullptr;
    const MachineState* heldByY = nullptr;
    for (const Step& step : steps) {
        if (step.resetFirst) {
            resetMachineState(*step.target);
        }
        ASSERT_TRUE(readVbaFile(*step.target, files[step.file].second, TraceSink()));
        (step.target == x.get() ? heldByX : heldByY) = files[step.file].first;
        // Both states are checked after each step, not just the one read, because a reused buffer
        // would damage the other one. The step's number in the message comes from its address, so
        // the loop must take the steps by reference.
        const std::vector<std::string> lostByX = lost(*x, *heldByX);
        EXPECT_TRUE(lostByX.empty()) << "x after step " << (&step - steps) << ": " << lostByX.front();
        if (heldByY != nullptr) {
            const std::vector<std::string> lostByY = lost(*y, *heldByY);
            EXPECT_TRUE(lostByY.empty()) << "y after step " << (&step - steps) << ": " << lostByY.front();
        }
    }

    // Writing into one state's areas reaches no other state.
    for (const MemoryAreaRow& row : memoryAreaRows) {
        const auto bytes = ((*x).*row.area).bytes();
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xA5});
    }
    const std::vector<std::string> lostByY = lost(*y, *heldByY);
    EXPECT_TRUE(lostByY.empty()) << lostByY.front();
}

TEST_F(SgmFile, AStateReadFromBothKindsInTurnKeepsTheAreasEachCarried)
{
    // A .sv0 carries every area but the pixel buffer and the system ROM, and the first half of
    // the flash memory; a .sgm every one but the system ROM. Each read hands its file's image
    // to the state: what the later file does not carry keeps the earlier file's bytes, also
    // once another state on the same thread has been read.
    const auto a = testing::variedState(31);
    const auto b = testing::variedState(32);
    const auto c = testing::variedState(33);
    auto x = testing::freshState();
    auto y = testing::freshState();
    const auto fresh = testing::freshState();
    ASSERT_TRUE(a && b && c && x && y && fresh);
    const std::filesystem::path sgmA = write(*a, "a.sgm");
    const std::filesystem::path sgmC = write(*c, "c.sgm");
    const std::filesystem::path sv0B = dir / "b.sv0";
    ASSERT_TRUE(writeVantrixFile(*b, sv0B, TraceSink()));

    // Takes the state that supplied most areas and the one that supplied what a .sv0 leaves out,
    // the pixel buffer and the second half of the flash memory. After a .sgm alone the two are the
    // same state, so it is passed twice. The system ROM is compared with a fresh state, as neither
    // kind carries it.
    const auto expectAreas = [&](const MachineState& state, const MachineState& sv0Source,
                                 const MachineState& pixelSource, const char* what) {
        for (const MemoryAreaRow& row : memoryAreaRows) {
            const MachineState& source = row.area == &MachineState::systemRom     ? *fresh
                                         : row.area == &MachineState::pixelBuffer ? pixelSource
                                                                                  : sv0Source;
            const auto held = (state.*row.area).bytes();
            const auto expected = (source.*row.area).bytes();
            // Of the flash memory only the first half comes from the .sv0.
            const std::size_t fromSource = row.area == &MachineState::flashData ? 65'536 : held.size();
            // For areas other than the flash memory fromSource is the full length, so this span is
            // empty and the second comparison passes at once.
            const auto rest = (pixelSource.*row.area).bytes().subspan(fromSource);
            EXPECT_TRUE(std::equal(held.begin(), held.begin() + static_cast<long>(fromSource), expected.begin(),
                                   expected.begin() + static_cast<long>(fromSource)) &&
                        std::ranges::equal(held.subspan(fromSource), rest))
                << what << ": area with map entry " << row.memoryMapEntry
                << (row.area == &MachineState::flashData ? " (the flash memory)" : "");
        }
    };
    ASSERT_TRUE(readVbaFile(*x, sgmA, TraceSink()));
    ASSERT_TRUE(readVantrixFile(*x, sv0B));
    expectAreas(*x, *b, *a, "x: .sgm then .sv0");
    ASSERT_TRUE(readVbaFile(*y, sgmC, TraceSink()));
    expectAreas(*y, *c, *c, "y: .sgm");
    expectAreas(*x, *b, *a, "x after y was read");
    // y now gives up or refills the image it took from c. x is checked again right after, since it
    // must not be looking at the same bytes.
    ASSERT_TRUE(readVantrixFile(*y, sv0B));
    expectAreas(*x, *b, *a, "x after y was read from both");
    ASSERT_TRUE(readVbaFile(*x, sgmC, TraceSink()));
    expectAreas(*y, *b, *c, "y: .sgm then .sv0");
    expectAreas(*x, *c, *c, "x: .sgm, .sv0, .sgm");
}

// The flash memory is an area that a .sgm read views in the file's image and a .sv0 read
// fills half of: after each sequence of reads (and of the translation of an mGBA state,
// which fills it in place) it holds what each part last came from, also once other reads on
// the same thread have reused the images, and a .sgm written from it carries it whole.
TEST_F(SgmFile, TheFlashMemoryHoldsWhatEachReadOfASequenceLastCarried)
{
    constexpr std::size_t half = 65'536;
    const auto a = testing::variedState(41);
    const auto b = testing::variedState(42);
    const auto c = testing::variedState(43);
    const auto fresh = testing::freshState();
    ASSERT_TRUE(a && b && c && fresh);
    const std::filesystem::path sgmA = write(*a, "a.sgm");
    const std::filesystem::path sgmC = write(*c, "c.sgm");
    const std::filesystem::path sv0B = dir / "b.sv0";
    ASSERT_TRUE(writeVantrixFile(*b, sv0B, TraceSink()));
    const Bytes packedA = testing::readBytes(sgmA);
    // The damaged .sgm and the short .sv0 are cut from good files, so a read gets some way into
    // real content before it has to fail. The .sv0 must be longer than 400,000 bytes, as slice
    // does not check.
    const std::filesystem::path damagedSgm = store(slice(packedA, 0, packedA.size() / 2), "damaged.sgm");
    const std::filesystem::path shortSv0 = store(slice(testing::readBytes(sv0B), 0, 400'000), "short.sv0");
    // A 128 KiB flash chip's battery save, as an mGBA state carries it.
    const auto record = makeMgbaRecord();
    // The record supplies the save type and the battery is passed beside it. At 0x20000 bytes it
    // fills both halves of the flash memory, unlike a .sv0.
    ASSERT_TRUE(record);
    record->savedata.type = 3;
    Bytes battery(0x20000);
    for (std::size_t i = 0; i < battery.size(); ++i) {
        battery[i] = static_cast<std::uint8_t>(i * 13 + 7);
    }

    enum class Step { sgmA, sv0B, sgmC, damagedSgm, shortSv0, mgba };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // These spans own nothing: they point into the source states and the battery, which
        // therefore must outlive the table and stay unchanged during the test.
        std::span<const std::uint8_t> firstHalf;  // what the flash memory then holds
        std::span<const std::uint8_t> secondHalf;
    };
    const auto firstOf = [&](const MachineState& s) { return s.flashData.bytes().first(half); };
    const auto secondOf = [&](const MachineState& s) { return s.flashData.bytes().subspan(half); };
    const std::span<const std::uint8_t> translated(battery);
    // Each row can be worked out half by half. In the third, the .sgm sets both halves from a,
    // then the .sv0 replaces the first with b, leaving b and a. Failed reads change neither half,
    // and after a lone .sv0 the second half still has its fresh content.
    const Case cases[] = {
        {"a .sgm", {Step::sgmA}, firstOf(*a), secondOf(*a)},
        {"a .sv0 alone", {Step::sv0B}, firstOf(*b), secondOf(*fresh)},
        {".sgm then .sv0", {Step::sgmA, Step::sv0B}, firstOf(*b), secondOf(*a)},
        {".sgm, .sv0, .sgm", {Step::sgmA, Step::sv0B, Step::sgmC}, firstOf(*c), secondOf(*c)},
        {".sgm, then a damaged .sgm and a short .sv0", {Step::sgmA, Step::damagedSgm, Step::shortSv0},
         firstOf(*a), secondOf(*a)},
        {".sgm, .sv0, then a damaged .sgm", {Step::sgmA, Step::sv0B, Step::damagedSgm}, firstOf(*b), secondOf(*a)},
        {".sgm, then an mGBA state", {Step::sgmA, Step::mgba}, translated.first(half), translated.subspan(half)},
        {"an mGBA state, then .sv0", {Step::mgba, Step::sv0B}, firstOf(*b), translated.subspan(half)},
    };
    const auto holds = [](const MachineState& s, std::span<const std::uint8_t> first,
                          std::span<const std::uint8_t> second) {
        const auto flash = s.flashData.bytes();
        return std::ranges::equal(flash.first(half), first) && std::ranges::equal(flash.subspan(half), second);
    };
    for (const Case& c : cases) {
        auto x = testing::freshState();
        auto other = testing::freshState();
        ASSERT_TRUE(x && other);
        // The steps run on one state without a reset between them, so what an earlier step left
        // behind is part of the expected result.
        for (const Step step : c.steps) {
            switch (step) {
            case Step::sgmA: ASSERT_TRUE(readVbaFile(*x, sgmA, TraceSink())) << c.what; break;
            case Step::sgmC: ASSERT_TRUE(readVbaFile(*x, sgmC, TraceSink())) << c.what; break;
            case Step::sv0B: ASSERT_TRUE(readVantrixFile(*x, sv0B)) << c.what; break;
            case Step::damagedSgm: ASSERT_FALSE(readVbaFile(*x, damagedSgm, TraceSink())) << c.what; break;
            case Step::shortSv0: ASSERT_FALSE(readVantrixFile(*x, shortSv0)) << c.what; break;
            case Step::mgba: translateMgbaToVba(*record, battery, *x); break;
            }
        }
        EXPECT_TRUE(holds(*x, c.firstHalf, c.secondHalf)) << c.what;
        // Another state read on this thread takes the images x let go back and fills them.
        ASSERT_TRUE(readVbaFile(*other, sgmC, TraceSink()));
        ASSERT_TRUE(readVantrixFile(*other, sv0B));
        ASSERT_TRUE(readVbaFile(*other, sgmA, TraceSink()));
        EXPECT_TRUE(holds(*x, c.firstHalf, c.secondHalf)) << c.what << ", after another state's reads";
        // Going through a file shows that the writer takes both halves from where they lie now,
        // even when they came from different reads.
        auto written = testing::freshState();
        ASSERT_TRUE(written);
        ASSERT_TRUE(readVbaFile(*written, write(*x, "x.sgm"), TraceSink())) << c.what;
        EXPECT_TRUE(holds(*written, c.firstHalf, c.secondHalf)) << c.what << ", written as a .sgm";
    }
}

TEST_F(SgmFile, TraceLinesOfReadingAndWriting)
{
    struct Case {
        const char* what;
        std::string title;  // 16 bytes without a zero byte print as exactly 16 characters
        bool varied;
    };
    for (const Case& c : {Case{"initial state", "GAME", false}, Case{"full title", "ABCDEFGHIJKLMNOP", true}}) {
        testing::writeCartridge(cartridge, c.title);
        auto source = c.varied ? testing::variedState(8) : testing::freshState();
        ASSERT_TRUE(source);
        if (c.varied) {
            // These values test the number formats: 0 must print as eight zeros and 0xDEADBEEF in
            // capitals, the flash size as 20000 in hexadecimal without a prefix, and the timer
            // value 0xFFFFFFFE as -2.
            source->core.registers[0] = 0;
            source->core.registers[1] = 0xDEADBEEF;
            source->stopState = 2;
            source->intState = 6;  // traced as the count it is
            source->eepromSize = 8'192;
            source->flashSize = 0x20000;
            source->directSoundATimer = 0xFFFFFFFE;
            source->directSoundAOn = 5;
        }
        std::string writeTrace;
        const std::filesystem::path file = dir / "traced.sgm";
        ASSERT_TRUE(writeVbaFile(*source, file, cartridge, TraceSink(&writeTrace)));
        // The writer spells the label with an underscore and the reader with a space. The two are
        // compared exactly, so they must not be made alike.
        EXPECT_EQ(writeTrace, ">> rom_name = " + c.title + "\n") << c.what;

        auto target = testing::freshState();
        ASSERT_TRUE(target);
        std::string readTrace;
        ASSERT_TRUE(readVbaFile(*target, file, TraceSink(&readTrace)));
        EXPECT_EQ(lineCount(readTrace), 53u) << c.what;
        EXPECT_EQ(readTrace, expectedReadTrace(*source, 8, c.title)) << c.what;
    }
}

TEST_F(SgmFile, FailedReadTracesTheValuesTheStateStillHolds)
{
    auto state = testing::variedState(9);
    ASSERT_TRUE(state);
    // With 1 here the state's value and the traced value agree, so the expected text can be built
    // from the state directly.
    state->stopState = 1;
    state->intState = 0;
    std::string trace;
    EXPECT_FALSE(readVbaFile(*state, dir / "missing.sgm", TraceSink(&trace)));
    ASSERT_EQ(lineCount(trace), 53u);
    EXPECT_EQ(trace.substr(0, trace.find('\n') + 1), ">> fail to open gzfile.\n");
    // After the header lines, the same lines a successful read of this state would print.
    const std::string expected = expectedReadTrace(*state, 0, "");
    // Cuts off the opening, version and title lines, which differ between a failed and a
    // successful read. The text must contain a line for r0, otherwise find gives npos and substr
    // throws.
    const auto fromRegisters = [](const std::string& text) { return text.substr(text.find(">>>> r0 =")); };
    EXPECT_EQ(fromRegisters(trace), fromRegisters(expected));
}

TEST_F(SgmFile, MissingCartridgePrintsNothingAndCreatesNothing)
{
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    std::string trace;
    // The cartridge has to be opened before the output is created and before a line is traced. In
    // the other order, an empty out.sgm or a title line would be left behind.
    const Outcome written = writeVbaFile(*state, dir / "out.sgm", dir / "missing.gba", TraceSink(&trace));
    EXPECT_FALSE(written);
    EXPECT_EQ(written.failure(), Failure::cannotOpen);
    EXPECT_EQ(trace, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.sgm"));
    // Counting the entries of the folder also catches a temporary file left under some other name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "only the cartridge";
}

TEST_F(SgmFile, CartridgeEndingWithItsTitleGivesTheWholeTitle)
{
    // The title field of a GBA cartridge starts at 160, and the writer takes 16 bytes from there.
    // A file of 176 bytes ends exactly with the last of them, so a reader that asked for more of
    // the header would fail.
    testing::writeCartridge(cartridge, "ABCDEFGHIJKLMNOP", 176);
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    std::string trace;
    const Outcome written = writeVbaFile(*state, dir / "short.sgm", cartridge, TraceSink(&trace));
    ASSERT_TRUE(written) << written.reason();
    EXPECT_EQ(trace, ">> rom_name = ABCDEFGHIJKLMNOP\n");
    const Bytes title = slice(testing::gunzipFile(dir / "short.sgm"), 4, 16);
    EXPECT_EQ(std::string(title.begin(), title.end()), "ABCDEFGHIJKLMNOP");
}

TEST_F(SgmFile, OutputThatCannotBeCreatedFailsAfterTheTitleLine)
{
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    std::string trace;
    // The cartridge is read and its title traced before the output is opened, hence the title line
    // despite the failure. The missing parent folder must not be created on the way.
    const Outcome written = writeVbaFile(*state, dir / "no-such-folder" / "out.sgm", cartridge, TraceSink(&trace));
    EXPECT_FALSE(written);
    EXPECT_EQ(written.failure(), Failure::cannotCreate);
    EXPECT_EQ(trace, ">> rom_name = GAME TITLE\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

// --- the gzip trailer's checksum ---

TEST_F(SgmFile, FlippedBitInWorkRamFailsTheChecksumAndTheSameFileUndamagedReads)
{
    auto source = testing::variedState(12);
    ASSERT_TRUE(source);
    const Bytes marker = {0x4D, 0x41, 0x52, 0x4B, 0x45, 0x52, 0x20, 0x69, 0x6E, 0x20, 0x77, 0x6F, 0x72, 0x6B, 0x52, 0x41};
    std::copy(marker.begin(), marker.end(), source->workRam.bytes().begin() + 5'000);
    // Level 0 copies the content into stored blocks, so the marker can be searched for in the
    // packed file. Changing a bit there leaves the deflate structure valid, and only the checksum
    // at the end can tell.
    const Bytes packed = gzipAtLevel(imageOf(*source), 0);
    const auto at = std::search(packed.begin(), packed.end(), marker.begin(), marker.end());
    ASSERT_NE(at, packed.end()) << "level 0 stores workRam literally";
    Bytes damaged = packed;
    damaged[static_cast<std::size_t>(at - packed.begin()) + 3] ^= 0x10;

    auto target = testing::variedState(13);
    const auto reference = testing::variedState(13);
    ASSERT_TRUE(target && reference);
    const Outcome bad = readVbaFile(*target, store(damaged, "damaged.sgm"), TraceSink());
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.failure(), Failure::damaged) << bad.reason();
    EXPECT_TRUE(differingFields(*target, *reference).empty());
    // The conversion reads the same damaged file and must stop at that stage, before the output is
    // created.
    const ConversionResult converted = convertVbaToVantrix(*target, dir / "damaged.sgm", dir / "damaged.sv0", TraceSink());
    EXPECT_EQ(converted.failedAt, ConversionResult::Stage::read);
    EXPECT_FALSE(std::filesystem::exists(dir / "damaged.sv0")) << "nothing is written";

    SgmFileInfo info;
    const Outcome good = readVbaFile(*target, store(packed, "intact.sgm"), TraceSink(), &info);
    ASSERT_TRUE(good) << good.reason();
    EXPECT_TRUE(info.checksumVerified);
    EXPECT_TRUE(std::equal(target->workRam.bytes().begin(), target->workRam.bytes().end(),
                           source->workRam.bytes().begin()));
}

TEST_F(SgmFile, LongerClosingBlocksReadAndVerify)
{
    auto source = testing::variedState(14);
    ASSERT_TRUE(source);
    Bytes image = imageOf(*source);
    // This is the low byte of the version word, which held 8.
    image[0] = 9;  // the later emulator version writes 8,452 zero bytes after soundScale
    // The image grows to 731,786 + 8,452 = 740,238 bytes, 400 more than the version 8 layout. The
    // reader must accept the longer end and still check the checksum over it.
    image.resize(trailerWordAt + 8'452, 0);
    auto target = testing::freshState();
    ASSERT_TRUE(target);
    SgmFileInfo info;
    const Outcome read = readVbaFile(*target, store(testing::gzipBytes(image)), TraceSink(), &info);
    ASSERT_TRUE(read) << read.reason();
    EXPECT_EQ(info.version, 9u);
    EXPECT_TRUE(info.checksumVerified);
    EXPECT_EQ(target->soundBlock70, source->soundBlock70);
}

// Content after the layout is inflated too, far past the closing blocks, so that the
// checksum covers all of it.
TEST_F(SgmFile, ChecksumIsCheckedAfterLongTrailingContent)
{
    auto source = testing::variedState(15);
    ASSERT_TRUE(source);
    Bytes image = imageOf(*source);
    // The added 921,600 bytes leave the content at 1,661,438 bytes, below the 1,780,314 at which
    // the reader refuses a file as too large. Any failure here is therefore about the checksum.
    image.resize(image.size() + 900 * 1024, 0);
    const Bytes packed = testing::gzipBytes(image);
    Bytes damaged = packed;
    damaged[damaged.size() - 8] ^= 0x01;

    auto target = testing::variedState(16);
    const auto reference = testing::variedState(16);
    ASSERT_TRUE(target && reference);
    const Outcome bad = readVbaFile(*target, store(damaged, "damaged.sgm"), TraceSink());
    EXPECT_EQ(bad.failure(), Failure::damaged) << bad.reason();
    EXPECT_TRUE(differingFields(*target, *reference).empty());

    SgmFileInfo info;
    const Outcome good = readVbaFile(*target, store(packed, "intact.sgm"), TraceSink(), &info);
    ASSERT_TRUE(good) << good.reason();
    EXPECT_TRUE(info.checksumVerified);
}

}  // namespace
}  // namespace vantrixer

namespace vantrixer {
namespace {

// --- what the one-call inflate leaves to the streaming reader, and the size bound ---

// A stored gzip member of `plain` whose header carries the flags in `flags`; with the header
// checksum flag set, `headerCrc` is stored as its checksum (its low 16 bits).
Bytes storedMember(const Bytes& plain, std::uint8_t flags = 0, std::optional<std::uint32_t> headerCrc = {})
{
    // This is the fixed 10-byte gzip header with no time set and an unknown system. Of the flags,
    // only 0x02 is followed up below; another one would announce a field that is not written here.
    Bytes member = {0x1F, 0x8B, 8, flags, 0, 0, 0, 0, 0, 0xFF};
    if ((flags & 0x02) != 0) {
        const std::uint32_t crc = headerCrc.value_or(static_cast<std::uint32_t>(crc32(0, member.data(), 10)));
        member.push_back(static_cast<std::uint8_t>(crc));
        member.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    // A stored block holds at most 65,535 bytes, so a whole image of 739,838 takes 12 of them, the
    // last with 18,953. The test for at == 0 gives empty content one empty block, without which
    // the member would have no final block.
    for (std::size_t at = 0; at == 0 || at < plain.size(); at += 65'535) {
        const std::size_t count = std::min<std::size_t>(plain.size() - at, 65'535);
        const bool last = at + count >= plain.size();
        member.push_back(last ? 1 : 0);
        // A stored block gives its length and then the inverse of that length, each in two bytes
        // with the low one first. An inflater rejects the block when the two do not match.
        const Bytes header = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                              static_cast<std::uint8_t>(~count), static_cast<std::uint8_t>(~count >> 8)};
        member.insert(member.end(), header.begin(), header.end());
        member.insert(member.end(), plain.begin() + static_cast<long>(at), plain.begin() + static_cast<long>(at + count));
    }
    const Bytes crc = le32(static_cast<std::uint32_t>(crc32(0, plain.data(), static_cast<uInt>(plain.size()))));
    const Bytes length = le32(static_cast<std::uint32_t>(plain.size()));
    member.insert(member.end(), crc.begin(), crc.end());
    member.insert(member.end(), length.begin(), length.end());
    return member;
}

// Takes the first part by value, so a caller can join several endings to the same packed file
// without changing it.
Bytes joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class SgmStream : public SgmFile {};

TEST_F(SgmStream, FilesTheFastInflateDoesNotSettleAreJudgedAsBefore)
{
    auto source = testing::variedState(21);
    ASSERT_TRUE(source);
    const Bytes image = imageOf(*source);
    const Bytes packed = testing::gzipBytes(image);
    const Bytes headerCrcFlagged = storedMember(image, 0x02);
    struct Case {
        const char* what;
        Bytes file;
        Failure kind;  // none: read
        const char* reason;
    };
    // Bytes after a member that do not start another one are ignored, but once a second gzip
    // header is there that member must be complete. The 12 bytes used here are its header and 2
    // bytes of data. A member that is whole but holds too little is too short, not damaged.
    const Case cases[] = {
        // Read on as one stream, as the emulator's own reader does.
        {"two members", joined(packed, testing::gzipBytes(Bytes(100, 0))), Failure::none, ""},
        {"bytes after the member", joined(packed, Bytes(40, 0xEE)), Failure::none, ""},
        {"zeros padding it to 512 bytes", joined(packed, Bytes(512 - packed.size() % 512, 0)), Failure::none, ""},
        {"a second member cut short", joined(packed, slice(testing::gzipBytes(Bytes(100, 0)), 0, 12)),
         Failure::damaged, "the compressed data is cut short before its end"},
        {"header checksum right", headerCrcFlagged, Failure::none, ""},
        {"header checksum right, ending after the sound list", storedMember(slice(image, 0, readBytes), 0x02),
         Failure::none, ""},
        {"header checksum wrong", storedMember(image, 0x02, 0x1234), Failure::damaged,
         "the compressed data is damaged (header crc mismatch)"},
        {"a complete member holding part of the layout", storedMember(slice(image, 0, 5'000)),
         Failure::tooShort, "the compressed data is cut short: it holds 5,000 of the 731,738 bytes a save state has"},
        {"a complete empty member", storedMember({}), Failure::tooShort,
         "the compressed data ends before any of the save state"},
    };
    for (const Case& c : cases) {
        auto target = testing::variedState(22);
        const auto reference = testing::variedState(22);
        ASSERT_TRUE(target && reference);
        const Outcome read = readVbaFile(*target, store(c.file), TraceSink());
        EXPECT_EQ(read.failure(), c.kind) << c.what << ": " << read.reason();
        EXPECT_EQ(read.reason(), c.reason) << c.what;
        if (read) {
            EXPECT_EQ(target->workRam.bytes()[777], source->workRam.bytes()[777]) << c.what;
            // The slow way reads the sound-extra list too, when the file holds it.
            const bool holdsSoundExtra = c.file.size() > image.size();
            // A stored member is larger than its content, so one with the whole image exceeds
            // 739,838 bytes. The one ending after the sound list comes to 731,738 + 80 = 731,818
            // and stays below, and there the target must keep its own values.
            EXPECT_EQ(target->soundExtraBlock0, (holdsSoundExtra ? *source : *reference).soundExtraBlock0) << c.what;
            EXPECT_EQ(target->soundExtraWord3, (holdsSoundExtra ? *source : *reference).soundExtraWord3) << c.what;
        } else {
            EXPECT_TRUE(differingFields(*target, *reference).empty()) << c.what << " changed the state";
        }
    }
}

// Content that could be a state with its drained tail compresses to well under 2 MiB; a larger
// compressed file is refused before it is read, and one that inflates past the bound as before.
TEST_F(SgmStream, SizeBoundsOfTheCompressedFileAndOfItsContent)
{
    auto source = testing::variedState(23);
    ASSERT_TRUE(source);
    const Bytes image = imageOf(*source);
    const auto padded = [&](std::size_t contentBytes) {
        Bytes content = image;
        content.resize(contentBytes, 0);
        return testing::gzipBytes(content);
    };
    const Bytes valid = testing::gzipBytes(image);
    // The filler is not a gzip header, so it is ignored as bytes after the member. The file's size
    // can be set this way without changing its content.
    const auto paddedFile = [&](std::size_t fileBytes) {
        Bytes file = valid;
        file.resize(fileBytes, 0xEE);
        return file;
    };
    // That is 731,738 + 1,048,576 = 1,780,314 bytes, counted from the end of the sound list and
    // not of the whole layout. Content of 1,780,313 bytes is still read, and one byte more is
    // refused.
    constexpr std::size_t bound = readBytes + (1u << 20);
    struct Case {
        const char* what;
        Bytes file;
        Failure kind;
        std::string reason;
    };
    const Case cases[] = {
        {"content one byte short of the bound", padded(bound - 1), Failure::none, ""},
        {"content reaching the bound", padded(bound), Failure::tooLarge,
         "the compressed data goes on for more than 1,048,576 bytes past the end of a save state: this is not a save state"},
        {"a compressed file of 2 MiB", paddedFile(2u << 20), Failure::none, ""},
        {"a compressed file one byte larger", paddedFile((2u << 20) + 1), Failure::tooLarge,
         "the file holds 2,097,153 bytes; a compressed save state takes at most 2,097,152: this is not a save state"},
    };
    for (const Case& c : cases) {
        auto target = testing::variedState(24);
        ASSERT_TRUE(target);
        const Outcome read = readVbaFile(*target, store(c.file), TraceSink());
        EXPECT_EQ(read.failure(), c.kind) << c.what << ": " << read.reason();
        EXPECT_EQ(read.reason(), c.reason) << c.what;
    }
}

// The reader keeps its buffers from one file to the next: nothing of an earlier file may show
// in a later one, neither in the state nor in the trace of a failed read.
TEST_F(SgmStream, AReadAfterAnotherSeesNothingOfTheEarlierFile)
{
    auto first = testing::variedState(25);
    auto second = testing::variedState(26);
    ASSERT_TRUE(first && second);
    const std::filesystem::path firstFile = write(*first, "first.sgm");
    // The title changes between the two writes, and the new one is shorter, so characters left
    // over from the earlier title would show behind it.
    testing::writeCartridge(cartridge, "SECOND");
    const std::filesystem::path secondFile = write(*second, "second.sgm");
    const Bytes secondPacked = testing::readBytes(secondFile);

    auto target = testing::freshState();
    ASSERT_TRUE(target);
    ASSERT_TRUE(readVbaFile(*target, firstFile, TraceSink()));
    std::string trace;
    // Twelve bytes are the gzip header and 2 bytes of data, too few to yield the version. The
    // trace must then show 0 and an empty title, not those of the file read before.
    const Outcome cut = readVbaFile(*target, store(slice(secondPacked, 0, 12), "cut.sgm"), TraceSink(&trace));
    EXPECT_EQ(cut.failure(), Failure::damaged);
    EXPECT_NE(trace.find(">> version = 0\n>> rom name = \n"), std::string::npos) << trace;

    // Six uncompressed bytes hold a full version word and two characters of the title. The failed
    // read still traces that part of the header, and nothing of the earlier title may follow AB.
    const Outcome uncompressedCut =
        readVbaFile(*target, store(Bytes{9, 0, 0, 0, 'A', 'B'}, "short.sgm"), TraceSink(&trace));
    EXPECT_EQ(uncompressedCut.failure(), Failure::tooShort);
    EXPECT_NE(trace.find(">> version = 9\n>> rom name = AB\n"), std::string::npos) << trace;

    SgmFileInfo info;
    ASSERT_TRUE(readVbaFile(*target, secondFile, TraceSink(), &info));
    EXPECT_EQ(info.title, "SECOND");
    for (const std::string& name : differingFields(*target, *second)) {
        EXPECT_TRUE(contains(notCarried, name) || name == "stopState") << name;
    }
}

// The emulator's reader (zlib's gzread) takes concatenated members as one stream; a written
// file is one member, whose end is the file's end.
TEST_F(SgmStream, WrittenFileIsOneGzipMember)
{
    auto state = testing::variedState(27);
    ASSERT_TRUE(state);
    const Bytes packed = testing::readBytes(write(*state));
    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    // The spare byte lets inflate produce more than the layout if the member held more, so the
    // check on total_out would notice it.
    Bytes plain(layoutBytes + 1);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = plain.data();
    stream.avail_out = static_cast<uInt>(plain.size());
    // Unlike gzread, inflate stops at the end of the first member. If total_in then equals the
    // file's size, nothing follows that member.
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.total_in, packed.size()) << "something follows the first member";
    EXPECT_EQ(stream.total_out, layoutBytes);
    inflateEnd(&stream);
}

}  // namespace
}  // namespace vantrixer
