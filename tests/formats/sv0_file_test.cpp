/*
 * Checks the .sv0 writer and reader byte by byte against a fixed layout of 505,766 bytes. States
 * are written to a temporary folder and the raw file is compared with literal offsets; in the
 * other direction, made-up bytes are stored as a file and read into a state. Because the offsets
 * are spelled out here, a mistake shared by writer and reader cannot cancel out in the round trip.
 * The memory map region and the on/off byte are the two places where output may differ from input,
 * so they are handled apart.
 */
#include "convert/state_files.h"
#include "formats/vantrix_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace vantrixer {
namespace {

using testing::differingFields;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// The last field, directSoundAByte, sits at 505,765, so the layout ends exactly here.
constexpr std::size_t fileBytes = 505'766;
constexpr std::size_t mapAt = 848;
// One past the map's last byte: 2,896 - 848 = 2,048 bytes, or 512 words. workRam starts at this
// offset.
constexpr std::size_t mapEnd = 2'896;
constexpr std::size_t directSoundAOnAt = 505'764;

// Each byte is widened to 32 unsigned bits before it is shifted; left as int, a byte of 0x80 or
// more shifted by 24 would reach the sign bit. Bytes 1, 2, 3, 4 give 0x04030201. There is no
// bounds check, so at + 3 must lie inside the vector.
std::uint32_t le32At(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The standard fixes the mt19937 sequence, so a seed gives the same bytes on every platform; the
// low eight bits of each number are kept.
Bytes randomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

class Sv0File : public ::testing::Test {
protected:
    // Writes to the same out.sv0 on each call and returns what is on disk. A failure is reported
    // with EXPECT because ASSERT macros cannot be used in a function that returns a value.
    Bytes written(const MachineState& state, std::string* trace = nullptr)
    {
        std::string ignored;
        const Outcome outcome = writeVantrixFile(state, dir / "out.sv0", TraceSink(trace ? trace : &ignored));
        EXPECT_TRUE(outcome) << outcome.reason();
        return testing::readBytes(dir / "out.sv0");
    }

    // Storing under the same name replaces the earlier file; pass another name when two inputs
    // must exist side by side.
    std::filesystem::path store(const Bytes& bytes, const std::string& name = "input.sv0")
    {
        testing::writeBytes(dir / name, bytes);
        return dir / name;
    }

    TempDir dir;
};

TEST_F(Sv0File, WrittenFileHasItsLengthAndTheFixedAreaWordsInTheMap)
{
    const auto state = testing::variedState(31);
    ASSERT_TRUE(state);
    const Bytes file = written(*state);
    ASSERT_EQ(file.size(), fileBytes);

    // systemRom, workRam, internalRam, ioMemory, paletteRam, videoRam, objectRam
    const std::pair<std::size_t, std::uint32_t> addressWords[] = {
        {848, 0x0209'2000}, {864, 0x0200'9000}, {872, 0x0200'0000}, {880, 0x0209'1000},
        {888, 0x0200'8000}, {896, 0x0204'9000}, {904, 0x0206'9000},
    };
    for (const auto& [offset, word] : addressWords) {
        EXPECT_EQ(le32At(file, offset), word) << "map word at " << offset;
    }
    // Of the 512 words, the seven listed hold addresses and the other 505 must be zero. The varied
    // state makes stray field bytes in this region likely to show.
    for (std::size_t at = mapAt; at < mapEnd; at += 4) {
        const bool isAddressWord = std::any_of(std::begin(addressWords), std::end(addressWords),
                                               [at](const auto& word) { return word.first == at; });
        if (!isAddressWord) {
            EXPECT_EQ(le32At(file, at), 0u) << "map word at " << at;
        }
    }
}

// Sets marks at the first and last elements of arrays and at single fields, then looks for them at
// literal offsets. Distinct marks make a field that landed in its neighbour's place visible.
TEST_F(Sv0File, WrittenFileHoldsEachFieldAtItsOffset)
{
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    MachineState& s = *state;
    s.core.registers[0] = 0x10203040;
    s.core.registers[15] = 0x08000123;
    s.core.psrFlags = 0xA0000000;
    s.core.blockMode = 0x13;
    s.core.blockReserved = 0x55;
    // Stored as plain bytes in order, so read back as little-endian words they appear as
    // 0x04030201 and 0x08070605.
    s.core.cpuStateBytes = {1, 2, 3, 4, 5, 6, 7, 8};
    s.core.lcdCyclesCopy = 0x111;
    s.core.blockLcdCycles = 0x222;
    s.core.blockTimerWords[3] = 0x333;
    s.core.ioRegWords[0] = 0x444;
    s.core.ioRegWords[76] = 0x555;
    s.core.opaqueState[0] = 0x66;
    // The last of 316 bytes: 532 + 315 = 847, directly before the map at 848.
    s.core.opaqueState[315] = 0x67;
    s.workRam.bytes()[0] = 0x71;
    s.internalRam.bytes()[0] = 0x72;
    s.ioMemory.bytes()[0] = 0x73;
    s.paletteRam.bytes()[0] = 0x74;
    s.videoRam.bytes()[0] = 0x75;
    s.objectRam.bytes()[0] = 0x76;
    s.flashData.bytes()[0] = 0x77;
    s.flashData.bytes()[65'535] = 0x78;
    // No other mark uses 0x79, so finding it outside the map would mean flash beyond 64 KiB was
    // written. eepromData follows at 431,952 + 65,536 = 497,488.
    s.flashData.bytes()[65'536] = 0x79;  // not carried
    s.eepromData[0] = 0x7A;
    s.timerWord2[0] = 0x801;
    // timerWord2 and timerWord3 alternate in the file, eight bytes per timer: timerWord3[3] is at
    // 505,684 + 3 x 8 = 505,708.
    s.timerWord3[0] = 0x802;
    s.timerWord3[3] = 0x803;
    s.dmaRegisterWords[0] = 0x901;
    s.dmaRegisterWords[7] = 0x902;
    s.saveType = 3;
    s.directSoundAWord1 = 0xA01;
    s.directSoundATimer = 0xA02;
    s.directSoundAOn = 0;
    s.directSoundAByte = 0xFE;

    const Bytes file = written(s);
    ASSERT_EQ(file.size(), fileBytes);
    struct Word {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    };
    const Word words[] = {
        {"registers[0]", 0, 0x10203040},      {"registers[15]", 60, 0x08000123},
        {"psrFlags", 180, 0xA0000000},         {"blockMode", 184, 0x13},
        {"blockReserved", 188, 0x55},          {"cpuStateBytes[0..3]", 192, 0x04030201},
        {"cpuStateBytes[4..7]", 196, 0x08070605}, {"lcdCyclesCopy", 200, 0x111},
        {"blockLcdCycles", 204, 0x222},        {"blockTimerWords[3]", 220, 0x333},
        {"ioRegWords[0]", 224, 0x444},         {"ioRegWords[76]", 528, 0x555},
        {"timerWord2[0]", 505'680, 0x801},     {"timerWord3[0]", 505'684, 0x802},
        {"timerWord3[3]", 505'708, 0x803},     {"dmaRegisterWords[0]", 505'712, 0x901},
        {"dmaRegisterWords[7]", 505'740, 0x902}, {"saveType", 505'744, 3},
        {"directSoundAWord1", 505'748, 0xA01}, {"directSoundATimer", 505'760, 0xA02},
    };
    for (const Word& w : words) {
        EXPECT_EQ(le32At(file, w.offset), w.value) << w.what << " at " << w.offset;
    }
    struct Byte {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    const Byte bytes[] = {
        {"opaqueState[0]", 532, 0x66},     {"opaqueState[315]", 847, 0x67},
        {"workRam", 2'896, 0x71},          {"internalRam", 265'040, 0x72},
        {"ioMemory", 297'808, 0x73},       {"paletteRam", 298'832, 0x74},
        {"videoRam", 299'856, 0x75},       {"objectRam", 430'928, 0x76},
        {"flashData[0]", 431'952, 0x77},   {"flashData[65535]", 497'487, 0x78},
        {"eepromData", 497'488, 0x7A},     {"directSoundAOn", directSoundAOnAt, 0},
        {"directSoundAByte", 505'765, 0xFE},
    };
    for (const Byte& b : bytes) {
        EXPECT_EQ(file[b.offset], b.value) << b.what << " at " << b.offset;
    }
    // The map holds this process's addresses, which may contain any byte.
    EXPECT_EQ(std::count(file.begin(), file.begin() + mapAt, 0x79) + std::count(file.begin() + mapEnd, file.end(), 0x79), 0)
        << "the second half of the flash is not carried";
}

// Lengths from 505,766 to 512,000 bytes are accepted, both ends included. Anything shorter or
// longer is refused with its own failure kind, and the state stays untouched.
TEST_F(Sv0File, SizeLimitsDecideWhatIsRead)
{
    // Random content will do, because a read without a ReadCheck argument does not judge the
    // values.
    const Bytes valid = randomBytes(fileBytes, 32);
    // Also shortens: resize cuts the copy when `size` is below the layout's length, and pads with
    // 0xAB when it is above.
    const auto grownTo = [&](std::size_t size) {
        Bytes bytes = valid;
        bytes.resize(size, 0xAB);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool accepted;
        Failure kind;
    };
    const Case cases[] = {
        {"exactly the layout", valid, true, Failure::none},
        {"512,000 bytes", grownTo(512'000), true, Failure::none},
        {"512,001 bytes", grownTo(512'001), false, Failure::tooLarge},
        {"one byte short", grownTo(fileBytes - 1), false, Failure::tooShort},
        {"cut inside videoRam", grownTo(350'000), false, Failure::tooShort},
        {"empty", {}, false, Failure::tooShort},
    };
    for (const Case& c : cases) {
        auto target = testing::variedState(33);
        const auto reference = testing::variedState(33);
        ASSERT_TRUE(target && reference);
        const Outcome read = readVantrixFile(*target, store(c.file));
        EXPECT_EQ(static_cast<bool>(read), c.accepted) << c.what << ": " << read.reason();
        EXPECT_EQ(read.failure(), c.kind) << c.what;
        if (c.accepted) {
            // The first and last fields must come from their fixed offsets even when padding
            // follows; a reader counting back from the end of the file would pick up 0xAB for the
            // last byte.
            EXPECT_EQ(target->core.registers[0], le32At(valid, 0)) << c.what;
            EXPECT_EQ(target->directSoundAByte, valid[505'765]) << c.what;
        } else {
            EXPECT_TRUE(differingFields(*target, *reference).empty()) << c.what << " changed the state";
        }
    }

    auto target = testing::variedState(33);
    const auto reference = testing::variedState(33);
    // A file that does not exist is told apart from an empty one, which is tooShort.
    EXPECT_EQ(readVantrixFile(*target, dir / "missing.sv0").failure(), Failure::cannotOpen);
    EXPECT_TRUE(differingFields(*target, *reference).empty());
}

TEST_F(Sv0File, ReadThenWriteReproducesTheInputExceptTheMapAndTheOnOffByte)
{
    Bytes input = randomBytes(fileBytes, 34);
    // Neither 0 nor 1, so it shows both halves of the rule: the reader keeps 5, and the writer
    // stores any nonzero value as 1.
    input[directSoundAOnAt] = 5;
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    ASSERT_TRUE(readVantrixFile(*state, store(input)));
    EXPECT_EQ(state->directSoundAOn, 5) << "kept as stored";

    // A second read of the same bytes gives a state that was never written out, against which any
    // change made by the writer would show.
    const auto reference = testing::freshState();
    ASSERT_TRUE(readVantrixFile(*reference, store(input, "again.sv0")));
    const Bytes output = written(*state);
    EXPECT_TRUE(differingFields(*state, *reference).empty()) << "writing changes nothing";
    ASSERT_EQ(output.size(), fileBytes);

    for (std::size_t at = 0; at < fileBytes; ++at) {
        if (at >= mapAt && at < mapEnd) {
            continue;
        }
        const std::uint8_t expected = at == directSoundAOnAt ? 1 : input[at];
        if (output[at] != expected) {
            ADD_FAILURE() << "byte " << at << " is " << int{output[at]} << ", not " << int{expected};
            // Stops at the first wrong byte, as one shifted field would otherwise report
            // thousands.
            break;
        }
    }
    // The file's map is skipped: the state writes its own.
    EXPECT_EQ(le32At(output, 864), memoryMapAddressWords[2]);
    // Slot 1 of the map, eight bytes in, is empty. The input held random bytes there, so zero
    // shows they were not copied.
    EXPECT_EQ(le32At(output, mapAt + 8), 0u);
}

TEST_F(Sv0File, TraceLinesShowTheStoredValues)
{
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    state->saveType = 2;
    // The trace prints the words as signed numbers: this one appears as -1, and 0x80000000 as
    // -2147483648.
    state->directSoundAWord1 = 0xFFFFFFFF;
    state->directSoundAWord2 = 7;
    state->directSoundAWord3 = 0x80000000;
    state->directSoundATimer = 3;
    // The trace must show the 5 held in the state, although the file receives 1.
    state->directSoundAOn = 5;
    state->directSoundAByte = 200;
    std::string trace;
    const Bytes file = written(*state, &trace);
    char expected[160];
    std::snprintf(expected, sizeof expected, ">> saveType = %d\n>> %d / %d / %d / %d / %d / %d\n", 2, -1, 7,
                  static_cast<int>(0x80000000u), 3, 5, 200);
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(file[directSoundAOnAt], 1);
}

TEST_F(Sv0File, FailedWriteLeavesTheEarlierFileAndNoTemporaryFile)
{
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    const Outcome outcome = writeVantrixFile(*state, dir / "missing-folder" / "out.sv0", TraceSink());
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.failure(), Failure::cannotCreate);

    // A folder standing where the file should go cannot be replaced; it stays as it was.
    std::filesystem::create_directory(dir / "taken.sv0");
    // With a file inside, the folder is not empty, so a rename cannot replace it.
    testing::writeBytes(dir / "taken.sv0" / "inside", {1, 2, 3});
    EXPECT_FALSE(writeVantrixFile(*state, dir / "taken.sv0", TraceSink()));
    EXPECT_EQ(testing::readBytes(dir / "taken.sv0" / "inside"), (Bytes{1, 2, 3}));
    // The one entry is taken.sv0, which also shows that the first failed write did not create
    // missing-folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

}  // namespace
}  // namespace vantrixer
