// `info` on states whose values are known.
#include "cli_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace vantrixer::testing {
namespace {

// Writes save states with chosen field values, runs `info` on them through the real binary and
// compares what it reports. The path is the same in each test: freshState() or knownState() gives
// a state, some fields are changed, a fixture function writes it into a temporary folder, and
// runCli() reads it back as text or with --json. Text is compared whole or searched with
// contains(), while jsonLines() turns JSON output into one object per line, in the order of the
// files on the command line. A state can be changed again after it is written, which gives the
// next file different contents.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Each line has to be a complete JSON value: parse throws on anything else, an empty line
// included, and that fails the test. The newline at the end of the output adds no extra line.
std::vector<nlohmann::json> jsonLines(const std::string& text)
{
    std::vector<nlohmann::json> objects;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        objects.push_back(nlohmann::json::parse(line));
    }
    return objects;
}

// A Thumb game in IRQ mode, display mode 3 with BG2, OBJ and window 1, saving to a 128 KiB
// flash whose second half holds data, with direct sound A on.
std::unique_ptr<MachineState> knownState()
{
    // Fields not set here keep the values of freshState(). Two tests spell out the expected report
    // for this state, so a change here has to be made in both.
    auto state = freshState();
    state->core.registers[15] = 0x08000124;
    state->armState = 0;
    state->cpuMode = 0x12;
    // With N and C set and Z and V left clear, the flags are shown as "N-C-", a dash standing for
    // each clear one.
    state->flagN = 1;
    state->flagC = 1;
    state->ioRegs[0] = 0x5403;  // mode 3; bits 10 (BG2), 12 (OBJ), 14 (WIN1)
    state->saveType = 2;
    state->eepromSize = 8192;
    state->flashSize = 0x20000;
    // The second half of a 128 KiB flash starts at 65,536, so this byte lies 4,464 bytes into it.
    // One byte there is enough for "holds data".
    state->flashData.bytes()[70'000] = 0x5A;
    state->directSoundAOn = 1;
    return state;
}

TEST(Info, DescribesASgmForAPerson)
{
    TempDir folder;
    writeSgm(*knownState(), folder / "known1.sgm", "INFO TEST");

    const auto result = runCli({"info", "known1.sgm"}, folder.path());

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto size = std::filesystem::file_size(folder / "known1.sgm");
    std::string grouped = std::to_string(size);
    // Commas go in from the right: "1234567" gets one at 4, then one at 1, giving "1,234,567".
    // Stopping at 0 keeps "123456" from getting a leading comma. The position is signed because it
    // can drop below zero, where an unsigned one would wrap around and go on.
    for (auto at = static_cast<long>(grouped.size()) - 3; at > 0; at -= 3) {
        grouped.insert(static_cast<std::size_t>(at), 1, ',');
    }
    // The whole text is compared, so the order of the lines, their spacing and the absence of
    // further lines are checked as well.
    EXPECT_EQ(result.out,
              "known1.sgm\n"
              "  format           VBA save state (.sgm), gzip-compressed, " + grouped + " bytes\n"
              "  version          8 (known)\n"
              "  title            INFO TEST\n"
              "  program counter  0x08000124, Thumb state\n"
              "  processor mode   IRQ (0x12)\n"
              "  flags            N-C-\n"
              "  display          mode 3, layers BG2 OBJ, windows WIN1\n"
              "  picture          shows backdrop\n"  // window 1 is on, and outside it nothing is
              "  save type        2 (flash)\n"
                  "  battery save     flash\n"
              "  EEPROM size      8,192 bytes\n"
              "  flash size       128 KiB (0x20000), second half holds data\n"
              "  direct sound A   on\n"
              "  timers           none running\n");
    EXPECT_EQ(result.err, "");
}

TEST(Info, JsonGivesTheSameFactsOneObjectPerFile)
{
    TempDir folder;
    auto state = knownState();
    writeSgm(*state, folder / "known1.sgm", "INFO TEST");
    // Both files come from one state, so the values they share can be compared with each other
    // below.
    writeSv0(*state, folder / "known.sv0");

    const auto result = runCli({"info", "--json", "known1.sgm", "known.sv0"}, folder.path());

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto objects = jsonLines(result.out);
    ASSERT_EQ(objects.size(), 2u);
    const nlohmann::json& sgm = objects[0];
    EXPECT_EQ(sgm["file"], "known1.sgm");
    EXPECT_EQ(sgm["format"], "sgm");
    EXPECT_EQ(sgm["compressed"], true);
    EXPECT_EQ(sgm["size"], std::filesystem::file_size(folder / "known1.sgm"));
    EXPECT_EQ(sgm["version"], 8);
    EXPECT_EQ(sgm["versionKnown"], true);
    EXPECT_EQ(sgm["title"], "INFO TEST");
    EXPECT_EQ(sgm["programCounter"], 0x08000124);
    EXPECT_EQ(sgm["instructionSet"], "Thumb");
    EXPECT_EQ(sgm["processorMode"], "IRQ");
    EXPECT_EQ(sgm["processorModeValue"], 0x12);
    EXPECT_EQ(sgm["flags"], "N-C-");
    EXPECT_EQ(sgm["displayMode"], 3);
    // nlohmann reads this list as an array. It would make an object only if each element were
    // itself a pair starting with a string.
    EXPECT_EQ(sgm["layers"], (nlohmann::json{"BG2", "OBJ"}));
    EXPECT_EQ(sgm["windows"], (nlohmann::json{"WIN1"}));
    EXPECT_EQ(sgm["pictureForcedBlank"], false);
    EXPECT_EQ(sgm["pictureLayers"], (nlohmann::json::array({"backdrop"})));
    EXPECT_EQ(sgm["saveType"], 2);
    EXPECT_EQ(sgm["saveTypeName"], "flash");
    EXPECT_EQ(sgm["eepromInUse"], false);
    // The nine letters of "INFO TEST" in hexadecimal, followed by seven zero bytes to fill the 16
    // of the title.
    EXPECT_EQ(sgm["titleBytes"], "494E464F205445535400000000000000");
    EXPECT_TRUE(sgm["gameCode"].is_null());
    EXPECT_EQ(sgm["eepromSize"], 8192);
    EXPECT_EQ(sgm["flashSize"], 0x20000);
    EXPECT_EQ(sgm["flashSecondHalf"], "holds data");
    EXPECT_EQ(sgm["directSoundA"], true);

    // A .sv0 carries the processor and I/O state alike, but no header and neither size.
    const nlohmann::json& sv0 = objects[1];
    EXPECT_EQ(sv0["format"], "sv0");
    // This size is a fixed number, whereas the .sgm size above is asked of the file system, since
    // a compressed length depends on the contents.
    EXPECT_EQ(sv0["size"], 505'766);
    // The key has to be present with the value null, not left out: the object is const, and
    // nlohmann's const operator[] requires an existing key.
    for (const char* key : {"version", "versionKnown", "title", "eepromSize", "flashSize", "flashSecondHalf"}) {
        EXPECT_TRUE(sv0[key].is_null()) << key;
    }
    for (const char* key : {"programCounter", "instructionSet", "processorMode", "flags", "displayMode",
                            "layers", "windows", "pictureForcedBlank", "pictureLayers", "saveType", "directSoundA"}) {
        EXPECT_EQ(sv0[key], sgm[key]) << key;
    }
}

TEST(Info, SaysWhatThePictureShows)
{
    struct Case {
        std::uint16_t displayControl;
        const char* line;
    };
    // The low three bits are the display mode, 0x0080 is forced blank and 0x1F00 turns on all four
    // backgrounds and the sprites. The first case therefore shows that forced blank wins over
    // layers that are on. The last has the mode and BG2 of knownState() but no window, so here BG2
    // is seen.
    const Case cases[] = {
        {0x0080 | 0x1F00, "  picture          white (forced blank)\n"},
        {0x0000, "  picture          shows backdrop\n"},
        {0x0002 | 0x0100, "  picture          shows backdrop\n"},  // mode 2 has no BG0
        {0x0003 | 0x0400, "  picture          shows BG2\n"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        auto state = freshState();
        state->ioRegs[0] = c.displayControl;
        // Sprite memory all zero would put 128 sprites at the top left corner; switch them off.
        for (std::size_t sprite = 0; sprite < 128; ++sprite) {
            // An entry takes 8 bytes. Bit 1 of its second byte is bit 9 of the first attribute,
            // which hides a sprite that is not rotated or scaled.
            state->objectRam.bytes()[sprite * 8 + 1] = 0x02;
        }
        writeSgm(*state, folder / "picture1.sgm");
        const auto result = runCli({"info", "picture1.sgm"}, folder.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(contains(result.out, c.line)) << std::hex << c.displayControl << "\n" << result.out;
    }
}

TEST(Info, NamesEachProcessorModeAndShowsOthersRaw)
{
    // The value that is no processor mode has to stay last, because the text check at the end uses
    // the last file added.
    const std::vector<std::pair<std::uint32_t, std::string>> modes{
        {0x10, "User"},  {0x11, "FIQ"},       {0x12, "IRQ"},    {0x13, "Supervisor"},
        {0x17, "Abort"}, {0x1B, "Undefined"}, {0x1F, "System"}, {0x05, "0x05"},
    };
    TempDir folder;
    std::vector<std::string> arguments{"info", "--json"};
    for (const auto& [mode, name] : modes) {
        auto state = freshState();
        state->cpuMode = mode;
        // The number in the name is decimal, so 0x10 gives "mode16_1.sgm". The names must differ,
        // as all the files are passed to a single run.
        const std::string file = "mode" + std::to_string(mode) + "_1.sgm";
        writeSgm(*state, folder / file);
        arguments.push_back(file);
    }
    // The status is 0 even with the implausible state among the files: `info` reports such a state
    // and does not fail on it.
    const auto result = runCli(arguments, folder.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto objects = jsonLines(result.out);
    ASSERT_EQ(objects.size(), modes.size());
    for (std::size_t i = 0; i < modes.size(); ++i) {
        // Objects come in the order of the arguments, which is the order of modes, so one index
        // serves both.
        EXPECT_EQ(objects[i]["processorMode"], modes[i].second);
        EXPECT_EQ(objects[i]["processorModeValue"], modes[i].first);
        // Only the raw one is no processor mode: shown, with why it would not be converted.
        EXPECT_EQ(objects[i]["implausibility"].is_null(), modes[i].first != 0x05) << modes[i].second;
    }
    const auto text = runCli({"info", arguments.back()}, folder.path());
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_TRUE(text.out.ends_with("  not converted    its processor mode is 0x05 (a processor mode is one of "
                                   "0x10, 0x11, 0x12, 0x13, 0x17, 0x1B and 0x1F), which no emulator writes: "
                                   "the file is damaged or no save state (--unchecked converts it anyway)\n"))
        << text.out;
}

TEST(Info, NamesEachSaveTypeAsTheEmulatorNumbersThem)
{
    struct Case {
        std::uint32_t saveType;
        bool eepromInUse;
        const char* shown;
        const char* name;
        const char* battery;  // the battery save line
        const char* memory;   // its memory in JSON; nullptr: the state does not say
    };
    // The EEPROM, once used, is the battery save whatever the save type says.
    const char* const notTold = "not told by the state (extract-save needs --type)";
    const char* const eepromFirst = "EEPROM (in use, which the emulator heeds before the save type)";
    // Take type 2 with the EEPROM in use: the type's name stays "flash", but the battery save is
    // the EEPROM. With type 3 the type and the use agree, so the line is plain "EEPROM" without
    // the remark on which comes first. Types 0, 4 and 5 tell nothing unless the EEPROM is in use.
    const Case cases[] = {
        {0, false, "0 (not decided yet)", "not decided yet", notTold, nullptr},
        {0, true, "0 (not decided yet; EEPROM in use)", "not decided yet", eepromFirst, "EEPROM"},
        {1, false, "1 (SRAM)", "SRAM", "SRAM", "SRAM"},
        {2, false, "2 (flash)", "flash", "flash", "flash"},
        {2, true, "2 (flash; EEPROM in use)", "flash", eepromFirst, "EEPROM"},
        {3, true, "3 (EEPROM; EEPROM in use)", "EEPROM", "EEPROM", "EEPROM"},
        {4, false, "4 (not used by the emulator)", "not used by the emulator", notTold, nullptr},
        {5, false, "5 (none)", "none", notTold, nullptr},
        {5, true, "5 (none; EEPROM in use)", "none", eepromFirst, "EEPROM"},
    };
    TempDir folder;
    for (const Case& test : cases) {
        auto state = freshState();
        state->saveType = test.saveType;
        // This byte alone decides whether the EEPROM counts as in use; the save type is set
        // independently of it.
        state->eepromByte4 = test.eepromInUse ? 0x01 : 0x00;
        writeSgm(*state, folder / "type1.sgm");

        const auto text = runCli({"info", "type1.sgm"}, folder.path());
        EXPECT_TRUE(contains(text.out, std::string("  save type        ") + test.shown + "\n")) << text.out;
        EXPECT_TRUE(contains(text.out, std::string("  battery save     ") + test.battery + "\n")) << text.out;
        const auto json = jsonLines(runCli({"info", "--json", "type1.sgm"}, folder.path()).out);
        ASSERT_EQ(json.size(), 1u);
        EXPECT_EQ(json[0]["saveType"], test.saveType);
        EXPECT_EQ(json[0]["saveTypeName"], test.name);
        EXPECT_EQ(json[0]["eepromInUse"], test.eepromInUse);
        // Null is made explicitly, because building a JSON string from a null pointer is
        // undefined.
        EXPECT_EQ(json[0]["batterySave"], test.memory ? nlohmann::json(test.memory) : nlohmann::json(nullptr));
    }
}

TEST(Info, ShowsAllSixteenTitleBytes)
{
    using namespace std::string_literals;
    struct Case {
        std::string title;  // 16 bytes
        const char* shown;
        const char* gameCode;  // nullptr: none
    };
    // The s suffix keeps the zero bytes, where a plain literal would end at the first one. The
    // last four bytes are a game code when zeros separate them from the title: "SHORT", seven
    // zeros and "RCT2" make 16. In the second case the letters run through all 16 bytes, so they
    // are one title without a code. In the fourth, the 13 bytes after "ABC" are neither padding
    // nor a code and are listed in hexadecimal.
    const Case cases[] = {
        {"SHORT\0\0\0\0\0\0\0RCT2"s, "SHORT, game code RCT2", "RCT2"},
        {"POKEMON EMERBPEE"s, "POKEMON EMERBPEE", nullptr},
        {"PLAIN\0\0\0\0\0\0\0\0\0\0\0"s, "PLAIN", nullptr},
        {"ABC\0\x01\x1B\0\0\0\0\0\0\0\0\0\xFF"s,
         "ABC, followed by the bytes 00 01 1B 00 00 00 00 00 00 00 00 00 FF", nullptr},
        {"\0\0\0\0\0\0\0\0\0\0\0\0AXVE"s, "(no title), game code AXVE", "AXVE"},
    };
    TempDir folder;
    for (const Case& test : cases) {
        // Guards the table: a miscounted zero would move the last four bytes out of place.
        ASSERT_EQ(test.title.size(), 16u);
        writeSgm(*freshState(), folder / "title1.sgm", test.title);

        const auto text = runCli({"info", "title1.sgm"}, folder.path());
        // The newlines at both ends pin the whole line, so extra text after the title would be
        // noticed.
        EXPECT_TRUE(contains(text.out, std::string("\n  title            ") + test.shown + "\n")) << text.out;
        const auto json = jsonLines(runCli({"info", "--json", "title1.sgm"}, folder.path()).out);
        ASSERT_EQ(json.size(), 1u);
        if (test.gameCode) {
            EXPECT_EQ(json[0]["gameCode"], test.gameCode);
        } else {
            EXPECT_TRUE(json[0]["gameCode"].is_null()) << test.shown;
        }
        std::string hex;
        for (const char c : test.title) {
            char digits[4];
            // Without the cast, 0xFF in a signed char would be widened to a negative number and
            // print as more than two digits. The buffer holds two digits and the terminator.
            std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
            hex += digits;
        }
        EXPECT_EQ(json[0]["titleBytes"], hex);
    }
}

TEST(Info, TellsUnknownVersionsAndABlankSecondFlashHalf)
{
    TempDir folder;
    auto state = freshState();
    state->flashSize = 0x20000;
    // Blank means filled with 0xFF, as erased flash reads.
    std::fill(state->flashData.bytes().begin() + 65'536, state->flashData.bytes().end(), 0xFF);
    // This file has to be written before the state is changed below; it keeps the 128 KiB flash
    // with the blank second half.
    writeSgmWithVersion(*state, folder / "seven1.sgm", 7);
    state->flashSize = 0x10000;
    state->flashData.bytes()[100'000] = 1;  // beyond a 64 KiB flash: not a second half
    writeUncompressedSgm(*state, folder / "small1.sgm");

    const auto text = runCli({"info", "seven1.sgm", "small1.sgm"}, folder.path());
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_TRUE(contains(text.out, "  version          7 (not a known version)\n"));
    EXPECT_TRUE(contains(text.out, "  flash size       128 KiB (0x20000), second half blank\n"));
    // The two newlines before the name check the empty line between the reports of two files.
    EXPECT_TRUE(contains(text.out, "\n\nsmall1.sgm\n  format           VBA save state (.sgm), uncompressed"));
    EXPECT_TRUE(contains(text.out, "  flash size       64 KiB (0x10000)\n"));
    EXPECT_TRUE(contains(text.out, "  display          mode 0, layers none, windows none\n"));

    const auto json = jsonLines(runCli({"info", "--json", "seven1.sgm", "small1.sgm"}, folder.path()).out);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["versionKnown"], false);
    EXPECT_EQ(json[0]["flashSecondHalf"], "blank");
    // A 64 KiB flash has no second half, so the value is null rather than "blank", even with the
    // stray byte at 100,000.
    EXPECT_TRUE(json[1]["flashSecondHalf"].is_null());
}

TEST(Info, AnUnreadableFileFailsAloneAndJsonStillGivesOneObjectPerFile)
{
    TempDir folder;
    writeSgm(*knownState(), folder / "good1.sgm");
    // The gzip signature and the deflate method, cut off within the 10-byte header: recognisable
    // as gzip but impossible to unpack.
    writeBytes(folder / "bad.sgm", {0x1F, 0x8B, 0x08, 0, 0});

    // The bad file comes first, so the good one is reported only if the program carries on after
    // the failure. One failed file is enough for status 1.
    const auto text = runCli({"info", "bad.sgm", "good1.sgm"}, folder.path());
    EXPECT_EQ(text.exitStatus, 1);
    EXPECT_TRUE(contains(text.err, "vantrixer-cli: bad.sgm: ")) << text.err;
    // In text the bad file leaves nothing on standard output, not even an empty line before the
    // good one.
    EXPECT_TRUE(text.out.starts_with("good1.sgm\n")) << text.out;

    const auto json = runCli({"info", "--json", "bad.sgm", "good1.sgm"}, folder.path());
    EXPECT_EQ(json.exitStatus, 1);
    const auto objects = jsonLines(json.out);
    // With --json the failed file keeps its place as an object with an error, so objects still
    // line up with the arguments.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["file"], "bad.sgm");
    EXPECT_TRUE(objects[0]["error"].is_string());
    EXPECT_EQ(objects[1]["title"], "FIXTURE GAME");
}

}  // namespace
}  // namespace vantrixer::testing
