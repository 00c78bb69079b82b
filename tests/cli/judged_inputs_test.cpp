// Inputs are judged by their content before anything else: a file of the other kind is named
// as such, a state that no emulator writes is refused, and only then does an existing output
// matter. File names reach the terminal escaped.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#ifndef _WIN32
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace vantrixer::testing {
namespace {

using Arguments = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The same count and seed give the same bytes on every platform, since the standard fixes the
// output of mt19937; a standard distribution would not promise that. Each draw gives 32 bits, of
// which the cast keeps the low eight.
Bytes randomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// Stores the value low byte first, whatever the byte order of the host: 0x12345678 at offset 184
// puts 78 56 34 12 into bytes 184 to 187. An offset too close to the end makes at() throw and so
// fails the test, instead of writing outside the buffer.
void storeWord(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A folder with one good file of each kind and a cartridge image.
class JudgedInputs : public ::testing::Test {
protected:
    // Without -o, to-sgm turns game.sv0 into game1.sgm and to-sv0 goes the other way, so in this
    // folder each good input already occupies the default output of the other. Commands that are
    // meant to succeed therefore name an output of their own.
    void SetUp() override
    {
        state = variedState(41);
        ASSERT_TRUE(state);
        writeSgm(*state, folder / "game1.sgm");
        writeSv0(*state, folder / "game.sv0");
        writeCartridge(folder / "game.gba", "JUDGED");
    }

    // Commands run inside the folder, so they can use bare file names, and the messages they are
    // compared with contain those same bare names and no path.
    CommandResult run(const Arguments& arguments) const { return runCli(arguments, folder.path()); }

    TempDir folder;
    std::unique_ptr<MachineState> state;
};

// One command that must fail. The command is run in the fixture's folder, and the reason is
// compared as a prefix, so it can stop before text that is not fixed.
struct Refusal {
    const char* label;
    Arguments command;
    const char* reason;  // the start of the message after "vantrixer-cli: "
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal. Without it a failing case would be shown as a dump of the struct's raw bytes instead of
// its label.
void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.label;
}

class OtherKind : public JudgedInputs, public ::testing::WithParamInterface<Refusal> {};

// Each case gets a new fixture and with it a new folder, so the copies and noise files are made
// again for every command. Comparing the folder's listing before and after also catches a
// temporary file left behind, but not a changed content of a file that was there already.
TEST_P(OtherKind, IsNamedByItsContentAndNothingIsWritten)
{
    fs::copy_file(folder / "game1.sgm", folder / "renamed.sv0");
    fs::copy_file(folder / "game.sv0", folder / "renamed1.sgm");
    // The seeds are part of the test: the expected messages need the word read as the processor
    // mode to be none of the allowed values. Change a seed or a length and that has to hold again.
    writeBytes(folder / "noise.sv0", randomBytes(505'766, 7));
    writeBytes(folder / "noise1.sgm", gzipBytes(randomBytes(739'838, 8)));
    // The extension belongs to neither kind, so convert can only go by the content here.
    writeBytes(folder / "noise.dat", gzipBytes(randomBytes(739'838, 9)));
    // Taken after the extra inputs are written, or they would themselves count as output of the
    // command.
    const auto before = filesIn(folder.path());

    const CommandResult result = run(GetParam().command);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(result.err.starts_with(std::string("vantrixer-cli: ") + GetParam().reason)) << result.err;
    // Exactly one line break: neither a warning nor a second error may accompany the refusal.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(filesIn(folder.path()), before);
}

// The labels become parts of test names, so they must be unique and consist of letters, digits and
// underscores. Reasons for random data end at "0x", because the digits after it depend on the
// generated bytes.
const Refusal otherKinds[] = {
    {"SgmToToSgm", {"to-sgm", "game1.sgm", "--rom", "game.gba"},
     "game1.sgm is a VBA save state (.sgm), not a Vantrix one: use to-sv0, or convert"},
    {"Sv0ToToSv0", {"to-sv0", "game.sv0"},
     "game.sv0 is a Vantrix save state (.sv0), not a VBA one: use to-sgm, or convert"},
    {"SgmNamedSv0", {"to-sgm", "renamed.sv0", "--rom", "game.gba"},
     "renamed.sv0 is a VBA save state (.sgm), not a Vantrix one"},
    {"Sv0NamedSgm", {"to-sv0", "renamed1.sgm"}, "renamed1.sgm is a Vantrix save state (.sv0), not a VBA one"},
    {"SgmAsCartridge", {"to-sgm", "game.sv0", "--rom", "game1.sgm"},
     "game1.sgm is a save state, not a cartridge image"},
    {"Sv0AsCartridge", {"to-sgm", "game.sv0", "--rom", "game.sv0", "-o", "out1.sgm"},
     "game.sv0 is a save state, not a cartridge image"},
    {"Sv0AsBaseOfToSgm", {"to-sgm", "game.sv0", "--rom", "game.gba", "--base", "game.sv0", "-o", "o1.sgm"},
     "game.sv0 is a Vantrix save state (.sv0), not a VBA one: --base of to-sgm takes an earlier .sgm"},
    {"SgmAsBaseOfToSv0", {"to-sv0", "game1.sgm", "--base", "game1.sgm", "-o", "o.sv0"},
     "game1.sgm is a VBA save state (.sgm), not a Vantrix one: --base of to-sv0 takes an earlier .sv0"},
    // Random bytes of a .sv0's size, and gzip streams of random data, are no save states.
    {"RandomBytesAsSv0", {"to-sgm", "noise.sv0", "--rom", "game.gba"}, "noise.sv0: its processor mode is 0x"},
    {"RandomBytesConverted", {"convert", "noise.sv0", "--rom", "game.gba"}, "noise.sv0: its processor mode is 0x"},
    {"RandomGzipAsSgm", {"to-sv0", "noise1.sgm"}, "noise1.sgm: its processor mode is 0x"},
    {"RandomGzipConverted", {"convert", "noise.dat"}, "noise.dat: its processor mode is 0x"},
    {"RandomGzipAsSv0", {"to-sgm", "noise1.sgm", "--rom", "game.gba"},
     "noise1.sgm is gzip-compressed, so it is no Vantrix save state (.sv0), nor a readable VBA one"},
};

INSTANTIATE_TEST_SUITE_P(Files, OtherKind, ::testing::ValuesIn(otherKinds),
                         [](const auto& info) { return std::string(info.param.label); });

// Every command here has an existing file in the way of its output and no --force. The first four
// must complain about an input all the same; the last has nothing wrong with its inputs and shows
// that the existing output is then what stops it.
TEST_F(JudgedInputs, WhatIsWrongWithAnInputComesBeforeAnExistingOutput)
{
    Bytes cut = readBytes(folder / "game1.sgm");
    cut.resize(cut.size() / 2);
    writeBytes(folder / "cut1.sgm", cut);
    // game.sv0 and game1.sgm are there from SetUp and keep their content, as the cases read them.
    // Only cut.sv0, the default output for cut1.sgm, and out1.sgm are created, with three bytes
    // that are recognised again at the end.
    for (const char* existing : {"game.sv0", "cut.sv0", "game1.sgm", "out1.sgm"}) {
        if (!fs::exists(folder / existing)) {
            writeBytes(folder / existing, {1, 2, 3});
        }
    }
    const std::vector<Refusal> cases{
        {"missingCartridge", {"to-sgm", "game.sv0", "--rom", "none.gba", "-o", "out1.sgm"}, "none.gba: cannot open"},
        {"missingBase", {"to-sgm", "game.sv0", "--rom", "game.gba", "--base", "none1.sgm", "-o", "out1.sgm"},
         "none1.sgm: cannot open"},
        {"damagedInput", {"to-sv0", "cut1.sgm"}, "cut1.sgm: the compressed data is cut short"},
        {"otherKind", {"to-sgm", "game1.sgm", "--rom", "game.gba", "-o", "out1.sgm"},
         "game1.sgm is a VBA save state (.sgm)"},
        {"allWell", {"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "out1.sgm"},
         "out1.sgm: already exists; use --force to replace it"},
    };
    for (const Refusal& refusal : cases) {
        const CommandResult result = run(refusal.command);
        EXPECT_EQ(result.exitStatus, 1) << refusal.label;
        EXPECT_TRUE(result.err.starts_with(std::string("vantrixer-cli: ") + refusal.reason))
            << refusal.label << ": " << result.err;
    }
    // The content is compared because a replaced file would still exist.
    EXPECT_EQ(readBytes(folder / "out1.sgm"), (Bytes{1, 2, 3}));
    EXPECT_EQ(readBytes(folder / "cut.sv0"), (Bytes{1, 2, 3}));
}

// Three runs on the same state: a warning with the odd image, a refusal of the same image under
// --strict, and silence with the untouched one. The last run shows that the single changed byte
// causes the warning.
TEST_F(JudgedInputs, ACartridgeWithoutTheFixedHeaderByteIsWarnedAbout)
{
    Bytes image = readBytes(folder / "game.gba");
    image[0xB2] = 0x00;
    writeBytes(folder / "odd.gba", image);

    const CommandResult warned = run({"to-sgm", "game.sv0", "--rom", "odd.gba", "-o", "odd1.sgm"});
    EXPECT_EQ(warned.exitStatus, 0) << warned.err;
    EXPECT_EQ(warned.err, "vantrixer-cli: warning: odd.gba: its header lacks the byte 0x96 at offset 0xB2 "
                          "that every Game Boy Advance cartridge has: it may not be one\n");
    EXPECT_TRUE(fs::exists(folder / "odd1.sgm"));

    const CommandResult strict = run({"to-sgm", "game.sv0", "--rom", "odd.gba", "-o", "strict1.sgm", "--strict"});
    EXPECT_EQ(strict.exitStatus, 1);
    EXPECT_TRUE(contains(strict.err, "not converted (--strict): odd.gba: its header lacks")) << strict.err;
    EXPECT_FALSE(fs::exists(folder / "strict1.sgm"));

    const CommandResult fine = run({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "fine1.sgm"});
    EXPECT_EQ(fine.exitStatus, 0);
    EXPECT_EQ(fine.err, "");
}

// One field value that the program must refuse, and the message it must give.
struct Implausible {
    const char* label;
    bool sgm;  // otherwise a .sv0
    // Applied twice to the same state when the file is a .sv0, so it has to assign a fixed value;
    // an increment or a toggle would give another result the second time.
    std::function<void(MachineState&)> spoil;
    const char* reason;
};

void PrintTo(const Implausible& test, std::ostream* out)
{
    *out << test.label;
}

class ImplausibleState : public JudgedInputs, public ::testing::WithParamInterface<Implausible> {};

// Runs the same input three times: refused by the direct command, refused by convert, and
// converted with a warning under --unchecked. The same message text must appear each time.
TEST_P(ImplausibleState, IsRefusedNamingTheFieldUnlessUnchecked)
{
    const Implausible& test = GetParam();
    auto spoilt = variedState(42);
    test.spoil(*spoilt);
    const std::string input = test.sgm ? "spoilt1.sgm" : "spoilt.sv0";
    if (test.sgm) {
        writeSgm(*spoilt, folder / input);
    } else {
        writeSv0(*spoilt, folder / input);
        // The writer's translation derives the Vantrix view: spoil the file itself.
        test.spoil(*spoilt);
        Bytes bytes = readBytes(folder / input);
        // Both words are written whichever one the case spoils; the other gets the value the state
        // holds, and the case counts on that being plausible. For Sv0SaveType, 0xFFFFFFFF fills
        // bytes 505,744 to 505,747 with FF.
        storeWord(bytes, 184, spoilt->core.blockMode);
        storeWord(bytes, 505'744, spoilt->saveType);
        writeBytes(folder / input, bytes);
    }
    Arguments command = test.sgm ? Arguments{"to-sv0", input, "-o", "out.sv0"}
                                 : Arguments{"to-sgm", input, "--rom", "game.gba", "-o", "out1.sgm"};
    const char* output = test.sgm ? "out.sv0" : "out1.sgm";
    const std::string message = input + ": " + test.reason;

    const CommandResult refused = run(command);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_TRUE(refused.err.starts_with("vantrixer-cli: " + message)) << refused.err;
    // Starts with the bracket that closes the list of allowed values, so the end of the message is
    // checked also for cases whose reason stops earlier, such as "its processor mode is 0x3F".
    EXPECT_TRUE(contains(refused.err, "), which no emulator writes: the file is damaged or no save state\n"))
        << refused.err;
    EXPECT_FALSE(fs::exists(folder / output));

    const CommandResult converts = run({"convert", input, "--rom", "game.gba"});
    EXPECT_EQ(converts.exitStatus, 1);
    EXPECT_TRUE(contains(converts.err, message)) << converts.err;

    // Added only now, so the flag is the sole difference from the refused run. That run left no
    // output, which is why no -f is needed and why the file found below must come from this one.
    command.push_back("--unchecked");
    const CommandResult unchecked = run(command);
    EXPECT_EQ(unchecked.exitStatus, 0) << unchecked.err;
    EXPECT_TRUE(unchecked.err.starts_with("vantrixer-cli: warning: " + message)) << unchecked.err;
    EXPECT_TRUE(contains(unchecked.err, "converted anyway (--unchecked)")) << unchecked.err;
    EXPECT_TRUE(fs::exists(folder / output));
}

// The values sit close to allowed ones. 0x3F has the same low five bits as the valid 0x1F, so a
// check that masked the mode would let it through; 6 is one past the last saveType; 1,024 lies
// between the two EEPROM sizes. 0xFFFFFFFF must be printed as 4294967295, so it may not be treated
// as a signed -1.
const Implausible implausibles[] = {
    {"SgmMode", true, [](MachineState& s) { s.cpuMode = 0x05; },
     "its processor mode is 0x05 (a processor mode is one of 0x10, 0x11, 0x12, 0x13, 0x17, 0x1B and 0x1F)"},
    {"SgmModeHigh", true, [](MachineState& s) { s.cpuMode = 0x3F; }, "its processor mode is 0x3F"},
    {"SgmSaveType", true, [](MachineState& s) { s.saveType = 6; }, "its saveType is 6 (0 to 5)"},
    {"SgmEepromSize", true, [](MachineState& s) { s.eepromSize = 1'024; }, "its eepromSize is 1,024 (512 or 8,192)"},
    {"SgmEepromSizeZero", true, [](MachineState& s) { s.eepromSize = 0; }, "its eepromSize is 0 (512 or 8,192)"},
    {"SgmFlashSize", true, [](MachineState& s) { s.flashSize = 0x30000; }, "its flashSize is 196,608 (65,536 or 131,072)"},
    {"Sv0Mode", false, [](MachineState& s) { s.core.blockMode = 0; }, "its processor mode is 0x00"},
    {"Sv0SaveType", false, [](MachineState& s) { s.saveType = 0xFFFFFFFF; }, "its saveType is 4294967295"},
};

INSTANTIATE_TEST_SUITE_P(Fields, ImplausibleState, ::testing::ValuesIn(implausibles),
                         [](const auto& info) { return std::string(info.param.label); });

// The counterpart of ImplausibleState: the checks must not refuse or warn about a freshly
// initialised state, nor refuse any allowed processor mode.
TEST_F(JudgedInputs, TheInitialStateAndEveryValueEmulatorsWritePass)
{
    auto initial = freshState();
    writeSgm(*initial, folder / "initial1.sgm");
    writeSv0(*initial, folder / "initial.sv0");
    const CommandResult sv0 = run({"to-sv0", "initial1.sgm", "-o", "a.sv0"});
    EXPECT_EQ(sv0.exitStatus, 0) << sv0.err;
    EXPECT_EQ(sv0.err, "");
    const CommandResult sgm = run({"to-sgm", "initial.sv0", "--rom", "game.gba", "-o", "a1.sgm"});
    EXPECT_EQ(sgm.exitStatus, 0) << sgm.err;
    EXPECT_EQ(sgm.err, "");

    for (const std::uint32_t mode : {0x10u, 0x11u, 0x12u, 0x13u, 0x17u, 0x1Bu, 0x1Fu}) {
        // Only the two ends of the range are tried, each paired with one set of sizes: 0 with 512
        // and 65,536, 5 with 8,192 and 131,072. With seven modes that makes 14 rounds, in which
        // every allowed size occurs.
        for (const std::uint32_t saveType : {0u, 5u}) {
            auto edge = freshState();
            edge->cpuMode = mode;
            edge->saveType = saveType;
            edge->eepromSize = saveType == 0 ? 512 : 8'192;
            edge->flashSize = saveType == 0 ? 0x10000 : 0x20000;
            writeSgm(*edge, folder / "edge1.sgm");
            // The rounds reuse their file names, hence -f here and below. The way back reads
            // edge.sv0 as just written, so what the program itself produces has to pass its own
            // checks too.
            const CommandResult result = run({"to-sv0", "-f", "edge1.sgm", "-o", "edge.sv0"});
            EXPECT_EQ(result.exitStatus, 0) << mode << " " << saveType << ": " << result.err;
            const CommandResult back = run({"to-sgm", "-f", "edge.sv0", "--rom", "game.gba", "-o", "e1.sgm"});
            EXPECT_EQ(back.exitStatus, 0) << mode << " " << saveType << ": " << back.err;
        }
    }
}

// Judging a file and reading it are one read: a file replaced meanwhile, a slow disk or a
// pipe-like file system is asked once. Counted by the kernel's open events on the folder.
TEST_F(JudgedInputs, EachFileIsOpenedOncePerConversion)
{
#ifdef _WIN32
    GTEST_SKIP() << "the count of openings is taken with inotify";
#else
    struct Case {
        Arguments command;
        // Lists only the inputs whose openings are judged; files that are opened but not listed,
        // such as outputs, are ignored.
        std::map<std::string, int> opened;
    };
    const Case cases[] = {
        {{"to-sv0", "game1.sgm", "-o", "a.sv0"}, {{"game1.sgm", 1}}},
        {{"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "b1.sgm"}, {{"game.sv0", 1}, {"game.gba", 1}}},
        {{"to-sv0", "game1.sgm", "--base", "game.sv0", "-o", "c.sv0"}, {{"game1.sgm", 1}, {"game.sv0", 1}}},
        {{"to-sgm", "game1.sgm", "--rom", "game.gba", "-o", "d1.sgm"}, {{"game1.sgm", 1}}},  // the other kind
        {{"info", "game.sv0"}, {{"game.sv0", 1}}},
    };
    for (const Case& c : cases) {
        // Non-blocking, because the loop below reads until the queue is empty: a blocking read
        // would wait forever after the last event. A new watch for each case starts the counts at
        // zero and leaves out the files written by SetUp.
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_OPEN), 0);
        // The result is not looked at, since one of the cases is a refusal and only the openings
        // count.
        run(c.command);
        std::map<std::string, int> opened;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            // One read can return several records of different lengths: a fixed header followed by
            // len bytes of name, padding included. Stepping by the header alone would take name
            // bytes for the next event.
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event about the folder itself carries no name and has len 0.
                if (event->len > 0) {
                    ++opened[event->name];
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        for (const auto& [name, times] : c.opened) {
            // A listed file that was never opened is added here with a count of 0, so it fails the
            // comparison like one opened twice.
            EXPECT_EQ(opened[name], times) << name << " in: " << c.command[0] << " " << c.command[1];
        }
    }
#endif
}

TEST_F(JudgedInputs, ControlCharactersInNamesAreEscapedInEveryLine)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows allows no control characters in file names (see HostileNameOnWindows)";
#endif
    // ESC [2J is the terminal sequence that clears the screen. The names append "1.sgm" at run
    // time: written directly after \x07 in one literal, the digit would be read as part of the
    // hexadecimal escape.
    const std::string evil = "e\x1b[2J\r\n\x07";
    const std::string shown = "e\\x1B[2J\\x0D\\x0A\\x07";
    fs::copy_file(folder / "game1.sgm", folder / (evil + "1.sgm"));
    fs::copy_file(folder / "game.sv0", folder / (evil + ".sv0"));

    // The order matters: the first command creates x.sv0, which the second must then find in its
    // way.
    const std::vector<std::pair<Arguments, std::string>> cases{
        {{"to-sv0", evil + "1.sgm", "-o", "x.sv0"}, shown + "1.sgm -> x.sv0"},
        {{"to-sv0", evil + "1.sgm", "-o", "x.sv0"}, "x.sv0: already exists"},
        {{"to-sv0", "missing" + evil + "1.sgm"}, "missing" + shown + "1.sgm: cannot open"},
        {{"to-sgm", evil + ".sv0", "--rom", "game.gba", "-o", "y" + evil + "1.sgm"}, "-> y" + shown + "1.sgm"},
        {{"to-sgm", evil + "1.sgm", "--rom", "game.gba"}, shown + "1.sgm is a VBA save state"},
        {{"to-sgm", "game.sv0", "--rom", evil + ".gba"}, shown + ".gba: cannot open"},
        {{"convert", evil + "1.sgm", "-o", "z.sv0"}, shown + "1.sgm -> z.sv0"},
        {{"info", "missing" + evil}, "missing" + shown + ": cannot open"},
        {{"info", evil + ".sv0"}, shown + ".sv0\n  format"},
        {{"diff", evil + "1.sgm", "missing" + evil}, "missing" + shown + ": cannot open"},
        {{"extract-save", evil + "1.sgm", "-t", "sram", "-o", "s" + evil + ".sav"}, "-> s" + shown + ".sav"},
        {{"extract-save", "missing" + evil}, "missing" + shown + ": cannot open"},
        {{"preview", evil + "1.sgm", "-o", "p" + evil + ".png"}, shown + "1.sgm -> p" + shown + ".png"},
        {{"to-sv0", "--bad" + evil, "x"}, "--bad" + shown},
    };
    for (const auto& [arguments, expected] : cases) {
        const CommandResult result = run(arguments);
        // Results go to standard output and errors to standard error; joining them lets one check
        // cover both.
        const std::string all = result.out + result.err;
        EXPECT_TRUE(contains(all, expected)) << expected << " in:\n" << all;
        EXPECT_FALSE(contains(all, "\x1b")) << expected;
        // A raw line feed cannot be searched for in this way, as every line ends with one. The
        // expected text covers it by requiring \x0D\x0A in escaped form.
        EXPECT_FALSE(contains(all, "\r")) << expected;
        EXPECT_FALSE(contains(all, "\x07")) << expected;
    }
    // Escaping concerns only what is shown; the file on disk keeps the raw name.
    EXPECT_TRUE(fs::exists(folder / ("y" + evil + "1.sgm")));
}

}  // namespace
}  // namespace vantrixer::testing

namespace vantrixer::testing {
namespace {

// What follows a .sgm's gzip stream is read as the emulator reads it (zlib's gzread): a
// further member is more of the stream, anything else ends it and is left out, with a
// warning that counts it and a line of `info`; a stream that really stops early is refused.
TEST_F(JudgedInputs, BytesAfterTheCompressedDataAreReadAsTheEmulatorReadsThem)
{
    const Bytes packed = readBytes(folder / "game1.sgm");
    const Bytes plain = gunzipFile(folder / "game1.sgm");
    // Takes the first part by value, so packed stays unchanged for the cases that follow.
    const auto joined = [](Bytes first, const Bytes& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::size_t half = plain.size() / 2;
    // Each half is compressed on its own. Gzip members placed one after the other unpack to their
    // contents joined, so this file holds the same state as game1.sgm and nothing of it may be
    // ignored.
    const Bytes twoMembers = joined(gzipBytes(Bytes(plain.begin(), plain.begin() + half)),
                                    gzipBytes(Bytes(plain.begin() + half, plain.end())));
    ASSERT_TRUE(run({"to-sv0", "game1.sgm", "-o", "reference.sv0"}).exitStatus == 0);
    const Bytes reference = withoutMemoryMap(readBytes(folder / "reference.sv0"));

    struct Case {
        const char* name;
        Bytes file;
        std::size_t ignored;  // bytes left out
        const char* refusal;  // nullptr: converted
    };
    // Pads the file to a multiple of 512 bytes: a size of 1,000 leaves a remainder of 488 and gets
    // 24 zeros, 1,024 in all. The result is 1 to 512 and never 0, so the padded case always has
    // something to ignore.
    const std::size_t padding = 512 - packed.size() % 512;
    // The stray byte also tests the singular "1 byte". The cut takes 3 bytes from the 8-byte
    // trailer of the gzip stream, so all the compressed data is there and the file must be refused
    // nevertheless.
    const Case cases[] = {
        {"padded1.sgm", joined(packed, Bytes(padding, 0)), padding, nullptr},
        {"stray1.sgm", joined(packed, Bytes{0x0A}), 1, nullptr},
        {"members1.sgm", twoMembers, 0, nullptr},
        {"cut1.sgm", Bytes(packed.begin(), packed.end() - 3), 0, "the compressed data is cut short before its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder / c.name, c.file);
        // All cases write to out.sv0, hence -f.
        const CommandResult converted = run({"to-sv0", c.name, "-o", "out.sv0", "-f"});
        const CommandResult info = run({"info", c.name});
        const std::string warning = std::string("vantrixer-cli: warning: ") + c.name + ": the " +
                                    std::to_string(c.ignored) + (c.ignored == 1 ? " byte" : " bytes") +
                                    " after its compressed data are no part of the save state and were left out\n";
        const std::string infoLine = "  ignored          " + std::to_string(c.ignored) +
                                     (c.ignored == 1 ? " byte" : " bytes") +
                                     " after the compressed data, no part of the save state\n";
        if (c.refusal) {
            EXPECT_EQ(converted.exitStatus, 1);
            EXPECT_EQ(converted.err, std::string("vantrixer-cli: ") + c.name + ": " + c.refusal + "\n");
            EXPECT_EQ(info.exitStatus, 1);
            continue;
        }
        EXPECT_EQ(converted.exitStatus, 0) << converted.err;
        EXPECT_EQ(withoutMemoryMap(readBytes(folder / "out.sv0")), reference);
        // Compared in full, so that no other warning can slip in; a file with nothing ignored must
        // convert in silence.
        EXPECT_EQ(converted.err, c.ignored > 0 ? warning : "");
        EXPECT_EQ(contains(info.out, infoLine), c.ignored > 0) << info.out;
        // Stricter than the line above where nothing is left out: the word may then not appear at
        // all, not even with a count of 0.
        EXPECT_EQ(contains(info.out, "ignored"), c.ignored > 0) << info.out;
        // --strict refuses what would be left out, writing nothing.
        const CommandResult strict = run({"to-sv0", c.name, "-o", "strict.sv0", "--strict"});
        EXPECT_EQ(strict.exitStatus, c.ignored > 0 ? 1 : 0) << strict.err;
        EXPECT_EQ(fs::exists(folder / "strict.sv0"), c.ignored == 0);
        // The next case runs --strict without -f, and a file left from this one would make it fail
        // for the wrong reason. Removing a file that is not there does no harm.
        fs::remove(folder / "strict.sv0");
    }
    // Uses padded1.sgm as written in the first round of the loop.
    const CommandResult json = run({"info", "--json", "padded1.sgm"});
    EXPECT_TRUE(contains(json.out, "\"ignoredTrailingBytes\":" + std::to_string(padding))) << json.out;
}

}  // namespace
}  // namespace vantrixer::testing
