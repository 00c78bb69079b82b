// mGBA state files through the real binary: to-mgba, and every command that reads a state.

#include "cli/cli_fixtures.h"
#include "formats/mgba_file.h"
#include "translate/mgba_translate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vantrixer {
namespace {

using testing::runCli;
using testing::TempDir;

constexpr std::size_t ioSoundOn = 0x84;  // SOUNDCNT_X, in ioMemory

// A game in the middle of its work: a flash save, its memories filled, the sound off.
std::unique_ptr<MachineState> runningGame(std::uint32_t seed)
{
    // The seed picks the varied contents. The fields set below are then fixed, because the tests
    // rely on a flash save of a known size whatever the seed gave.
    auto state = testing::variedState(seed);
    state->saveType = 2;
    state->flashSize = 0x10000;
    state->flashWord0 = 0;  // no flash command under way
    state->eepromByte4 = 0;  // the EEPROM unused, so the flash is the battery save
    // The I/O registers as a running emulator keeps them: its copies agree with the memory.
    for (std::size_t i = 0; i < ioRegisterCount; ++i) {
        const std::uint32_t at = ioRegisterAddress(i);
        // Each register is split low byte first: a value of 0x1234 puts 0x34 at its address and
        // 0x12 at the next one.
        state->ioMemory.bytes()[at] = static_cast<std::uint8_t>(state->ioRegs[i]);
        state->ioMemory.bytes()[at + 1] = static_cast<std::uint8_t>(state->ioRegs[i] >> 8);
    }
    // This comes after the loop, which could otherwise write a register's value over it. With the
    // sound on, a strict conversion is refused, as the loud1.sgm case below shows.
    state->ioMemory.bytes()[ioSoundOn] = 0;
    return state;
}

// game1.sgm and game.sv0 of one game and its cartridge, titled alike.
void writeGame(const TempDir& folder, std::uint32_t seed = 7)
{
    // The folder then holds three files that belong together. The same title in the state and the
    // cartridge is what marks them as one game.
    auto state = runningGame(seed);
    testing::writeSgm(*state, folder / "game1.sgm", "MGBA GAME");
    testing::writeCartridge(folder / "game.gba", "MGBA GAME", 4096);
    // Without -o the output is named after the input: game1.sgm loses its slot digit and becomes
    // game.sv0. ASSERT_EQ returns from the function it stands in, so this helper has to return
    // void.
    ASSERT_EQ(runCli({"to-sv0", "game1.sgm"}, folder.path()).exitStatus, 0);
}

// Gives the first word of each line after the "B:" line of a diff. For "A: x\nB: y\nworkRam
// differs\n" the result is {"workRam"}.
std::vector<std::string> differingNames(const std::string& diffOut)
{
    std::vector<std::string> names;
    // The inner find stops on the newline before "B:", and adding 1 steps over it, so the outer
    // find gives the end of the "B:" line itself and not its start.
    std::size_t at = diffOut.find('\n', diffOut.find("\nB:") + 1);
    // Here `at` is the newline before the next line to read. A final newline ends the loop through
    // the size test. A last line without one makes `end` npos, which substr cuts to what is left,
    // and the loop then stops on npos.
    while (at != std::string::npos && at + 1 < diffOut.size()) {
        const std::size_t end = diffOut.find('\n', at + 1);
        const std::string line = diffOut.substr(at + 1, end - at - 1);
        names.push_back(line.substr(0, line.find(' ')));
        at = end;
    }
    return names;
}

TEST(MgbaCommands, ToMgbaWritesAPngStateThatComesBackWithTheGamesMemories)
{
    TempDir folder;
    writeGame(folder);
    const auto written = runCli({"to-mgba", "game1.sgm", "--rom", "game.gba"}, folder.path());
    ASSERT_EQ(written.exitStatus, 0) << written.err;
    // The slot moves from the stem to the extension: game1.sgm, slot 1, becomes game.ss1.
    EXPECT_EQ(written.out, "game1.sgm -> " + testing::shownName("game.ss1") + "\n");
    const std::vector<std::uint8_t> bytes = testing::readBytes(folder / "game.ss1");
    ASSERT_TRUE(isMgbaPngStart(bytes));
    MgbaFile file;
    ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(bytes), file));
    // "MGBA GAME" has nine characters, so nine are compared and whatever follows them in the title
    // field is left out.
    EXPECT_EQ(std::string(file.record->title.begin(), file.record->title.begin() + 9), "MGBA GAME");
    // An ASSERT, because the next line goes through this pointer and must not run when the save
    // data is absent. The size expected there is the flashSize of 0x10000 that runningGame sets.
    ASSERT_NE(file.extra(mgba_extra::savedata), nullptr);
    EXPECT_EQ(file.extra(mgba_extra::savedata)->data.size(), 0x10000u);

    const auto info = runCli({"info", "--json", "game.ss1"}, folder.path());
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    const auto object = nlohmann::json::parse(info.out);
    EXPECT_EQ(object.at("format"), "mgba");
    EXPECT_EQ(object.at("container"), "png");
    EXPECT_EQ(object.at("title"), "MGBA GAME");

    // Back to a .sgm: the memories and the save are the game's; only timing the emulators
    // keep each their own way may differ.
    ASSERT_EQ(runCli({"to-sgm", "game.ss1", "--rom", "game.gba", "-o", "back1.sgm"}, folder.path()).exitStatus, 0);
    // The exit status of diff is not checked, since the two states are allowed to differ in
    // timing. What matters is which names it lists.
    const auto diff = runCli({"diff", "--significant", "game1.sgm", "back1.sgm"}, folder.path());
    for (const std::string& name : differingNames(diff.out)) {
        // A name that differs is accepted unless it is in this list. A field that must survive the
        // round trip through mGBA's format has to be added here to be guarded.
        for (const char* kept : {"workRam", "internalRam", "paletteRam", "objectRam", "flashData", "ioMemory",
                                 "registers[0]", "registers[15]", "cpuMode", "saveType", "flashSize"}) {
            EXPECT_NE(name, kept) << diff.out;
        }
    }
}

// Every command that reads a state takes an mGBA state, from a file or from standard input.
TEST(MgbaCommands, EveryCommandThatReadsAStateTakesOne)
{
    TempDir folder;
    writeGame(folder);
    // This time the state is made from the .sv0, so both of the game's formats are used as a
    // source across these tests. It is written as game.ss1 too.
    ASSERT_EQ(runCli({"to-mgba", "game.sv0", "--rom", "game.gba"}, folder.path()).exitStatus, 0);
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
    };
    // The cases run one after another in the same folder, so their outputs need different names: a
    // second write to an existing file would be refused without --force. Where -o is absent, the
    // expected name comes from the stem "game" and the slot, as --slot 3 gives game3.sgm.
    const std::vector<Case> cases = {
        {{"to-sv0", "game.ss1", "-o", "a.sv0"}, "a.sv0"},
        {{"to-sgm", "game.ss1", "--rom", "game.gba", "-o", "b1.sgm"}, "b1.sgm"},
        {{"to-sgm", "game.ss1", "--rom-dir", ".", "--slot", "3"}, "game3.sgm"},
        {{"convert", "game.ss1", "-o", "c1.sgm"}, "c1.sgm"},
        {{"convert", "game.ss1", "--slot", "2"}, "game2.sgm"},
        {{"preview", "game.ss1"}, "game.png"},
        {{"extract-save", "game.ss1"}, "game.sav"},
        {{"to-sv0", "-", "-o", "d.sv0"}, "d.sv0"},
    };
    const std::vector<std::uint8_t> state = testing::readBytes(folder / "game.ss1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.at(1));
        // The case whose input is "-" gets the bytes of game.ss1 on standard input, and the others
        // get an empty stream.
        const auto run = testing::runPiped(c.arguments, folder.path(), c.arguments.at(1) == "-" ? state
                                                                                                  : std::vector<std::uint8_t>{});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(std::filesystem::exists(folder / c.output));
    }
    // Read from standard input, the same bytes; the battery save is the game's.
    EXPECT_EQ(testing::readBytes(folder / "a.sv0"), testing::readBytes(folder / "d.sv0"));
    // The save taken straight from the .sgm is the reference. It gets its own name through -o
    // because game.sav already holds the one taken from the mGBA state.
    ASSERT_EQ(runCli({"extract-save", "game1.sgm", "-o", "original.sav"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(testing::readBytes(folder / "game.sav"), testing::readBytes(folder / "original.sav"));
}

TEST(MgbaCommands, RawRecordIsReadLikeThePng)
{
    TempDir folder;
    writeGame(folder);
    ASSERT_EQ(runCli({"to-mgba", "game1.sgm", "--rom", "game.gba"}, folder.path()).exitStatus, 0);
    MgbaFile file;
    ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(testing::readBytes(folder / "game.ss1")), file));
    // The container is the one thing changed between decoding and encoding, so the record inside
    // is the same and both conversions below must agree byte for byte.
    file.container = MgbaContainer::raw;
    testing::writeBytes(folder / "raw.ss1", encodeMgbaFile(file, {}));
    ASSERT_EQ(runCli({"to-sv0", "game.ss1", "-o", "png.sv0"}, folder.path()).exitStatus, 0);
    const auto raw = runCli({"to-sv0", "raw.ss1", "-o", "raw.sv0"}, folder.path());
    ASSERT_EQ(raw.exitStatus, 0) << raw.err;
    EXPECT_EQ(testing::readBytes(folder / "png.sv0"), testing::readBytes(folder / "raw.sv0"));
    EXPECT_NE(runCli({"info", "raw.ss1"}, folder.path()).out.find("mGBA save state, raw"), std::string::npos);
}

TEST(MgbaCommands, MistakesAreRefusedWithTheReasonAndNothingWritten)
{
    TempDir folder;
    writeGame(folder);
    // The cases need game.ss1 to be there: it serves as an input of the wrong kind, as a false
    // cartridge, and as the existing output that is not replaced without --force.
    ASSERT_EQ(runCli({"to-mgba", "game1.sgm", "--rom", "game.gba"}, folder.path()).exitStatus, 0);
    auto loud = runningGame(7);
    // Same seed as writeGame's default, but with bit 7 of SOUNDCNT_X, the master enable, set again
    // after runningGame cleared it.
    loud->ioMemory.bytes()[ioSoundOn] = 0x80;
    testing::writeSgm(*loud, folder / "loud1.sgm", "MGBA GAME");
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    };
    // In these cases status 2 goes with a mistake in the command line itself, such as slot 10 or
    // no cartridge image, and status 1 with a request that is well formed but refused once its
    // files are looked at.
    const std::vector<Case> cases = {
        {{"to-mgba", "game.ss1", "--rom", "game.gba", "-o", "x.ss2"}, 1,
         "game.ss1 is an mGBA save state already: use to-sgm or to-sv0"},
        {{"to-mgba", "game1.sgm", "--rom", "game.ss1", "-o", "x.ss2"}, 1, "game.ss1 is a save state, not a cartridge image"},
        {{"to-mgba", "game1.sgm", "--rom", "game.gba", "-o", "game1.sgm"}, 1, "it is the save state itself"},
        {{"to-mgba", "game1.sgm", "--rom", "game.gba"}, 1, "already exists; use --force"},
        {{"to-mgba", "game1.sgm", "--rom", "game.gba", "--slot", "10"}, 2, "slots go from 1 to 9"},
        {{"to-mgba", "game1.sgm", "-o", "x.ss2"}, 2, "the cartridge image is missing"},
        {{"to-mgba", "loud1.sgm", "--rom", "game.gba", "--strict", "-o", "x.ss2"}, 1,
         "not converted (--strict): loud1.sgm: the sound channels' inner state"},
        {{"to-sv0", "game.ss1", "--base", "game.ss1", "-o", "x.sv0"}, 1, "game.ss1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.at(1) + " " + c.arguments.back());
        const auto run = runCli(c.arguments, folder.path());
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Both names are looked for after each case, so a file left behind by one case would fail
        // the later ones as well.
        EXPECT_FALSE(std::filesystem::exists(folder / "x.ss2"));
        EXPECT_FALSE(std::filesystem::exists(folder / "x.sv0"));
    }
}

TEST(MgbaCommands, ABatchNamesEachOutputAfterItsCartridge)
{
    TempDir folder;
    writeGame(folder);
    std::filesystem::create_directory(folder / "roms");
    testing::writeCartridge(folder / "roms/game.gba", "MGBA GAME", 4096);
    // The second input needs a stem of its own. Both cartridges bear the same title, so the title
    // alone cannot tell which image belongs to which state.
    std::filesystem::rename(folder / "game.sv0", folder / "other.sv0");
    testing::writeCartridge(folder / "roms/other.gba", "MGBA GAME", 4096);
    // One job and then two, each into its own folder, so that the second run does not meet the
    // files of the first.
    for (const char* jobs : {"1", "2"}) {
        const std::string out = std::string("out") + jobs;
        const auto run =
            runCli({"to-mgba", "-j", jobs, "--rom-dir", "roms", "--out-dir", out, "game1.sgm", "other.sv0"}, folder.path());
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(testing::filesIn(folder / out), (std::vector<std::string>{"game.ss1", "other.ss1"}));
    }
    // The number of jobs must not change what is written.
    EXPECT_EQ(testing::readBytes(folder / "out1/game.ss1"), testing::readBytes(folder / "out2/game.ss1"));
}

}  // namespace
}  // namespace vantrixer
