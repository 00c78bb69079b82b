// `convert` tells the direction from a file's content.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrixer::testing {
namespace {

using Arguments = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A row is one of two sorts. One that converts fills output and sameAs and leaves reason null; one
// that is refused leaves those two empty and sets reason. The test branches on reason alone.
struct Kind {
    // Becomes part of the test's name at the instantiation below, so it must be unique and hold
    // only letters, digits or underscores.
    const char* label;
    const char* input;
    std::function<void(const std::filesystem::path&)> make;
    // Goes to convert only. sameAs spells out its own options, which may differ: vantrixLongest
    // gives convert --rom-dir and to-sgm --rom.
    Arguments options;
    const char* output;            // what convert writes; empty when it refuses
    Arguments sameAs;              // the one-direction command that must give the same bytes
    const char* reason = nullptr;  // part of the refusal
};

void gzipSgm(const std::filesystem::path& file) { writeSgm(*variedState(1), file, "KIND TEST"); }
void plainSgm(const std::filesystem::path& file) { writeUncompressedSgm(*variedState(2), file); }
void sv0(const std::filesystem::path& file) { writeSv0(*variedState(3), file); }
// Makes a file of zeros whose first four bytes are all the given one, so its first word reads the
// same in either byte order: 0xFF gives 0xFFFFFFFF, the 4294967295 that largeWithoutVersion
// expects. Sizes 1 to 3 set one byte, and size 0 leaves an empty file.
void bytesOf(const std::filesystem::path& file, std::size_t size, std::uint8_t first)
{
    std::vector<std::uint8_t> bytes(size, 0);
    if (size > 0) {
        bytes[0] = first;
        if (size > 3) {
            bytes[1] = bytes[2] = bytes[3] = first;
        }
    }
    writeBytes(file, bytes);
}

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.label;
}

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all{
        {"gzip", "zelda1.sgm", gzipSgm, {}, "zelda.sv0", {"to-sv0", "zelda1.sgm"}},
        // The name says nothing: a gzip stream is a VBA state whatever it is called.
        {"gzipNamedOddly", "copy.bin", gzipSgm, {}, "copy.sv0", {"to-sv0", "copy.bin"}},
        {"uncompressed", "plain1.sgm", plainSgm, {}, "plain.sv0", {"to-sv0", "plain1.sgm"}},
        {"vantrix", "hand.dat", sv0, {"--rom", "game.gba"}, "hand1.sgm",
         {"to-sgm", "hand.dat", "--rom", "game.gba"}},
        {"vantrixLongest", "long.sv0",
         [](const std::filesystem::path& file) {
             sv0(file);
             auto bytes = readBytes(file);
             // A state with 0xAB padding up to 512,000 bytes must still convert, while
             // betweenTheSizes is refused at 600,000 and oneByteShortOfVantrix at 505,765.
             bytes.resize(512'000, 0xAB);
             writeBytes(file, bytes);
         },
         {"--rom-dir", "."}, "./long1.sgm", {"to-sgm", "long.sv0", "--rom", "long.gba"}},
        {"vantrixWithoutRom", "norom.sv0", sv0, {}, "", {}, "needs the game's cartridge image"},
        {"empty", "empty.sgm", [](const auto& file) { bytesOf(file, 0, 0); }, {}, "", {}, "the file is empty"},
        {"text", "notes.txt", [](const auto& file) { bytesOf(file, 100, 'x'); }, {}, "", {},
         "is not a save state: it is not gzip-compressed and holds 100 bytes"},
        {"betweenTheSizes", "mid.bin", [](const auto& file) { bytesOf(file, 600'000, 8); }, {}, "", {},
         "holds 600,000 bytes"},
        {"largeWithoutVersion", "big.bin", [](const auto& file) { bytesOf(file, 800'000, 0xFF); }, {}, "",
         {}, "its first word is 4294967295"},
        {"oneByteShortOfVantrix", "short.sv0", [](const auto& file) { bytesOf(file, 505'765, 0); }, {}, "",
         {}, "holds 505,765 bytes"},
        {"folder", "folder.sgm", [](const auto& file) { std::filesystem::create_directory(file); }, {}, "",
         {}, "is a folder"},
    };
    return all;
}

class ConvertKind : public ::testing::TestWithParam<Kind> {};

// The expected bytes are not stored: a row that converts runs convert, then the one-direction
// command on the same input, and compares the two outputs.
TEST_P(ConvertKind, PicksTheDirectionFromTheContentOrRefusesWithTheReason)
{
    const Kind& kind = GetParam();
    TempDir folder;
    // Both images are there for each row. So vantrixWithoutRom is refused although cartridges lie
    // beside its input, and vantrixLongest has a long.gba that --rom-dir can match to long.sv0.
    writeCartridge(folder / "game.gba", "CART TITLE");
    writeCartridge(folder / "long.gba", "CART TITLE");
    kind.make(folder / kind.input);
    // Listed once the input exists, so that a difference after a refusal can only come from the
    // run of convert.
    const auto before = filesIn(folder.path());

    Arguments arguments{"convert", kind.input};
    arguments.insert(arguments.end(), kind.options.begin(), kind.options.end());
    const auto result = runCli(arguments, folder.path());

    if (kind.reason != nullptr) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(contains(result.err, std::string("vantrixer-cli: ") + kind.input + ": ")) << result.err;
        EXPECT_TRUE(contains(result.err, kind.reason)) << result.err;
        EXPECT_EQ(filesIn(folder.path()), before) << "nothing may be written";
        return;
    }
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, std::string(kind.input) + " -> " + shownName(kind.output) + "\n");
    const auto converted = readBytes(folder / kind.output);
    // Stops here because two empty results would compare as equal below.
    ASSERT_FALSE(converted.empty());

    Arguments direct = kind.sameAs;
    // Without -o the reference run would aim at the name convert has just written, as to-sv0 also
    // turns zelda1.sgm into zelda.sv0.
    direct.insert(direct.end(), {"-o", "direct.out"});
    const auto reference = runCli(direct, folder.path());
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    const auto directBytes = readBytes(folder / "direct.out");
    // A .sv0 is compared after withoutMemoryMap on both sides, a .sgm byte for byte.
    if (std::string(kind.output).ends_with(".sv0")) {
        EXPECT_EQ(withoutMemoryMap(converted), withoutMemoryMap(directBytes));
    } else {
        EXPECT_EQ(converted, directBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConvertKind, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Convert, WarnsAboutAnUnknownVersionAndStrictRefusesIt)
{
    TempDir folder;
    // Both files come from the same state, so the version, 10 or 9, is what sets the results
    // apart.
    writeSgmWithVersion(*variedState(4), folder / "odd1.sgm", 10);
    writeSgmWithVersion(*variedState(4), folder / "known1.sgm", 9);

    const auto known = runCli({"convert", "known1.sgm"}, folder.path());
    EXPECT_EQ(known.exitStatus, 0);
    EXPECT_EQ(known.err, "");

    // Has to run before the lenient conversion, which writes odd.sv0 and would make the check for
    // its absence fail.
    const auto strict = runCli({"convert", "--strict", "odd1.sgm"}, folder.path());
    EXPECT_EQ(strict.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "odd.sv0"));
    EXPECT_TRUE(contains(strict.err, "not converted (--strict): odd1.sgm: version 10 was made by an emulator "
                                     "version whose layout may differ"))
        << strict.err;

    const auto lenient = runCli({"convert", "odd1.sgm"}, folder.path());
    EXPECT_EQ(lenient.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "odd.sv0"));
    EXPECT_EQ(lenient.err, "vantrixer-cli: warning: odd1.sgm: version 10 was made by an emulator version "
                           "whose layout may differ; the converted state may not load\n");
}

TEST(Convert, AMixedBatchConvertsEachFileItsOwnWay)
{
    TempDir folder;
    writeSgm(*variedState(5), folder / "first1.sgm");
    writeSv0(*variedState(6), folder / "second.sv0");
    writeBytes(folder / "third.txt", {'h', 'i'});
    writeCartridge(folder / "second.gba", "SECOND");

    // One --rom-dir serves the whole batch: first1.sgm needs no cartridge, and second.sv0 finds
    // second.gba by its name. The two bytes of third.txt fail without stopping the others, yet
    // they make the exit status 1.
    const auto result =
        runCli({"convert", "first1.sgm", "second.sv0", "third.txt", "--rom-dir", "."}, folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "first1.sgm -> first.sv0\nsecond.sv0 -> " + shownName("./second1.sgm") + "\n");
    EXPECT_TRUE(contains(result.err, "third.txt: is not a save state"));
    EXPECT_TRUE(contains(result.err, "2 converted, 1 failed"));
}

}  // namespace
}  // namespace vantrixer::testing
