// The window's two conversions against a scripted platform layer: what the user sees and in
// which order, which files appear where, and what the one machine state carries from one
// command to the next.
#include "convert/state_files.h"
#include "app/conversion_commands.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "scripted_platform.h"
#include "support/test_support.h"
#include "translate/sound_from_registers.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vantrixer::testing {
namespace {

namespace fs = std::filesystem;
using app::ChosenFile;
using app::ConversionCommands;

// The exact size of a .sv0. The tests check written files against it, and huge.sv0 with its
// 600,000 bytes is meant to exceed it.
constexpr std::size_t sv0FileSize = 505'766;

// Names are relative to the root and use forward slashes on any platform, so they can be compared
// with literals such as "saves/game.sv0". Directories are left out, which is why the folder
// locked.sv0 never counts as an output. The UTF-8 name has its own character type and is copied
// into a plain string.
std::set<std::string> filesUnder(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            const std::u8string name = entry.path().lexically_relative(root).generic_u8string();
            files.insert(std::string(name.begin(), name.end()));
        }
    }
    return files;
}

// ASSERT_TRUE needs a function that returns void. A failure here leaves just this helper, and the
// test that called it goes on.
void writeSgm(const MachineState& state, const fs::path& file, const fs::path& cartridge)
{
    ASSERT_TRUE(writeVbaFile(state, file, cartridge, TraceSink()));
}

// A `.sgm` whose header says `version`, with everything else as written.
void writeSgmOfVersion(const MachineState& state, const fs::path& file, const fs::path& cartridge,
                       std::uint32_t version)
{
    // The file is written normally, unpacked, changed in its first four bytes and packed again.
    // The version is stored low byte first, so 10 becomes 0A 00 00 00.
    writeSgm(state, file, cartridge);
    std::vector<std::uint8_t> plain = gunzipFile(file);
    ASSERT_GE(plain.size(), 4U);
    for (int i = 0; i < 4; ++i) {
        plain[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version >> (8 * i));
    }
    writeBytes(file, gzipBytes(plain));
}

// What a failed command must leave as it was (a sample, but from every part of the state).
struct StateSample {
    std::vector<std::uint8_t> workRam;
    std::vector<std::uint8_t> pixelBuffer;
    std::array<std::uint32_t, registerCount> registers;
    std::array<std::uint16_t, ioRegisterCount> ioRegs;
    std::array<std::uint32_t, ioRegisterCount> ioRegWords;
    std::uint32_t eepromSize;

    // The buffers are copied, not viewed, so a command that changes the state afterwards cannot
    // change the sample along with it.
    explicit StateSample(const MachineState& s)
        : workRam(s.workRam.bytes().begin(), s.workRam.bytes().end()),
          pixelBuffer(s.pixelBuffer.bytes().begin(), s.pixelBuffer.bytes().end()),
          registers(s.core.registers), ioRegs(s.ioRegs), ioRegWords(s.core.ioRegWords), eepromSize(s.eepromSize)
    {
    }
    // Compares all members, so a field added to the sample is compared without a change here, but
    // the constructor has to fill it.
    bool operator==(const StateSample&) const = default;
};

// saves/ holds the save states, roms/ the cartridge; the commands start in the root.
class CommandsTest : public ::testing::Test {
protected:
    // Each source has its own seed: 1 for game1.sgm, 2 for play.sv0, 3 for the state the commands
    // work on and 4 for the odd .sgm. A test can therefore tell by the content where a value came
    // from.
    void SetUp() override
    {
        fs::create_directories(root / "saves");
        fs::create_directories(root / "roms");
        writeCartridge(root / "roms/play.gba", "PLAYTITLE");

        const auto sgmState = variedState(1);
        writeSgm(*sgmState, root / "saves/game1.sgm", root / "roms/play.gba");
        fs::copy_file(root / "saves/game1.sgm", root / "saves/locked1.sgm");
        // locked1.sgm converts into locked.sv0, and a folder of that name makes the write fail
        // after the read has succeeded.
        fs::create_directory(root / "saves/locked.sv0");  // in the way of the output
        std::vector<std::uint8_t> sgm = readBytes(root / "saves/game1.sgm");
        // Half of the compressed stream still begins like a good file and then ends early, so the
        // failure comes while it is being read.
        sgm.resize(sgm.size() / 2);
        writeBytes(root / "saves/damaged1.sgm", sgm);

        auto sv0State = variedState(2);
        // variedState is filled in its VBA form here; the translation has to bring the Vantrix
        // core block into line before the state is written as a .sv0.
        translateVbaToVantrix(*sv0State);
        ASSERT_TRUE(writeVantrixFile(*sv0State, root / "saves/play.sv0", TraceSink()));
        writeBytes(root / "saves/huge.sv0", std::vector<std::uint8_t>(600'000, 0x11));
        // States that no emulator writes, each in the other's place too.
        auto odd = variedState(4);
        // 0x05 is none of the seven processor modes that the expected refusal lists, while the
        // rest of the file stays well formed.
        odd->cpuMode = 0x05;
        writeSgm(*odd, root / "saves/odd1.sgm", root / "roms/play.gba");
        std::vector<std::uint8_t> oddSv0 = readBytes(root / "saves/play.sv0");
        oddSv0[505'744] = 9;  // saveType
        writeBytes(root / "saves/odd.sv0", oddSv0);
        // A cartridge image whose header lacks the fixed byte every cartridge has.
        std::vector<std::uint8_t> oddCartridge = readBytes(root / "roms/play.gba");
        oddCartridge[0xB2] = 0x00;
        writeBytes(root / "roms/odd.gba", oddCartridge);
        // Same name as the chosen one, in the cartridge's folder: never the one to read.
        writeBytes(root / "roms/play.sv0", std::vector<std::uint8_t>(100, 0x22));
    }

    // The order of these members matters, as they are initialised from top to bottom: root needs
    // temp, platform needs root and trace, and commands needs all of state, platform, trace and
    // root. Moving one up would hand over an object that does not exist yet.
    TempDir temp;
    fs::path root = temp.path();
    std::unique_ptr<MachineState> state = variedState(3);
    std::string trace;
    ScriptedPlatform platform{root, trace};
    ConversionCommands commands{*state, platform, TraceSink(&trace), root};
};

// ---------------------------------------------------------------------------------------

enum class Run { sgmToSv0, sv0ToSgm, droppedSgm, droppedSv0 };

// One run of a command: what the user answers, what must be seen in exactly this order, and what
// is left on disk and in the state afterwards.
struct FlowCase {
    const char* name;
    Run run;
    const char* dropped;  // for the dropped runs: the file, relative to the root
    // In the order in which the dialogs ask. An empty entry means that the user cancels that
    // dialog.
    std::vector<std::optional<std::string>> answers;
    // An expected event ending in "..." matches every event that begins with the rest.
    std::vector<std::string> events;
    // The files that must be new after the run, relative to the root. An empty list means that
    // nothing may appear.
    std::vector<std::string> written;
    // When true, the sample of the state must be the same before and after. False means that it is
    // not compared, not that it has to differ.
    bool stateUnchanged;
};

// These strings must stand above flowCases, which copies them: objects in one source file are
// initialised in the order of their definitions, and a string used before its turn is not yet
// built.
const std::string openSgm = "open *.sgm in .";
const std::string openSv0 = "open *.sv0 in .";
const std::string selectCartridge = "message Now, select cartridge(ROM) file ";
// The cartridge dialog opens in saves because the .sv0 was chosen or dropped from there just
// before.
const std::string openGba = "open *.gba or all in saves";
const std::string soundRebuilt = "message play.sv0: a .sv0 file does not hold the VBA emulator's own sound state: ...";

const FlowCase flowCases[] = {
    {"SgmDialogCancelled", Run::sgmToSv0, nullptr, {std::nullopt}, {openSgm}, {}, true},
    {"SgmConverted", Run::sgmToSv0, nullptr, {"saves/game1.sgm"},
     {openSgm, "message Convert to Vantrix file : game.sv0 \n"}, {"saves/game.sv0"}, false},
    {"SgmMissing", Run::sgmToSv0, nullptr, {"saves/missing1.sgm"},
     {openSgm, "message Could not read missing1.sgm: ..."}, {}, true},
    {"SgmCutShort", Run::sgmToSv0, nullptr, {"saves/damaged1.sgm"},
     {openSgm, "message Could not read damaged1.sgm: ..."}, {}, true},
    {"SgmImplausible", Run::sgmToSv0, nullptr, {"saves/odd1.sgm"},
     {openSgm, "message Could not read odd1.sgm: its processor mode is 0x05 (a processor mode is one of 0x10, "
               "0x11, 0x12, 0x13, 0x17, 0x1B and 0x1F), which no emulator writes: the file is damaged or no "
               "save state.\nNothing was written."},
     {}, true},
    {"Sv0ChosenForSgm", Run::sgmToSv0, nullptr, {"saves/play.sv0"},
     {openSgm, "message Could not read play.sv0: it is a Vantrix save state (.sv0), not a VBA one: use "
               "\"Load .sv0 and convert into .sgm\".\nNothing was written."},
     {}, true},
    {"Sv0WriteFails", Run::sgmToSv0, nullptr, {"saves/locked1.sgm"},
     {openSgm, "message Could not write locked.sv0: ..."}, {}, false},
    {"Sv0DialogCancelled", Run::sv0ToSgm, nullptr, {std::nullopt}, {openSv0}, {}, true},
    {"CartridgeDialogCancelled", Run::sv0ToSgm, nullptr, {"saves/play.sv0", std::nullopt},
     {openSv0, selectCartridge, openGba, "message No input ROM file.."}, {}, true},
    {"Sv0Converted", Run::sv0ToSgm, nullptr, {"saves/play.sv0", "roms/play.gba"},
     {openSv0, selectCartridge, openGba, "trace >> sgm file = play1.sgm",
      "message Convert to VBA file : ...play1.sgm \n", soundRebuilt},
     {"roms/play1.sgm"}, false},
    {"Sv0TooLarge", Run::sv0ToSgm, nullptr, {"saves/huge.sv0", "roms/play.gba"},
     {openSv0, selectCartridge, openGba, "trace >> sgm file = huge1.sgm",
      "message Could not read huge.sv0: is too large..."},
     {}, true},
    {"Sv0Implausible", Run::sv0ToSgm, nullptr, {"saves/odd.sv0", "roms/play.gba"},
     {openSv0, selectCartridge, openGba, "trace >> sgm file = odd1.sgm",
      "message Could not read odd.sv0: its saveType is 9 (0 to 5), which no emulator writes: ..."},
     {}, true},
    {"SgmChosenForSv0", Run::sv0ToSgm, nullptr, {"saves/game1.sgm", "roms/play.gba"},
     {openSv0, selectCartridge, openGba, "trace >> sgm file = game11.sgm",
      "message Could not read game1.sgm: it is a VBA save state (.sgm), not a Vantrix one: use \"Load .sgm "
      "and convert into .sv0\".\nNothing was written."},
     {}, true},
    {"SaveStateChosenAsCartridge", Run::sv0ToSgm, nullptr, {"saves/play.sv0", "saves/game1.sgm"},
     {openSv0, selectCartridge, openGba, "trace >> sgm file = play1.sgm",
      "message Could not read game1.sgm: it is a save state, not a cartridge image.\nNothing was written."},
     {}, true},
    {"CartridgeWithoutFixedByte", Run::sv0ToSgm, nullptr, {"saves/play.sv0", "roms/odd.gba"},
     {openSv0, selectCartridge, openGba, "trace >> sgm file = play1.sgm",
      "message Convert to VBA file : ...play1.sgm \n",
      "message odd.gba: its header lacks the byte 0x96 at offset 0xB2 that every Game Boy Advance cartridge "
      "has: it may not be one",
      soundRebuilt},
     {"roms/play1.sgm"}, false},
    {"CartridgeMissing", Run::sv0ToSgm, nullptr, {"saves/play.sv0", "roms/none.gba"},
     {openSv0, selectCartridge, openGba, "trace >> sgm file = play1.sgm",
      "message Could not write play1.sgm: cartridge image ..."},
     {}, false},
    {"DroppedSgm", Run::droppedSgm, "saves/game1.sgm", {},
     {"message Convert to Vantrix file : game.sv0 \n"}, {"saves/game.sv0"}, false},
    {"DroppedSv0", Run::droppedSv0, "saves/play.sv0", {"roms/play.gba"},
     {selectCartridge, openGba, "trace >> sgm file = play1.sgm", "message Convert to VBA file : ...play1.sgm \n",
      soundRebuilt},
     {"roms/play1.sgm"}, false},
};

// GoogleTest finds this function by the parameter's type and prints the case name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const FlowCase& flow, std::ostream* out)
{
    *out << flow.name;
}

// SetUp runs again for each case, with a new folder and a new state, so no case sees the files or
// the state another one left.
class CommandFlowTest : public CommandsTest, public ::testing::WithParamInterface<FlowCase> {};

// "..." in an expected event stands for any text.
bool matches(const std::string& expected, const std::string& seen)
{
    // Only the first "..." is a gap; whatever follows it must be the end of the text seen.
    const std::size_t gap = expected.find("...");
    if (gap == std::string::npos) {
        return seen == expected;
    }
    const std::string before = expected.substr(0, gap);
    const std::string after = expected.substr(gap + 3);
    // The length test keeps the two parts from sharing characters: "ab...bc" must not match "abc",
    // though that text begins with ab and ends with bc.
    return seen.size() >= before.size() + after.size() && seen.starts_with(before) && seen.ends_with(after);
}

TEST_P(CommandFlowTest, ShowsWhatItShouldAndWritesOnlyItsOutput)
{
    const FlowCase& flow = GetParam();
    // The answers are queued before the command starts, because the command runs through all its
    // dialogs in one call.
    for (const auto& answer : flow.answers) {
        platform.answer(answer);
    }
    // Both snapshots have to be taken before the command runs: one for the files, one for the
    // state.
    const std::set<std::string> before = filesUnder(root);
    const StateSample sample(*state);

    switch (flow.run) {
    case Run::sgmToSv0: commands.ConvertSgmToSv0(); break;
    case Run::sv0ToSgm: commands.ConvertSv0ToSgm(); break;
    case Run::droppedSgm:
        // A dropped file is passed as folder and name, and the command then skips its first
        // dialog. The events of the two dropped rows therefore begin one step later than those of
        // the matching menu rows.
        commands.ConvertSgmToSv0(ChosenFile{(root / flow.dropped).parent_path(), fs::path(flow.dropped).filename().string()});
        break;
    case Run::droppedSv0:
        commands.ConvertSv0ToSgm(ChosenFile{(root / flow.dropped).parent_path(), fs::path(flow.dropped).filename().string()});
        break;
    }

    const std::vector<std::string>& events = platform.events();
    // This must stop the test when the counts differ, since the loop below uses one index for both
    // lists. The message prints the events that were really seen.
    ASSERT_EQ(events.size(), flow.events.size()) << ::testing::PrintToString(events);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_TRUE(matches(flow.events[i], events[i])) << "event " << i << ": " << events[i];
    }
    // An answer still waiting means that a dialog the row expects never opened.
    EXPECT_FALSE(platform.answersLeft());

    std::set<std::string> added;
    for (const std::string& file : filesUnder(root)) {
        // Files from before the run are taken out, so a temporary file left behind would show up
        // as an unexpected addition.
        if (!before.contains(file)) {
            added.insert(file);
        }
    }
    EXPECT_EQ(added, std::set<std::string>(flow.written.begin(), flow.written.end()));
    for (const std::string& file : flow.written) {
        // The file is read into a new state by the reader of its own format, so nothing left in
        // the state that wrote it can hide a gap.
        auto check = freshState();
        if (file.ends_with(".sv0")) {
            EXPECT_EQ(fs::file_size(root / file), sv0FileSize);
            EXPECT_TRUE(readVantrixFile(*check, root / file)) << file;
        } else {
            EXPECT_TRUE(readVbaFile(*check, root / file, TraceSink())) << file;
        }
    }
    // The second sample is taken after the command and after the files were read back, which used
    // other states and cannot have changed this one.
    if (flow.stateUnchanged) {
        EXPECT_TRUE(StateSample(*state) == sample);
    }
}

// The name function makes the cases show up by name and not by number. GoogleTest requires such
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, CommandFlowTest, ::testing::ValuesIn(flowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

TEST_F(CommandsTest, AFailedReadLeavesAnEarlierOutputUntouched)
{
    // The earlier file sits at the name that damaged1.sgm would be converted into. No answer to a
    // replace question is queued: the read fails first, so the existing file must not come into
    // play at all.
    const std::vector<std::uint8_t> earlier(1'000, 0x5A);
    writeBytes(root / "saves/damaged.sv0", earlier);
    platform.answer("saves/damaged1.sgm");
    commands.ConvertSgmToSv0();
    EXPECT_EQ(readBytes(root / "saves/damaged.sv0"), earlier);
}

// game1.sgm gives game.sv0; game.sv0 with a cartridge from the same folder gives game1.sgm
// back, replacing the first file once the user has said Yes (it holds another title). Each
// dialog opens where the last choice was made; outputs beside the chosen file are named bare.
TEST_F(CommandsTest, ThereAndBackReplacesTheFirstFileAndEachDialogOpensAtTheLastChoice)
{
    // The cartridge lies beside the save states here, which makes the second command write into
    // the same folder. Its title differs from PLAYTITLE, so the new game1.sgm cannot equal the old
    // one and the question has to come.
    writeCartridge(root / "saves/game.gba", "NEWTITLE");
    // The first answer serves the first command; the other two and the Yes serve the second.
    // Queuing them all at once also shows that the first command takes no more than its own.
    platform.answer("saves/game1.sgm");
    platform.answer("saves/game.sv0");
    platform.answer("saves/game.gba");
    platform.answerQuestion(true);
    commands.ConvertSgmToSv0();
    commands.ConvertSv0ToSgm();

    // The list is compared exactly, so it also proves that no sound warning appears: the state
    // still holds the sound of the .sgm converted a moment before.
    EXPECT_EQ(platform.events(), (std::vector<std::string>{
                                     openSgm,
                                     "message Convert to Vantrix file : game.sv0 \n",
                                     "open *.sv0 in saves",
                                     selectCartridge,
                                     openGba,
                                     "trace >> sgm file = game1.sgm",
                                     "question game1.sgm already exists in " + utf8Name(root / "saves") +
                                         ". Replace it?",
                                     "message Convert to VBA file : game1.sgm \n",
                                 }));
    auto check = freshState();
    SgmFileInfo info;
    // The file at the old path now carries the second cartridge's title, which proves that it was
    // really replaced and not just reported so.
    ASSERT_TRUE(readVbaFile(*check, root / "saves/game1.sgm", TraceSink(), &info));
    EXPECT_EQ(info.title, "NEWTITLE");
    EXPECT_EQ(commands.folder(), root / "saves");
}

// An existing output is replaced only after Yes, and only asked about when it would change:
// No leaves it byte for byte and says so; a file that would come out the same is written
// without a question. Both kinds of file, over a valid save state of another game.
struct ReplaceCase {
    const char* name;
    bool towardsSgm;
    // When false, the existing file is made by the same conversion beforehand, so the second run
    // gives the same bytes.
    bool existingDiffers;
    std::optional<bool> yes;  // the answer; none: no question may come
};

// Both directions with the same three situations: a different file and Yes, a different file and
// No, and an identical file.
const ReplaceCase replaceCases[] = {
    {"Sv0DifferentYes", false, true, true},  {"Sv0DifferentNo", false, true, false},
    {"Sv0TheSame", false, false, std::nullopt}, {"SgmDifferentYes", true, true, true},
    {"SgmDifferentNo", true, true, false},   {"SgmTheSame", true, false, std::nullopt},
};

void PrintTo(const ReplaceCase& replace, std::ostream* out)
{
    *out << replace.name;
}

class ReplaceTest : public CommandsTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTest, AsksBeforeReplacingADifferentFileAndNoKeepsIt)
{
    const ReplaceCase& replace = GetParam();
    // A .sgm is written beside the cartridge and a .sv0 beside its input, so the folder depends on
    // the direction.
    const fs::path folder = root / (replace.towardsSgm ? "roms" : "saves");
    const std::string outputName = replace.towardsSgm ? "play1.sgm" : "game.sv0";
    // The answers are used up by each run, so they are queued again every time this is called. It
    // may run twice in one test.
    const auto convert = [&] {
        if (replace.towardsSgm) {
            platform.answer("saves/play.sv0");
            platform.answer("roms/play.gba");
            commands.ConvertSv0ToSgm();
        } else {
            platform.answer("saves/game1.sgm");
            commands.ConvertSgmToSv0();
        }
    };
    if (replace.existingDiffers) {
        // Another game's state of the same kind.
        fs::copy_file(root / (replace.towardsSgm ? "saves/game1.sgm" : "saves/play.sv0"), folder / outputName);
    } else {
        // Nothing is in the way during this first run, so it asks nothing and leaves the file that
        // the second run has to reproduce.
        convert();
    }
    const std::vector<std::uint8_t> before = readBytes(folder / outputName);
    const std::set<std::string> filesBefore = filesUnder(root);
    // Events up to here belong to the preparation. Counting from this point keeps its messages out
    // of the checks below.
    const std::size_t seen = platform.events().size();
    // This asks whether an answer exists, not whether it is Yes. A case without one queues
    // nothing, so an unexpected question would find no answer.
    if (replace.yes) {
        platform.answerQuestion(*replace.yes);
    }
    convert();

    std::vector<std::string> questions;
    std::vector<std::string> messages;
    // The prefixes are cut off, 9 characters for "question " and 8 for "message ", so that the
    // lists hold the bare texts. Dialog and trace events are passed over.
    for (std::size_t n = seen; n < platform.events().size(); ++n) {
        const std::string& event = platform.events()[n];
        if (event.starts_with("question ")) {
            questions.push_back(event.substr(9));
        } else if (event.starts_with("message ")) {
            messages.push_back(event.substr(8));
        }
    }
    const std::string folderShown = utf8Name(folder);
    // Again a test for presence: Yes and No must both have been asked exactly once, in the same
    // words.
    if (replace.yes) {
        EXPECT_EQ(questions, std::vector<std::string>{outputName + " already exists in " + folderShown + ". Replace it?"});
    } else {
        EXPECT_EQ(questions, std::vector<std::string>{});
    }
    // The checks below use messages.back(), which needs at least one element.
    ASSERT_FALSE(messages.empty());
    EXPECT_FALSE(platform.answersLeft());
    // The output was there before the run as well, so the set of names must be the same for Yes,
    // No and an unasked rewrite.
    EXPECT_EQ(filesUnder(root), filesBefore) << "no file more or less, no trial file left";
    const std::vector<std::uint8_t> after = readBytes(folder / outputName);
    // True only when the optional holds false. An empty one does not compare equal to false, so
    // the cases without a question go on to the checks for a completed conversion.
    if (replace.yes == false) {
        EXPECT_EQ(messages.back(), outputName + " in " + folderShown + " was left as it was.\nNothing was written.");
        EXPECT_EQ(after, before);
        return;
    }
    // The completion message, and for a .sgm from a .sv0 with the sound on the warning that the
    // sound is rebuilt after it.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string& message) { return message.starts_with("Convert to "); }))
        << messages.back();
    // Works in both directions: a different file must have changed after Yes, and an identical one
    // must come out byte for byte the same.
    EXPECT_EQ(after != before, replace.existingDiffers);
    auto check = freshState();
    EXPECT_TRUE(replace.towardsSgm ? readVbaFile(*check, folder / outputName, TraceSink())
                                   : readVantrixFile(*check, folder / outputName));
}

INSTANTIATE_TEST_SUITE_P(Commands, ReplaceTest, ::testing::ValuesIn(replaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The output is the input under another name (a hard link here; a symbolic link alike):
// no question is asked, for no answer may cost the user the file being converted.
TEST_F(CommandsTest, AnOutputThatIsTheInputUnderAnotherNameIsRefusedWithoutAQuestion)
{
    // game.sv0 is the name that game1.sgm converts into, and the link makes both names lead to the
    // same data. Writing the output would therefore overwrite the input.
    fs::create_hard_link(root / "saves/game1.sgm", root / "saves/game.sv0");
    const std::vector<std::uint8_t> before = readBytes(root / "saves/game1.sgm");
    platform.answer("saves/game1.sgm");
    commands.ConvertSgmToSv0();
    // The whole list is compared, so neither a completion message nor a second box may appear
    // beside the refusal.
    EXPECT_EQ(platform.messages(),
              std::vector<std::string>{"game.sv0 is another name of game1.sgm, which this conversion reads, so it "
                                       "was not replaced.\nNothing was written."});
    EXPECT_EQ(readBytes(root / "saves/game1.sgm"), before);
}

// What a `.sv0` does not carry (the picture buffer, the EEPROM size, the second half of the
// flash data) comes from the `.sgm` converted earlier in the same process, or from the
// initial values when there was none.
struct CarryCase {
    const char* name;
    // Whether game1.sgm is converted in the same process before play.sv0, or play.sv0 comes first.
    bool sgmFirst;
};

void PrintTo(const CarryCase& carry, std::ostream* out)
{
    *out << carry.name;
}

class CarryOverTest : public CommandsTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryOverTest, ASgmWrittenFromASv0KeepsWhatTheSv0DoesNotCarry)
{
    // The fixture's own state is already filled with seed 3, which would look like an earlier
    // conversion. A fresh state and a second command object stand for a process that has just
    // started.
    const auto processState = freshState();
    ConversionCommands fresh(*processState, platform, TraceSink(&trace), root);
    // Made from the same seed as the file in SetUp, so the expected values are known without
    // reading that file back.
    const auto first = variedState(1);  // what saves/game1.sgm holds
    if (GetParam().sgmFirst) {
        platform.answer("saves/game1.sgm");
        fresh.ConvertSgmToSv0();
    }
    platform.answer("saves/play.sv0");
    platform.answer("roms/play.gba");
    fresh.ConvertSv0ToSgm();
    // With no .sgm before it, the sound is rebuilt from play.sv0's registers, which have it on.
    const std::string completion = "Convert to VBA file : " + utf8Name(root / "roms" / "play1.sgm") + " \n";
    const std::vector<std::string>& messages = platform.messages();
    // Two in either case: a completion message from each of the two commands, or one completion
    // message followed by the sound warning. The index below relies on it.
    ASSERT_GE(messages.size(), 2u);
    if (GetParam().sgmFirst) {
        EXPECT_EQ(messages.back(), completion);
    } else {
        // The warning comes after the completion message, so the completion message is the last
        // but one.
        EXPECT_EQ(messages[messages.size() - 2], completion);
        EXPECT_TRUE(matches(soundRebuilt, "message " + messages.back())) << messages.back();
    }

    auto written = freshState();
    ASSERT_TRUE(readVbaFile(*written, root / "roms/play1.sgm", TraceSink()));
    // play.sv0 is read on its own here to show which values the .sv0 itself brings, apart from
    // anything carried over.
    auto sv0Only = freshState();
    ASSERT_TRUE(readVantrixFile(*sv0Only, root / "saves/play.sv0"));
    const auto initial = freshState();
    // One source of expected values for all the fields a .sv0 lacks: the earlier .sgm's state or
    // the initial one. The checks that follow are then the same for both cases.
    const MachineState& expected = GetParam().sgmFirst ? *first : *initial;

    EXPECT_TRUE(std::ranges::equal(written->workRam.bytes(), sv0Only->workRam.bytes()));  // from the .sv0
    EXPECT_EQ(written->eepromSize, expected.eepromSize);
    EXPECT_EQ(written->flashSize, expected.flashSize);
    // The comparison starts at 65,536 because the first half of the flash data comes from the .sv0
    // and need not match the expected state.
    EXPECT_TRUE(std::equal(written->flashData.bytes().begin() + 65'536, written->flashData.bytes().end(),
                           expected.flashData.bytes().begin() + 65'536));
    EXPECT_EQ(written->soundBlock69, expected.soundBlock69);
    if (GetParam().sgmFirst) {
        // The whole interrupt count and channel 3's banks, as the earlier .sgm held them.
        EXPECT_EQ(written->intState, first->intState);
        EXPECT_EQ(written->soundExtraBlock0, first->soundExtraBlock0);
        EXPECT_EQ(written->soundExtraWord1, first->soundExtraWord1);
        EXPECT_EQ(written->soundWord, first->soundWord);
    } else {
        // Without an earlier .sgm there is no count to carry over, so the field must be written as
        // zero.
        EXPECT_EQ(written->intState, 0u);
        // The expected sound is made by the same route: the .sv0 is read into a fresh state and
        // the sound is then rebuilt from its registers. The order matters, since the registers
        // have to be there first.
        auto rebuilt = freshState();
        ASSERT_TRUE(readVantrixFile(*rebuilt, root / "saves/play.sv0"));
        soundFromRegisters(*rebuilt);
        EXPECT_EQ(written->soundWord, rebuilt->soundWord);
        EXPECT_EQ(written->soundExtraBlock0, rebuilt->soundExtraBlock0);
    }
    if (GetParam().sgmFirst) {
        EXPECT_TRUE(std::ranges::equal(written->pixelBuffer.bytes(), first->pixelBuffer.bytes()));
    } else {
        // A fresh state has an empty picture buffer, and nothing in a .sv0 can fill it.
        EXPECT_TRUE(std::ranges::all_of(written->pixelBuffer.bytes(), [](std::uint8_t b) { return b == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CarryOverTest,
                         ::testing::Values(CarryCase{"AfterASgm", true}, CarryCase{"AsTheFirstCommand", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The extra message box: only when the library warns, after the completion message, in the
// library's words.
struct WarningCase {
    const char* name;
    // Written over the version in the file's header, so a file with otherwise normal content can
    // claim to be older or newer.
    std::uint32_t version;
    // 0x10000 is a chip of one 65,536-byte half, 0x20000 one of two. Just the larger one can lose
    // data, as a .sv0 has room for one half.
    std::uint32_t flashSize;
    std::uint8_t secondHalf;  // the fill of flashData from 65,536 on
    std::vector<std::string> phrases;  // one warning box holding them all; none: no box
    // The default lets the rows that need no padding leave this out.
    std::size_t appended = 0;           // zero bytes after the gzip stream, as padding
};

// Flash data is at risk when the chip is large and its second half holds something: a half filled
// with 0xFF or 0x00 counts as empty, and 0x37 beyond the end of a small chip is ignored. Versions
// 8 and 9 pass without a word, while 7 and 10 are named in a warning. The version 10 row has two
// reasons at once and still expects a single box with both.
const WarningCase warningCases[] = {
    {"Version9SmallFlash", 9, 0x10000, 0x37, {}},
    {"Version8LargeFlashBlank", 8, 0x20000, 0xFF, {}},
    {"Version8LargeFlashErased", 8, 0x20000, 0x00, {}},
    {"Version8LargeFlashWithData", 8, 0x20000, 0x37, {"keep the .sgm file"}},
    {"Version7", 7, 0x10000, 0x00, {"version 7", "may not load"}},
    {"Version10LargeFlashWithData", 10, 0x20000, 0x37, {"version 10", "keep the .sgm file"}},
    {"Version8Padded", 8, 0x10000, 0x00, {"the 300 bytes after its compressed data are no part of the save state"}, 300},
};

void PrintTo(const WarningCase& warning, std::ostream* out)
{
    *out << warning.name;
}

class WarningTest : public CommandsTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTest, WarnsOnceAfterTheCompletionMessageOnlyWhenSomethingIsAtRisk)
{
    const WarningCase& warning = GetParam();
    auto source = variedState(4);
    source->flashSize = warning.flashSize;
    // The upper half is filled whatever flashSize says, so the small chip of the first row has
    // data there as well and must still give no warning.
    std::fill(source->flashData.bytes().begin() + 65'536, source->flashData.bytes().end(), warning.secondHalf);
    writeSgmOfVersion(*source, root / "saves/risky1.sgm", root / "roms/play.gba", warning.version);
    if (warning.appended > 0) {
        // The zeros go after the end of the compressed stream, so the save state itself is
        // untouched and the file still has to convert.
        std::vector<std::uint8_t> file = readBytes(root / "saves/risky1.sgm");
        file.resize(file.size() + warning.appended, 0);
        writeBytes(root / "saves/risky1.sgm", file);
    }

    platform.answer("saves/risky1.sgm");
    commands.ConvertSgmToSv0();

    const std::vector<std::string> messages = platform.messages();
    ASSERT_GE(messages.size(), 1U);
    // The completion message must come first even when there is something to warn about.
    EXPECT_EQ(messages[0], "Convert to Vantrix file : risky.sv0 \n");
    // A warning does not stop the conversion: the output is there at its full size in each case.
    EXPECT_EQ(fs::file_size(root / "saves/risky.sv0"), sv0FileSize);
    // No phrases means no warning box at all, so the completion message has to be the only one.
    if (warning.phrases.empty()) {
        EXPECT_EQ(messages.size(), 1U) << ::testing::PrintToString(messages);
        return;
    }
    // Several reasons share one box. Its text must name the input file, so that the user knows
    // which .sgm is meant.
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_NE(messages[1].find("risky1.sgm"), std::string::npos) << messages[1];
    for (const std::string& phrase : warning.phrases) {
        EXPECT_NE(messages[1].find(phrase), std::string::npos) << messages[1];
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, WarningTest, ::testing::ValuesIn(warningCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrixer::testing
