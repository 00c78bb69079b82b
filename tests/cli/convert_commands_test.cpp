/*
 * Runs the conversion commands of vantrixer-cli on files that the library wrote from one known
 * machine state, and compares exit status, output text and resulting files. The expected contents
 * come from calling the library's conversions directly, so the tests check that the command line
 * adds nothing and loses nothing. Success means status 0, a failed conversion status 1 with a
 * single error line naming the file, and wrong usage status 2. The later tests make a write fail
 * part-way or at the final replacement and require the earlier output to survive with no stray
 * file beside it.
 */
#include "convert/state_files.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "support/test_support.h"
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace vantrixer {
namespace {

using testing::CommandResult;
using testing::runCli;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The size a written `.sv0` must have. The map takes the bytes from 848 up to but not including
// 2,896, which is 2,048 bytes; these offsets must follow any change of the file layout.
constexpr std::size_t sv0Bytes = 505'766;
constexpr std::size_t sv0MapAt = 848;
constexpr std::size_t sv0MapEnd = 2'896;

// The `.sv0` bytes that do not depend on where a process holds its memory areas.
Bytes withoutMap(Bytes sv0)
{
    // A file too short to hold the whole map is left as it is, so the fill never runs past the end
    // and the caller's comparison shows the difference.
    if (sv0.size() >= sv0MapEnd) {
        std::fill(sv0.begin() + sv0MapAt, sv0.begin() + sv0MapEnd, 0);
    }
    return sv0;
}

// Counts newlines, so a last line without one is not counted; expectOneErrorLine therefore checks
// the ending separately.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A failure: exit status 1 and one error line that names `file`.
void expectOneErrorLine(const CommandResult& result, const std::string& file, const std::string& what)
{
    EXPECT_EQ(result.exitStatus, 1) << what << "\n" << result.err;
    EXPECT_EQ(lineCount(result.err), 1u) << what << ":\n" << result.err;
    EXPECT_TRUE(result.err.ends_with("\n")) << what;
    EXPECT_NE(result.err.find(testing::shownName(file)), std::string::npos) << what << ": " << result.err;
}

// The single line a successful conversion prints. Both names pass through shownName, so the tests
// expect names in the form the program displays them.
std::string successLine(const std::string& input, const std::string& output)
{
    return testing::shownName(input) + " -> " + testing::shownName(output) + "\n";
}

// Prepares a folder with a cartridge and the same state saved in both formats. Tests may add files
// to it, but those that count its entries take the count just before the commands they check.
class ConvertCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = testing::variedState(91);
        // The ASSERT stops the set-up here, since the lines below dereference the state.
        ASSERT_TRUE(source);
        // 0x10000 is 65,536 bytes. The flash area of a `.sgm` image is compared in two halves of
        // that size in the test of --base.
        source->flashSize = 0x10000;
        source->intState = 1;  // a read gives 0 or 1
        testing::writeCartridge(dir / "game.gba", "CLI GAME");
        // The cartridge has to be written before this, because writing a `.sgm` takes the
        // cartridge's path too.
        ASSERT_TRUE(writeVbaFile(*source, dir / "game1.sgm", dir / "game.gba", TraceSink()));
        ASSERT_TRUE(writeVantrixFile(*source, dir / "game.sv0", TraceSink()));
    }

    // What the library makes of each input, written aside for comparison.
    Bytes expectedSv0(const fs::path& sgm)
    {
        // A fresh state keeps values of the source state from leaking into the expected file, as
        // the command itself starts without them.
        auto state = testing::freshState();
        const ConversionResult result = convertVbaToVantrix(*state, sgm, dir / "expected.sv0", TraceSink());
        EXPECT_TRUE(result) << result.outcome.reason();
        Bytes bytes = testing::readBytes(dir / "expected.sv0");
        // Removed again so that the folder holds just what the test put there.
        fs::remove(dir / "expected.sv0");
        return withoutMap(bytes);
    }

    Bytes expectedSgmImage(const fs::path& sv0, const fs::path& cartridge)
    {
        auto state = testing::freshState();
        const ConversionResult result =
            convertVantrixToVba(*state, sv0, cartridge, dir / "expected.sgm", TraceSink());
        EXPECT_TRUE(result) << result.outcome.reason();
        // The images are compared unpacked, so differences in the gzip wrapping do not matter.
        Bytes image = testing::gunzipFile(dir / "expected.sgm");
        fs::remove(dir / "expected.sgm");
        return image;
    }

    TempDir dir;
    std::unique_ptr<MachineState> source;
};

// The number at the end of a `.sgm` name is its slot and is dropped, whatever its length: "game1"
// and "game10" both give "game". A name without a number keeps its stem, and the folder part
// stays.
TEST_F(ConvertCommands, ToSv0NamesTheOutputAfterTheGameNextToTheInput)
{
    const Bytes expected = expectedSv0(dir / "game1.sgm");
    const std::pair<const char*, const char*> cases[] = {
        {"game1.sgm", "game.sv0"},
        {"game10.sgm", "game.sv0"},
        {"game.sgm", "game.sv0"},
        {"saves/zelda3.sgm", "saves/zelda.sv0"},
    };
    for (const auto& [input, output] : cases) {
        // Three of the four cases write "game.sv0", and an existing output is refused without
        // --force, so each case needs a folder of its own.
        TempDir work;
        fs::create_directories(work / "saves");
        fs::copy_file(dir / "game1.sgm", work / input);
        const CommandResult result = runCli({"to-sv0", input}, work.path());
        EXPECT_EQ(result.exitStatus, 0) << input << ": " << result.err;
        EXPECT_EQ(result.out, successLine(input, output));
        EXPECT_EQ(result.err, "");
        const Bytes written = testing::readBytes(work / output);
        EXPECT_EQ(written.size(), sv0Bytes) << input;
        EXPECT_EQ(withoutMap(written), expected) << input;
    }
}

// The default name joins the stem of the `.sv0`, the slot number and ".sgm" in the folder of the
// cartridge, not of the input. Without --slot the slot is 1, so "saves/mario.sv0" gives
// "roms/mario1.sgm".
TEST_F(ConvertCommands, ToSgmWritesIntoTheCartridgeFolderForTheChosenSlot)
{
    fs::create_directories(dir / "roms");
    fs::create_directories(dir / "saves");
    testing::writeCartridge(dir / "roms" / "game.gba", "CLI GAME");
    fs::copy_file(dir / "game.sv0", dir / "saves" / "mario.sv0");
    // The expected image comes from the copies in the top folder. It matches the command's result
    // because both cartridges are written with the same title and the `.sv0` is a plain copy.
    const Bytes expected = expectedSgmImage(dir / "game.sv0", dir / "game.gba");

    struct Case {
        std::vector<std::string> slot;
        const char* output;
    };
    const Case cases[] = {
        {{}, "roms/mario1.sgm"},
        {{"--slot", "3"}, "roms/mario3.sgm"},
        {{"-s", "10"}, "roms/mario10.sgm"},
        {{"--slot=1"}, "roms/mario1.sgm"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"to-sgm", "saves/mario.sv0", "--rom", "roms/game.gba"};
        arguments.insert(arguments.end(), c.slot.begin(), c.slot.end());
        const CommandResult result = runCli(arguments, dir.path());
        EXPECT_EQ(result.exitStatus, 0) << c.output << ": " << result.err;
        EXPECT_EQ(result.out, successLine("saves/mario.sv0", c.output));
        ASSERT_TRUE(fs::exists(dir / c.output)) << c.output;
        EXPECT_EQ(testing::gunzipFile(dir / c.output), expected) << c.output;
        // The first and last cases both write "mario1.sgm", so the file must go before the next
        // round, and the folder must be back to the cartridge alone for the count at the end.
        fs::remove(dir / c.output);
    }
    // 10 is accepted above, so 0 and 11 test just outside the range. These and the values that are
    // no number count as wrong usage, status 2, and must create nothing.
    for (const char* slot : {"0", "11", "x", ""}) {
        const CommandResult result =
            runCli({"to-sgm", "saves/mario.sv0", "--rom", "roms/game.gba", "--slot", slot}, dir.path());
        EXPECT_EQ(result.exitStatus, 2) << "slot '" << slot << "'";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "roms"), {}), 1) << "only the cartridge";
}

TEST_F(ConvertCommands, ExplicitOutputNamesAreUsed)
{
    const CommandResult sv0 = runCli({"to-sv0", "game1.sgm", "-o", "other.sv0"}, dir.path());
    EXPECT_EQ(sv0.exitStatus, 0) << sv0.err;
    EXPECT_EQ(sv0.out, successLine("game1.sgm", "other.sv0"));
    // Compared without the map, whose contents may depend on the process that wrote the file.
    EXPECT_EQ(withoutMap(testing::readBytes(dir / "other.sv0")), expectedSv0(dir / "game1.sgm"));

    const CommandResult sgm = runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "--output", "other.sgm"}, dir.path());
    EXPECT_EQ(sgm.exitStatus, 0) << sgm.err;
    EXPECT_EQ(testing::gunzipFile(dir / "other.sgm"), expectedSgmImage(dir / "game.sv0", dir / "game.gba"));
}

TEST_F(ConvertCommands, ExistingOutputIsKeptUnlessForced)
{
    struct Case {
        std::vector<std::string> command;
        const char* output;
    };
    // Each output here is the default name for its command: slot 1 of "game.sv0" beside "game.gba"
    // is "game1.sgm".
    const Case cases[] = {
        {{"to-sv0", "game1.sgm"}, "game.sv0"},
        {{"to-sgm", "game.sv0", "--rom", "game.gba"}, "game1.sgm"},
    };
    const Bytes sentinel = {'k', 'e', 'e', 'p'};
    for (const Case& c : cases) {
        TempDir work;
        for (const char* name : {"game1.sgm", "game.sv0", "game.gba"}) {
            // The commands overwrite one of these files, so they work on copies and the fixture's
            // originals stay usable for the next case.
            fs::copy_file(dir / name, work / name);
        }
        testing::writeBytes(work / c.output, sentinel);
        const CommandResult kept = runCli(c.command, work.path());
        expectOneErrorLine(kept, c.output, c.output);
        EXPECT_EQ(kept.out, "");
        EXPECT_EQ(testing::readBytes(work / c.output), sentinel) << c.output;

        for (const char* force : {"-f", "--force"}) {
            // The first forced run replaces the sentinel, so it is put back for the second
            // spelling of the option.
            testing::writeBytes(work / c.output, sentinel);
            std::vector<std::string> forced = c.command;
            forced.push_back(force);
            const CommandResult replaced = runCli(forced, work.path());
            EXPECT_EQ(replaced.exitStatus, 0) << c.output << " " << force << ": " << replaced.err;
            // Any real output is longer than the four sentinel bytes, so the size alone shows the
            // replacement.
            EXPECT_GT(testing::readBytes(work / c.output).size(), sentinel.size()) << c.output << " " << force;
        }
    }
}

// A folder is never replaced, and --force does not change that: the message says what it is.
TEST_F(ConvertCommands, AFolderAsTheOutputIsNamedAsSuchWithOrWithoutForce)
{
    fs::create_directory(dir / "saves");
    // A file inside shows whether the folder was emptied or replaced, which its mere existence
    // would not.
    testing::writeBytes(dir / "saves" / "inside.txt", {'k', 'e', 'e', 'p'});
    // "saves/" with the trailing slash must be treated like "saves".
    const std::vector<std::vector<std::string>> commands = {
        {"to-sv0", "game1.sgm", "-o", "saves"},
        {"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "saves/"},
        {"extract-save", "game1.sgm", "-o", "saves"},
        {"preview", "game1.sgm", "-o", "saves"},
    };
    for (const auto& command : commands) {
        for (const bool force : {false, true}) {
            std::vector<std::string> arguments = command;
            if (force) {
                arguments.push_back("--force");
            }
            const CommandResult result = runCli(arguments, dir.path());
            SCOPED_TRACE(arguments[0] + (force ? " --force" : ""));
            expectOneErrorLine(result, "saves", "a folder as the output");
            EXPECT_NE(result.err.find(": is a folder"), std::string::npos) << result.err;
            // A single entry means that no temporary or finished output was put into the folder in
            // place of the refused one.
            const auto entries = std::distance(fs::directory_iterator(dir / "saves"), fs::directory_iterator());
            EXPECT_EQ(entries, 1);
            EXPECT_EQ(testing::readBytes(dir / "saves" / "inside.txt"), (Bytes{'k', 'e', 'e', 'p'}));
        }
    }
}

TEST_F(ConvertCommands, BaseSuppliesWhatTheInputDoesNotCarry)
{
    // to-sv0: a `.sgm` carries no opaqueState; it comes from the earlier `.sv0`.
    const CommandResult plain = runCli({"to-sv0", "game1.sgm", "-o", "plain.sv0"}, dir.path());
    const CommandResult based = runCli({"to-sv0", "game1.sgm", "-o", "based.sv0", "--base", "game.sv0"}, dir.path());
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    ASSERT_EQ(based.exitStatus, 0) << based.err;
    const Bytes opaque(source->core.opaqueState.begin(), source->core.opaqueState.end());
    // The opaque block runs from 532 to 848, where the memory map begins, so it is 848 - 532 = 316
    // bytes long. Without a base the same bytes must be zero.
    const auto opaqueOf = [](const Bytes& sv0) { return Bytes(sv0.begin() + 532, sv0.begin() + 848); };
    EXPECT_EQ(opaqueOf(testing::readBytes(dir / "based.sv0")), opaque);
    EXPECT_EQ(opaqueOf(testing::readBytes(dir / "plain.sv0")), Bytes(316, 0));

    // to-sgm: a `.sv0` carries no pixel buffer, intState, coreWord78, eepromSize or second
    // half of the flash; they come from the earlier `.sgm`.
    ASSERT_EQ(runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "plain.sgm"}, dir.path()).exitStatus, 0);
    ASSERT_EQ(runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "based.sgm", "--base", "game1.sgm"},
                     dir.path())
                  .exitStatus,
              0);
    const Bytes plainImage = testing::gunzipFile(dir / "plain.sgm");
    const Bytes basedImage = testing::gunzipFile(dir / "based.sgm");
    const Bytes earlier = testing::gunzipFile(dir / "game1.sgm");
    struct Region {
        const char* what;
        std::size_t offset;
        std::size_t size;
    };
    // Offsets into the unpacked image. The pixel buffer, for example, runs from 428,511 to
    // 584,679, and the second half of the flash starts at 594,444 + 16 + 65,536 = 659,996 and is
    // as long as the first.
    const Region regions[] = {
        {"coreWord78", 204 + 155, 4},
        {"intState", 475, 4},
        {"pixelBuffer", 428'511, 156'168},
        {"eepromSize", 586'248, 4},
        {"second half of flashData", 594'444 + 16 + 65'536, 65'536},
    };
    const auto part = [](const Bytes& image, const Region& r) {
        // The caller must make sure that offset plus size lies inside the image, as nothing here
        // checks it.
        return Bytes(image.begin() + static_cast<long>(r.offset), image.begin() + static_cast<long>(r.offset + r.size));
    };
    const Bytes freshImage = expectedSgmImage(dir / "game.sv0", dir / "game.gba");
    // With a base each region must equal the earlier file, and without one it must equal what a
    // fresh state gives. The third check keeps the first two meaningful: if both sources held the
    // same bytes, an ignored --base would go unnoticed.
    for (const Region& r : regions) {
        EXPECT_EQ(part(basedImage, r), part(earlier, r)) << r.what << " with --base";
        EXPECT_EQ(part(plainImage, r), part(freshImage, r)) << r.what << " without --base";
        EXPECT_NE(part(plainImage, r), part(earlier, r)) << r.what << ": the test needs values that differ";
    }

    // The base is read before anything is written, so a missing one is reported under its own name
    // and leaves no output.
    const CommandResult missingBase = runCli({"to-sv0", "game1.sgm", "-o", "x.sv0", "--base", "none.sv0"}, dir.path());
    expectOneErrorLine(missingBase, "none.sv0", "missing base");
    EXPECT_FALSE(fs::exists(dir / "x.sv0"));
}

TEST_F(ConvertCommands, QuietPrintsNothingOnSuccess)
{
    // The option stands before the input here and takes no value, so the file name after it must
    // still be read as the input.
    const CommandResult sv0 = runCli({"to-sv0", "-q", "game1.sgm", "-o", "q.sv0"}, dir.path());
    EXPECT_EQ(sv0.exitStatus, 0);
    EXPECT_EQ(sv0.out + sv0.err, "");
    // Silence alone could also mean that nothing was done, so the file must be there as well.
    EXPECT_TRUE(fs::exists(dir / "q.sv0"));
    const CommandResult sgm = runCli({"to-sgm", "--quiet", "game.sv0", "--rom", "game.gba", "-o", "q.sgm"}, dir.path());
    EXPECT_EQ(sgm.exitStatus, 0);
    EXPECT_EQ(sgm.out + sgm.err, "");
    EXPECT_TRUE(fs::exists(dir / "q.sgm"));
}

TEST_F(ConvertCommands, TracePrintsTheLibraryLinesBeforeTheResultLine)
{
    const CommandResult sv0 = runCli({"to-sv0", "--trace", "game1.sgm", "-o", "t.sv0"}, dir.path());
    EXPECT_EQ(sv0.exitStatus, 0) << sv0.err;
    // 56 lines in all, the last of them the result line, so added or dropped trace output in the
    // library changes this count.
    EXPECT_EQ(lineCount(sv0.out), 53u + 2u + 1u) << sv0.out;
    EXPECT_TRUE(sv0.out.starts_with(">> gzfile is opened.\n>> version = 8\n>> rom name = CLI GAME\n")) << sv0.out;
    EXPECT_NE(sv0.out.find("\n>> saveType = "), std::string::npos);
    EXPECT_TRUE(sv0.out.ends_with(successLine("game1.sgm", "t.sv0")));

    const CommandResult sgm = runCli({"to-sgm", "--trace", "game.sv0", "--rom", "game.gba", "-o", "t.sgm"}, dir.path());
    EXPECT_EQ(sgm.exitStatus, 0) << sgm.err;
    char display[64];
    // The low 16 bits of the first register word, in capital hex without leading zeros: 0x0403
    // would print as 403. The mask drops the other half of the word.
    std::snprintf(display, sizeof display, ">> display control = %X\n", static_cast<unsigned>(source->core.ioRegWords[0] & 0xFFFF));
    // Compared whole, so the trace of this direction is exactly two lines, followed by the result
    // line.
    EXPECT_EQ(sgm.out, std::string(display) + ">> rom_name = CLI GAME\n" + successLine("game.sv0", "t.sgm"));
}

TEST_F(ConvertCommands, BadInputsFailWithOneLineNamingTheFile)
{
    Bytes packed = testing::readBytes(dir / "game1.sgm");
    // Overwrites 64 bytes in the middle of the packed data and leaves the gzip header intact, so
    // the file opens normally and the damage shows up while reading.
    std::fill_n(packed.begin() + static_cast<long>(packed.size() / 2), 64, 0xFF);
    testing::writeBytes(dir / "corrupt1.sgm", packed);
    Bytes sgmCut = testing::readBytes(dir / "game1.sgm");
    // Cuts the packed file in half, so its gzip stream ends early.
    sgmCut.resize(sgmCut.size() / 2);
    testing::writeBytes(dir / "short1.sgm", sgmCut);
    Bytes sv0 = testing::readBytes(dir / "game.sv0");
    // One byte short of a whole file, 505,765 bytes, the smallest cut a size check has to notice.
    testing::writeBytes(dir / "cut.sv0", Bytes(sv0.begin(), sv0.end() - 1));
    // Zeros pad the file to 512,001 bytes, 6,235 more than a whole one, so the start is valid and
    // the size alone is wrong.
    sv0.resize(512'001, 0);
    testing::writeBytes(dir / "large.sv0", sv0);
    testing::writeBytes(dir / "empty.sv0", {});

    struct Case {
        std::vector<std::string> command;
        const char* named;
        const char* output;
    };
    // The third column is the output the command would have made: the default name, or the one
    // given with -o in the last case, where the `.sv0` is good and the cartridge is missing.
    const Case cases[] = {
        {{"to-sv0", "missing1.sgm"}, "missing1.sgm", "missing.sv0"},
        {{"to-sv0", "corrupt1.sgm"}, "corrupt1.sgm", "corrupt.sv0"},
        {{"to-sv0", "short1.sgm"}, "short1.sgm", "short.sv0"},
        {{"to-sgm", "missing.sv0", "--rom", "game.gba"}, "missing.sv0", "missing1.sgm"},
        {{"to-sgm", "cut.sv0", "--rom", "game.gba"}, "cut.sv0", "cut1.sgm"},
        {{"to-sgm", "empty.sv0", "--rom", "game.gba"}, "empty.sv0", "empty1.sgm"},
        {{"to-sgm", "large.sv0", "--rom", "game.gba"}, "large.sv0", "large1.sgm"},
        {{"to-sgm", "game.sv0", "--rom", "none.gba", "-o", "nocart.sgm"}, "none.gba", "nocart.sgm"},
    };
    // Taken after the bad inputs are written, so an increase can come only from the commands; it
    // also catches leftovers under names the table does not list.
    const auto before = std::distance(fs::directory_iterator(dir.path()), {});
    for (const Case& c : cases) {
        const CommandResult result = runCli(c.command, dir.path());
        expectOneErrorLine(result, c.named, c.named);
        EXPECT_EQ(result.out, "") << c.named;
        EXPECT_FALSE(fs::exists(dir / c.output)) << c.named;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), before) << "no file left behind";
}

TEST_F(ConvertCommands, UsageErrorsExitWithTwo)
{
    // Covers no command, a missing input, a `.sgm` conversion without --rom, an unknown option, an
    // option without its value and an unknown command. The named input often exists, so status 2
    // must come from the arguments.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"to-sv0"},
        {"to-sgm", "game.sv0", "nocartridge.sv0"},
        {"to-sv0", "game1.sgm", "--no-such-option"},
        {"to-sv0", "game1.sgm", "-o"},
        {"no-such-command", "game1.sgm"},
    };
    for (const auto& arguments : cases) {
        const CommandResult result = runCli(arguments, dir.path());
        std::string shown;
        for (const std::string& a : arguments) {
            shown += a + " ";
        }
        EXPECT_EQ(result.exitStatus, 2) << shown << "\n" << result.err;
        EXPECT_FALSE(result.err.empty()) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
}

// --- a write that fails leaves the earlier output as it was ---

#ifndef _WIN32
bool canCreateIn(const fs::path& folder)
{
    // Tries a real creation instead of reading the permission bits, because those do not bind
    // root. O_EXCL makes the attempt fail if the name already exists, so no existing file is
    // opened and then unlinked.
    const fs::path probe = folder / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}
#endif

TEST_F(ConvertCommands, UnwritableFolderLeavesTheExistingOutput)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows folders have no write permission bit to take away";
#else
    fs::create_directory(dir / "locked");
    const Bytes sentinel = {'o', 'l', 'd'};
    testing::writeBytes(dir / "locked" / "game.sv0", sentinel);
    // Reading and entering stay allowed and just writing is taken away, so the command can see the
    // existing output but cannot create a file beside it.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    if (canCreateIn(dir / "locked")) {
        // GTEST_SKIP leaves the test at once, so the permissions are restored first; otherwise the
        // temporary folder might not be removable.
        fs::permissions(dir / "locked", fs::perms::owner_all);
        GTEST_SKIP() << "running as root, where a read-only folder does not stop writes";
    }
    const CommandResult result = runCli({"to-sv0", "game1.sgm", "-o", "locked/game.sv0", "--force"}, dir.path());
    // Restored before the checks, so a failed expectation cannot leave a locked folder behind.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    expectOneErrorLine(result, "locked/game.sv0", "read-only folder");
    EXPECT_EQ(testing::readBytes(dir / "locked" / "game.sv0"), sentinel);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "locked"), {}), 1) << "no temporary file left";
#endif
}

TEST_F(ConvertCommands, OutputUnderARegularFileFails)
{
    // A path through a regular file can neither be opened nor have its folder created, and this
    // holds for root too.
    testing::writeBytes(dir / "plain-file", {1});
    const CommandResult sv0 = runCli({"to-sv0", "game1.sgm", "-o", "plain-file/game.sv0"}, dir.path());
    expectOneErrorLine(sv0, "plain-file/game.sv0", "to-sv0");
    const CommandResult sgm = runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "plain-file/game1.sgm"}, dir.path());
    expectOneErrorLine(sgm, "plain-file/game1.sgm", "to-sgm");
    EXPECT_EQ(testing::readBytes(dir / "plain-file"), Bytes{1});
}

#ifndef _WIN32
// The file-size limit stops a write part-way whoever runs the test, root included.
class FileSizeLimit {
public:
    // Limits the size of files written while the object lives. Child processes inherit both the
    // limit and an ignored signal, so a started program is held to them as well.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        rlimit limited = saved_;
        // Just the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Puts back both the limit and the earlier signal handler, so later tests in the same process
    // can write large files again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the saved settings a second time, possibly while another limit is meant
    // to hold.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};
#endif

TEST_F(ConvertCommands, WriteCutShortLeavesTheExistingOutput)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file-size limit a test can set for a process";
#else
    // The earlier output is a full-size file with its first byte inverted, so a replaced or partly
    // overwritten file cannot compare equal to it.
    Bytes earlier = testing::readBytes(dir / "game.sv0");
    earlier[0] ^= 0xFF;  // unlike anything the command would write
    testing::writeBytes(dir / "kept.sv0", earlier);
    const Bytes earlierSgm = testing::readBytes(dir / "game1.sgm");
    // Declared outside the block so that the results outlive the limit; the checks run after it is
    // lifted.
    CommandResult sv0;
    CommandResult sgm;
    {
        // 65,536 bytes, far below the 505,766 of a `.sv0`, so the write stops part-way. The packed
        // `.sgm` has to be larger than this too, or its command would succeed.
        const FileSizeLimit limit(64 * 1024);
        sv0 = runCli({"to-sv0", "game1.sgm", "-o", "kept.sv0", "-f"}, dir.path());
        sgm = runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "game1.sgm", "-f"}, dir.path());
    }
    expectOneErrorLine(sv0, "kept.sv0", "to-sv0");
    EXPECT_EQ(testing::readBytes(dir / "kept.sv0"), earlier);
    expectOneErrorLine(sgm, "game1.sgm", "to-sgm");
    EXPECT_EQ(testing::readBytes(dir / "game1.sgm"), earlierSgm);
    // A leftover temporary file is expected to have a name starting with a dot; other entries
    // belong to the test.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
    }
#endif
}

#ifdef _WIN32
// On Windows a file that another program holds open without sharing its deletion cannot be
// replaced: the conversion must fail, naming the file, and leave both it and the folder as
// they were. Once the other program lets go, the same command succeeds.
TEST_F(ConvertCommands, OutputHeldOpenByAnotherProgramIsLeftAsItWas)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
    };
    const Case cases[] = {
        {{"to-sv0", "game1.sgm", "-o", "held.sv0", "-f"}, "held.sv0"},
        {{"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "held1.sgm", "-f"}, "held1.sgm"},
    };
    for (const Case& c : cases) {
        const Bytes earlier = {'o', 'l', 'd'};
        testing::writeBytes(dir / c.output, earlier);
        // FILE_SHARE_READ lets the command read the file but neither write, delete nor replace it
        // while this handle is open.
        const HANDLE held = ::CreateFileW((dir / c.output).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const auto before = std::distance(fs::directory_iterator(dir.path()), {});
        const CommandResult refused = runCli(c.arguments, dir.path());
        // Counted while the file is still held, right after the refused command, so both counts
        // describe the same situation.
        const auto after = std::distance(fs::directory_iterator(dir.path()), {});
        ::CloseHandle(held);
        expectOneErrorLine(refused, c.output, c.arguments[0]);
        EXPECT_EQ(testing::readBytes(dir / c.output), earlier) << c.output;
        EXPECT_EQ(after, before) << "no temporary file left beside " << c.output;

        // The unchanged command now succeeds, which shows that the open handle caused the refusal
        // and that the failed attempt left nothing in the way.
        const CommandResult released = runCli(c.arguments, dir.path());
        EXPECT_EQ(released.exitStatus, 0) << released.err;
        EXPECT_NE(testing::readBytes(dir / c.output), earlier) << c.output;
    }
}
#endif

}  // namespace
}  // namespace vantrixer
