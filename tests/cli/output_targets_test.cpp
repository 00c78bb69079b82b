// Outputs that are not plain new files, through the real binary: devices, FIFOs, links,
// an input given again as the output, standard input and output, and --out-dir folders.
#include "output_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrixer::testing {
namespace {

// No temporary file may be left anywhere in `folder`.
void expectNoTemporaryFiles(const std::filesystem::path& folder)
{
    // The walk goes into subfolders, because a temporary file may be made beside the final output
    // and not just at the top.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vantrixer-")) << entry.path();
    }
}

TEST_F(OutputTest, DevicesAreWrittenThroughWithoutForceAndNeverReplaced)
{
    // None of these has -f, although /dev/null exists: the rule against replacing an existing file
    // must not apply to a device.
    const std::vector<Arguments> cases{
        {"to-sv0", "game1.sgm", "-o", "/dev/null"},
        {"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "/dev/null"},
        {"convert", "game1.sgm", "-o", "/dev/null"},
        {"extract-save", "game1.sgm", "--type", "sram", "-o", "/dev/null"},
    };
    for (const Arguments& arguments : cases) {
        const auto result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 0) << arguments[0] << ": " << result.err;
        // Looked at after each command, so the message names the one at fault. A regular file
        // renamed over the device would fail S_ISCHR here.
        struct stat info {};
        ASSERT_EQ(::stat("/dev/null", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << arguments[0] << " replaced /dev/null";
    }
    expectNoTemporaryFiles(folder.path());

    // The system's own link to the standard output stays a link, and the bytes arrive.
    const auto piped = runPiped({"to-sv0", "game1.sgm", "-o", "/dev/stdout"}, folder.path());
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    // The expected sv0 had its memory map zeroed in SetUp, so the received bytes need the same
    // treatment before they can be compared.
    EXPECT_EQ(withoutMemoryMap(bytesOf(piped.out)), sv0);
    EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vantrixer-")) << entry.path();
    }
}

// Reads what a FIFO receives until its writer, `child`, is gone.
std::vector<std::uint8_t> drainFifo(int fd, pid_t child, int& exitStatus)
{
    std::vector<std::uint8_t> received;
    char buffer[65536];
    for (;;) {
        // A result of 0 means that no writer has the FIFO open, which is true both before the
        // writer comes and after it has left. Whether anything was received yet tells the two
        // apart.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            received.insert(received.end(), buffer, buffer + got);
        } else if (got == 0 && !received.empty()) {
            break;  // the writer closed its end
        } else if (::waitpid(child, nullptr, WNOHANG | WNOWAIT) == child) {
            break;  // no writer yet and none to come
        } else {
            // Without a writer the read returns at once, so this pause keeps the loop from
            // spinning while the child starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The exit is waited for after the reading. A FIFO holds a limited amount, and a writer that
    // fills it blocks until someone reads, so waiting first could hang.
    exitStatus = waitForExit(child);
    return received;
}

TEST_F(OutputTest, AFifoIsWrittenThroughWhenReadAndRefusedAtOnceWithoutAReader)
{
    // The same FIFO serves both halves of the test: first with nobody reading, then with a reader.
    ASSERT_EQ(::mkfifo((folder / "pipe.sv0").c_str(), 0600), 0);

    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t lonely = startCli({"to-sv0", "game1.sgm", "-o", "pipe.sv0"}, folder.path(), -1, -1, err[1]);
    ::close(err[1]);
    // Opening a FIFO for writing normally blocks until a reader appears. None does here, so the
    // command has to notice this and exit by itself.
    EXPECT_EQ(waitForExit(lonely, 20), 1);
    // Zeroed, and filled with at most 4095 bytes, so the text is terminated when it becomes a
    // string. The child has exited by now, so its message is already waiting in the pipe.
    char message[4096] = {};
    EXPECT_GT(::read(err[0], message, sizeof message - 1), 0);
    ::close(err[0]);
    EXPECT_TRUE(contains(message, "pipe.sv0: no program is reading from this FIFO")) << message;

    // Opened without waiting: there is a reader from here on, and reading starts once the
    // writer comes.
    const int reader = ::open((folder / "pipe.sv0").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // O_NONBLOCK was needed just for the open, which would otherwise wait for a writer. It is
    // cleared so that a read waits while the writer is connected but has sent nothing, instead of
    // failing with EAGAIN.
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    // Started once the reader is open, or the command would refuse as it did above.
    const pid_t child = startCli({"to-sv0", "game1.sgm", "-o", "pipe.sv0"}, folder.path(), -1, -1, -1);
    int exitStatus = -1;
    const auto received = drainFifo(reader, child, exitStatus);
    ::close(reader);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(withoutMemoryMap(received), sv0);

    struct stat info {};
    // lstat looks at the name itself, to show that the FIFO was written through and no regular
    // file took its place.
    ASSERT_EQ(::lstat((folder / "pipe.sv0").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    expectNoTemporaryFiles(folder.path());
}

TEST_F(OutputTest, ALinkStaysALinkWhileItsTargetIsReplacedInItsOwnFolder)
{
    std::filesystem::create_directory(folder / "saves");
    writeBytes(folder / "saves" / "real.sv0", {1, 2, 3});
    // A relative link target is resolved from the folder that holds the link. So chain.sv0 leads
    // through link.sv0 to saves/real.sv0, while dangling.sv0 names a file that does not exist yet.
    std::filesystem::create_symlink("saves/real.sv0", folder / "link.sv0");
    std::filesystem::create_symlink("link.sv0", folder / "chain.sv0");
    std::filesystem::create_symlink("saves/new.sv0", folder / "dangling.sv0");

    struct Case {
        const char* output;
        bool force;
        int exitStatus;
        const char* target;  // the file that must then hold the conversion, or nothing
    };
    // Force is needed when the end of the link exists, not because the output is a link:
    // dangling.sv0 succeeds without it, as saves/new.sv0 is not there to be overwritten.
    const Case cases[] = {
        {"link.sv0", false, 1, nullptr},
        {"link.sv0", true, 0, "saves/real.sv0"},
        {"chain.sv0", true, 0, "saves/real.sv0"},
        {"dangling.sv0", false, 0, "saves/new.sv0"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same state: new.sv0 absent and real.sv0 holding its three
        // bytes. Otherwise a conversion left by an earlier case could pass for the result of this
        // one.
        std::filesystem::remove(folder / "saves" / "new.sv0");
        writeBytes(folder / "saves" / "real.sv0", {1, 2, 3});
        Arguments arguments{"to-sv0", "game1.sgm", "-o", c.output};
        if (c.force) {
            arguments.push_back("-f");
        }
        const auto result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.output << ": " << result.err;
        if (c.target == nullptr) {
            EXPECT_TRUE(contains(result.err, "already exists; use --force")) << result.err;
            EXPECT_EQ(readBytes(folder / "saves" / "real.sv0"), (std::vector<std::uint8_t>{1, 2, 3}));
        } else {
            EXPECT_EQ(withoutMemoryMap(readBytes(folder / c.target)), sv0) << c.output;
        }
        // read_symlink gives the stored text without following it. Equal text shows that the link
        // was neither replaced by a file nor pointed elsewhere, and this covers the middle link of
        // the chain too.
        EXPECT_EQ(std::filesystem::read_symlink(folder / "link.sv0"), "saves/real.sv0");
        EXPECT_EQ(std::filesystem::read_symlink(folder / "chain.sv0"), "link.sv0");
        EXPECT_EQ(std::filesystem::read_symlink(folder / "dangling.sv0"), "saves/new.sv0");
    }
    expectNoTemporaryFiles(folder.path());
}

TEST_F(OutputTest, AnOutputThatIsOneOfItsInputsIsRefusedHoweverItIsSpelled)
{
    // The folder has to exist for paths such as sub/../game1.sgm to resolve.
    std::filesystem::create_directory(folder / "sub");
    // A hard link is the same file under a second name with no link to follow, so comparing paths,
    // even resolved ones, would not find it out.
    std::filesystem::create_hard_link(folder / "game1.sgm", folder / "hard.sgm");
    std::filesystem::create_symlink("game1.sgm", folder / "alias.sgm");
    std::filesystem::copy_file(folder / "game.sv0", folder / "base.sv0");
    std::filesystem::copy_file(folder / "game1.sgm", folder / "base1.sgm");
    std::filesystem::copy_file(folder / "game.sv0", folder / "other.sv0");
    writeCartridge(folder / "other.gba", "OTHER");
    // For the case without -o: other.sv0 in slot 1 would be written to other1.sgm, which leads to
    // the cartridge image it is converted with.
    std::filesystem::create_symlink("other.gba", folder / "other1.sgm");

    struct Case {
        Arguments arguments;
        const char* message;
    };
    const std::vector<Case> cases{
        {{"to-sv0", "game1.sgm", "-o", "./sub/../game1.sgm"}, "is the save state itself"},
        {{"to-sv0", "game1.sgm", "-o", "hard.sgm"}, "is the save state itself"},
        {{"to-sv0", "game1.sgm", "-o", "alias.sgm"}, "is the save state itself"},
        {{"to-sv0", "game1.sgm", "--base", "base.sv0", "-o", "sub/../base.sv0"}, "is the --base file itself"},
        {{"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "game.sv0"}, "is the save state itself"},
        {{"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "./game.gba"}, "is the cartridge image itself"},
        {{"to-sgm", "game.sv0", "--rom", "game.gba", "--base", "base1.sgm", "-o", "base1.sgm"},
         "is the --base file itself"},
        {{"convert", "game.sv0", "--rom", "game.gba", "-o", "sub/../game.gba"}, "is the cartridge image itself"},
        {{"to-sgm", "--rom-dir", ".", "--out-dir", ".", "other.sv0"}, "is the cartridge image itself"},
        {{"extract-save", "game1.sgm", "--type", "sram", "-o", "./game1.sgm"}, "is the save state itself"},
    };
    // Taken once all the files are set up and before the first command, so the comparison at the
    // end covers every refusal in this test.
    const auto before = snapshot(folder.path());
    for (const Case& c : cases) {
        // Force permits replacing an existing file, but it must not permit destroying an input, so
        // the answer is the same with and without it.
        for (const bool force : {false, true}) {
            Arguments arguments = c.arguments;
            if (force) {
                arguments.push_back("-f");
            }
            const auto result = runCli(arguments, folder.path());
            EXPECT_EQ(result.exitStatus, 1) << arguments[0] << " -o " << arguments.back() << ": " << result.err;
            EXPECT_TRUE(contains(result.err, c.message)) << result.err;
            EXPECT_EQ(result.out, "");
        }
    }

    // The same through the standard streams: an output appended to the input, an input
    // redirected from the output.
    const int appended = ::open((folder / "game1.sgm").c_str(), O_WRONLY | O_APPEND);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    // The child's standard output is the input file, as a shell's >> would arrange it. Appending
    // matters: a plain > would empty the file before the program could look at it. No output name
    // is given, so the match has to be found through the open descriptor.
    const pid_t toStdout = startCli({"to-sv0", "game1.sgm", "-o", "-"}, folder.path(), -1, appended, err[1]);
    ::close(err[1]);
    ::close(appended);
    EXPECT_EQ(waitForExit(toStdout), 1);
    char message[4096] = {};
    EXPECT_GT(::read(err[0], message, sizeof message - 1), 0);
    ::close(err[0]);
    EXPECT_TRUE(contains(message, "is the save state itself")) << message;

    const int redirected = ::open((folder / "game.sv0").c_str(), O_RDONLY);
    // The reverse: the input is "-" and has no path to compare, yet it is the very file that -o
    // names.
    const pid_t fromStdin =
        startCli({"to-sgm", "-", "--rom", "game.gba", "-o", "game.sv0", "-f"}, folder.path(), redirected, -1, -1);
    ::close(redirected);
    EXPECT_EQ(waitForExit(fromStdin), 1);

    // Names and bytes must both be as before, so a stray new file fails this as well as a changed
    // one.
    EXPECT_EQ(snapshot(folder.path()), before);
    expectNoTemporaryFiles(folder.path());
}

TEST_F(OutputTest, DashReadsStandardInputAndWritesStandardOutput)
{
    const auto game1 = readBytes(folder / "game1.sgm");
    const auto game = readBytes(folder / "game.sv0");

    const auto fromStdin = runPiped({"to-sv0", "-", "-o", "in.sv0"}, folder.path(), game1);
    EXPECT_EQ(fromStdin.exitStatus, 0) << fromStdin.err;
    EXPECT_EQ(withoutMemoryMap(readBytes(folder / "in.sv0")), sv0);

    // A null input stands for an empty standard input. The flag tells whether the output is a
    // .sv0, whose memory map must be zeroed before it is compared.
    struct Case {
        Arguments arguments;
        const std::vector<std::uint8_t>* input;
        const std::vector<std::uint8_t>* output;
        bool sv0;
    };
    // The two convert cases differ in the bytes they are fed: with no file name to go by, a .sgm
    // must come out as a .sv0 and a .sv0 as a .sgm.
    const std::vector<Case> streamed{
        {{"to-sv0", "game1.sgm", "-o", "-"}, nullptr, &sv0, true},
        {{"to-sv0", "-", "-o", "-"}, &game1, &sv0, true},
        {{"to-sgm", "-", "--rom", "game.gba", "-o", "-"}, &game, &sgm, false},
        {{"convert", "-", "-o", "-"}, &game1, &sv0, true},
        {{"convert", "-", "-o", "-", "--rom", "game.gba"}, &game, &sgm, false},
    };
    for (const Case& c : streamed) {
        const auto run = runPiped(c.arguments, folder.path(), c.input ? *c.input : std::vector<std::uint8_t>{});
        EXPECT_EQ(run.exitStatus, 0) << c.arguments[0] << ": " << run.err;
        EXPECT_EQ(c.sv0 ? withoutMemoryMap(bytesOf(run.out)) : bytesOf(run.out), *c.output) << c.arguments[0];
    }

    // The trace then goes to standard error, leaving standard output to the file.
    const auto traced = runPiped({"to-sv0", "game1.sgm", "-o", "-", "--trace"}, folder.path());
    EXPECT_EQ(traced.exitStatus, 0);
    // A single trace line on standard output would make these bytes differ.
    EXPECT_EQ(withoutMemoryMap(bytesOf(traced.out)), sv0);
    EXPECT_TRUE(contains(traced.err, ">> gzfile is opened.\n")) << traced.err;

    // Inspecting reads it too, and says the same as for the file.
    const auto infoFile = runCli({"info", "game1.sgm"}, folder.path());
    const auto infoStdin = runPiped({"info", "-"}, folder.path(), game1);
    EXPECT_EQ(infoStdin.exitStatus, 0) << infoStdin.err;
    ASSERT_TRUE(infoFile.out.starts_with("game1.sgm\n"));
    // The first line names the input, so it is swapped for "game1.sgm" and everything from the
    // first newline on must be identical.
    EXPECT_EQ("game1.sgm" + infoStdin.out.substr(infoStdin.out.find('\n')), infoFile.out);
    // The status is compared with that of the same diff on files, not with a fixed number, as the
    // point is that "-" changes nothing.
    EXPECT_EQ(runPiped({"diff", "-", "game.sv0"}, folder.path(), game1).exitStatus,
              runCli({"diff", "game1.sgm", "game.sv0"}, folder.path()).exitStatus);
    EXPECT_EQ(runPiped({"diff", "game1.sgm", "-"}, folder.path(), game1).exitStatus, 0);

    // Standard input is bounded as files are, and an empty one is refused.
    const auto huge = runPiped({"to-sv0", "-", "-o", "huge.sv0"}, folder.path(),
                               std::vector<std::uint8_t>(20u << 20, 0x1F));
    // The input was 20 << 20, or 20971520, bytes.
    EXPECT_EQ(huge.exitStatus, 1);
    EXPECT_TRUE(contains(huge.err, "-: standard input holds more than")) << huge.err;
    const auto empty = runPiped({"to-sv0", "-", "-o", "empty.sv0"}, folder.path());
    EXPECT_EQ(empty.exitStatus, 1);
    EXPECT_TRUE(contains(empty.err, "-: the file is empty")) << empty.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "huge.sv0"));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.sv0"));

    // Standard input has no name to name an output after.
    for (const Arguments& arguments : std::vector<Arguments>{{"to-sv0", "-"}, {"convert", "-", "--out-dir", "d"},
                                                             {"extract-save", "-"}}) {
        const auto run = runPiped(arguments, folder.path(), game1);
        EXPECT_EQ(run.exitStatus, 2) << arguments[0];
        EXPECT_TRUE(contains(run.err, "standard input (-) needs -o")) << run.err;
    }
    // The full listing shows that in.sv0 is the one output written to a file, and that the refused
    // convert left no folder d behind.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"game.gba", "game.sv0", "game1.sgm", "in.sv0",
                                                                "reference"}));
}

// Runs the binary with a pseudo-terminal as all its standard streams.
std::pair<int, std::string> runOnTerminal(const Arguments& arguments, const std::filesystem::path& folder)
{
    int master = -1;
    // forkpty gives the child a new terminal as its standard input, output and error, and the
    // parent the other end of it in `master`.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<std::string> storage;
        const std::vector<char*> argv = cliCommandLine(arguments, storage);
        // The folder is changed in the child, so the test process keeps its own. If this or execv
        // fails, the child leaves with 127, which cannot be taken for the status 1 the test
        // expects, and _exit keeps the copied test process from running its exit handlers.
        if (::chdir(folder.c_str()) == 0) {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    std::string screen;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            screen.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            // An interrupted read is tried again. Other errors count as the end, because Linux
            // reports EIO, not 0, once the child has closed its side of the terminal.
            continue;
        } else {
            break;
        }
    }
    ::close(master);
    return {waitForExit(child), screen};
}

TEST_F(OutputTest, ATerminalIsNeitherWrittenNorReadAsASaveState)
{
    const auto [written, screen] = runOnTerminal({"to-sv0", "game1.sgm", "-o", "-"}, folder.path());
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(contains(screen, "will not write a save state to a terminal")) << screen;
    // The screen holds standard output and error together, so a short text shows that the message
    // came without a save state's bytes.
    EXPECT_LT(screen.size(), 400u);

    // Nothing is ever typed into this terminal, so a command that tried to read its state from it
    // would wait forever instead of refusing.
    const auto [read, prompt] = runOnTerminal({"to-sv0", "-", "-o", "out.sv0"}, folder.path());
    EXPECT_EQ(read, 1);
    EXPECT_TRUE(contains(prompt, "-: standard input is a terminal")) << prompt;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.sv0"));
}

TEST_F(OutputTest, AFolderMadeForTheOutputsIsRemovedWhenNothingWentIntoIt)
{
    // Four bytes are too few to be a save state, so converting this file fails.
    writeBytes(folder / "broken1.sgm", {0x1F, 0x8B, 0x08, 0});
    std::filesystem::create_directory(folder / "kept");

    const auto failed = runCli({"to-sv0", "broken1.sgm", "--out-dir", "new/deeper"}, folder.path());
    EXPECT_EQ(failed.exitStatus, 1);
    // The upper folder is checked, so both levels that the command made must be gone.
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));

    const auto existing = runCli({"to-sv0", "broken1.sgm", "--out-dir", "kept"}, folder.path());
    EXPECT_EQ(existing.exitStatus, 1);
    // This one was there before the command, so it stays even though it is empty.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "kept"));

    // The broken input comes first and must not stop the good one. The run still ends with 1, and
    // the folder stays because game.sv0 went into it.
    const auto partly = runCli({"to-sv0", "broken1.sgm", "game1.sgm", "--out-dir", "made/here"}, folder.path());
    EXPECT_EQ(partly.exitStatus, 1);
    EXPECT_EQ(filesIn(folder / "made" / "here"), std::vector<std::string>{"game.sv0"});
}

}  // namespace
}  // namespace vantrixer::testing
