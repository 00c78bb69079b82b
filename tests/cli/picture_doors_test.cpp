// `preview` and the thumbnailer meet careless use as the conversions do, through the real
// binaries: the state itself as the output under any name, standard output and a terminal,
// signals, folders made for nothing, names that would steer a terminal.
#include "output_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrixer::testing {
namespace {

// Kept as a named object because the first test's table stores pointers to the binaries it runs.
const std::filesystem::path thumbnailer = VANTRIXER_THUMBNAILER;

// An IEND chunk carries no data, so these closing bytes are the same in any PNG and can be
// compared as a constant.
constexpr std::uint8_t pngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
constexpr std::uint8_t pngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A whole PNG file and nothing after it.
bool isWholePng(const std::vector<std::uint8_t>& bytes)
{
    // The size test must come first: with fewer than 12 bytes the last comparison would start
    // before the buffer. The two markers take 8 + 12 = 20 bytes, so at least 21 are required. What
    // lies between them is not decoded.
    return bytes.size() > sizeof pngStart + sizeof pngEnd &&
           std::memcmp(bytes.data(), pngStart, sizeof pngStart) == 0 &&
           std::memcmp(bytes.data() + bytes.size() - sizeof pngEnd, pngEnd, sizeof pngEnd) == 0;
}

// Collects what arrives until end of file or an error, and returns what it has in both cases. It
// blocks while any writer still holds the other end open.
std::string readToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // For a pseudo-terminal this is the normal end on Linux: once the program has closed its
        // side, reading the master fails with EIO instead of returning 0.
        if (got < 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// A run with standard input and output given as descriptors (-1: /dev/null).
struct StreamRun {
    int exitStatus;
    std::string err;
};

// Runs the program to its end, capturing standard error alone. The caller keeps ownership of in
// and out and closes them afterwards.
StreamRun runWith(const std::filesystem::path& binary, const Arguments& arguments, const std::filesystem::path& folder,
            int in, int out)
{
    int err[2];
    EXPECT_EQ(::pipe(err), 0);
    const pid_t child = startProgram(binary, arguments, folder, in, out, err[1]);
    ::close(err[1]);
    // The parent's writing end had to be closed first, or this read would never see the end.
    // Reading comes before waiting, so a program with more to say than the pipe holds cannot block
    // for ever.
    std::string text = readToEnd(err[0]);
    ::close(err[0]);
    return {waitForExit(child), text};
}

// O_CLOEXEC keeps the descriptor itself from leaking into the program started; a duplicate made
// with dup2 does not inherit the flag. The mode 0644 counts only when the flags include O_CREAT. A
// failed open is reported and gives -1, which runWith takes as /dev/null.
int openFile(const std::filesystem::path& file, int flags)
{
    const int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << file;
    return fd;
}

// Looks through subfolders too, for names beginning with the prefix .vantrixer-, so a temporary
// left beside an output in a nested folder is found as well.
void expectNoTemporaryFiles(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".vantrixer-")) << entry.path();
    }
}

// The binary with a pseudo-terminal as all its standard streams: its exit status and screen.
std::pair<int, std::string> runOnTerminal(const std::filesystem::path& binary, const Arguments& arguments,
                                          const std::filesystem::path& folder)
{
    int master = -1;
    // In the child, forkpty has already made the new terminal its standard input, output and
    // error. The parent goes on with the master side, where all that the child prints can be read.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        // storage owns the argument text and argv only points into it. It is filled completely
        // before the first pointer is taken, because growing it could move the strings.
        std::vector<std::string> storage{binary.string()};
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : storage) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // The folder changes before the program is started, so a relative binary path would be
        // looked up from the new folder. If either call fails, _exit ends the child with 127
        // without running the exit handlers copied from the test process.
        if (::chdir(folder.c_str()) == 0) {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    // The screen is drained before the wait, since a program writing to a full terminal buffer
    // would stop until someone reads.
    std::string screen = readToEnd(master);
    ::close(master);
    return {waitForExit(child), screen};
}

TEST_F(OutputTest, APictureNeverWritesOverItsStateHoweverTheOutputIsNamed)
{
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_hard_link(folder / "game1.sgm", folder / "hard.png");
    // A relative link target is resolved from the link's own folder, so alias.png leads to the
    // game1.sgm beside it.
    std::filesystem::create_symlink("game1.sgm", folder / "alias.png");
    const std::filesystem::path cli = cliBinary();

    struct Case {
        // Points at the local cli or at thumbnailer, which both outlive the table.
        const std::filesystem::path* binary;
        Arguments arguments;
        bool stdinFromState;   // < game1.sgm
        bool stdoutOntoState;  // >> game1.sgm
    };
    // The state is reached by a path, a symbolic link, a hard link, or a descriptor that carries
    // no name. The preview rows with a named output have -f, so the refusal cannot be the one for
    // an existing file.
    const std::vector<Case> cases{
        {&cli, {"preview", "game1.sgm", "-f", "-o", "sub/../game1.sgm"}, false, false},
        {&cli, {"preview", "game1.sgm", "-f", "-o", "alias.png"}, false, false},
        {&cli, {"preview", "game1.sgm", "-f", "-o", "hard.png"}, false, false},
        {&cli, {"preview", "-f", "-", "-o", "game1.sgm"}, true, false},
        {&cli, {"preview", "game1.sgm", "-o", "-"}, false, true},
        {&thumbnailer, {"-s", "128", "game1.sgm", "game1.sgm"}, false, false},
        {&thumbnailer, {"-s", "128", "game1.sgm", "alias.png"}, false, false},
        {&thumbnailer, {"-s", "128", "game1.sgm", "hard.png"}, false, false},
        {&thumbnailer, {"-s", "128", "-", "game1.sgm"}, true, false},
        {&thumbnailer, {"-s", "128", "game1.sgm", "-"}, false, true},
    };
    const auto before = snapshot(folder.path());
    for (const Case& c : cases) {
        const int in = c.stdinFromState ? openFile(folder / "game1.sgm", O_RDONLY) : -1;
        // Like the shell's >>, this opens without truncating: opening leaves the state as it is,
        // so any change in the later snapshot was made by the program.
        const int out = c.stdoutOntoState ? openFile(folder / "game1.sgm", O_WRONLY | O_APPEND) : -1;
        const StreamRun run = runWith(*c.binary, c.arguments, folder.path(), in, out);
        for (const int fd : {in, out}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        // The third argument and the last one tell the rows apart in a failure report; every row
        // has at least four arguments.
        SCOPED_TRACE(c.binary->filename().string() + " " + c.arguments[2] + " " + c.arguments.back());
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_TRUE(contains(run.err, "not written: it is the save state itself")) << run.err;
    }
    // The snapshot follows links, so alias.png and hard.png are compared by content along with the
    // state itself.
    EXPECT_EQ(snapshot(folder.path()), before);
    expectNoTemporaryFiles(folder.path());
}

TEST_F(OutputTest, StandardOutputCarriesThePictureAloneAndATerminalNone)
{
    // The result line goes to standard error when the picture goes to standard output.
    const auto piped = runPiped({"preview", "game1.sgm", "-o", "/dev/stdout"}, folder.path());
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_TRUE(isWholePng(bytesOf(piped.out)));
    // An exact match, so standard error may hold nothing but this line. The output is named as it
    // was typed, and 240 x 160 is the unscaled screen.
    EXPECT_EQ(piped.err, "game1.sgm -> /dev/stdout (240 x 160)\n");

    struct Case {
        const std::filesystem::path binary;
        Arguments arguments;
        std::string err;
    };
    const std::vector<Case> cases{
        {cliBinary(), {"preview", "game1.sgm", "-o", "-"}, "game1.sgm -> - (240 x 160)\n"},
        {cliBinary(), {"preview", "-q", "game1.sgm", "-o", "-"}, ""},
        {thumbnailer, {"-s", "64", "game1.sgm", "-"}, ""},
    };
    for (const Case& c : cases) {
        // O_TRUNC empties the file for each row, so a picture left by the row before cannot pass
        // for this one.
        const int out = openFile(folder / "out.png", O_WRONLY | O_CREAT | O_TRUNC);
        const StreamRun run = runWith(c.binary, c.arguments, folder.path(), -1, out);
        ::close(out);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(isWholePng(readBytes(folder / "out.png"))) << c.arguments.back();
    }

    // In these rows err is a fragment to search for, not the whole text: on a terminal both output
    // streams arrive mixed on one screen.
    for (const Case& c : std::vector<Case>{
             {cliBinary(), {"preview", "game1.sgm", "-o", "-"}, "will not write a picture to a terminal"},
             {thumbnailer, {"-s", "64", "game1.sgm", "-"}, "will not write a picture to a terminal"},
             {cliBinary(), {"extract-save", "game1.sgm", "-t", "sram", "-o", "-"},
              "will not write a battery save to a terminal"},
         }) {
        const auto [status, screen] = runOnTerminal(c.binary, c.arguments, folder.path());
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(contains(screen, c.err)) << screen;
        // The refusal alone is not enough: a run that prints it and then sends the data anyway
        // would exceed this length.
        EXPECT_LT(screen.size(), 400u) << "binary data reached the terminal";
    }
}

// A picture waiting for the rest of its state on standard input ends on the signal; an
// earlier picture of that name is left as it was.
TEST_F(OutputTest, ASignalStopsAPictureWithNothingWritten)
{
    const auto state = readBytes(folder / "game1.sgm");
    // Three bytes that are no picture, so any replacement of the file would show.
    writeBytes(folder / "old.png", {7, 7, 7});
    struct Case {
        const std::filesystem::path binary;
        Arguments arguments;
        int signal;
    };
    // Both commands would be free to replace old.png if the state arrived whole: preview has -f,
    // and the thumbnailer overwrites without asking.
    const std::vector<Case> cases{
        {cliBinary(), {"preview", "-f", "-", "-o", "old.png"}, SIGINT},
        {cliBinary(), {"preview", "-f", "-", "-o", "old.png"}, SIGHUP},
        {thumbnailer, {"-s", "128", "-", "old.png"}, SIGTERM},
        {thumbnailer, {"-s", "128", "-", "old.png"}, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary.filename().string() + ", signal " + std::to_string(c.signal));
        // The writing end in[1] stays open until the program has exited. Closing it earlier would
        // mean end of file, and the program would meet a cut-off state instead of waiting for the
        // signal.
        int in[2];
        int err[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(err), 0);
        const pid_t child = startProgram(c.binary, c.arguments, folder.path(), in[0], -1, err[1]);
        ::close(in[0]);
        ::close(err[1]);
        ASSERT_EQ(::write(in[1], state.data(), state.size() / 2), static_cast<ssize_t>(state.size() / 2));
        // Once the pipe is empty the program has taken the bytes, and waits for more.
        int waiting = 1;
        // FIONREAD gives the number of bytes not yet read from the pipe. Sending the signal before
        // it falls to 0 could hit the program before it had begun to read.
        while (::ioctl(in[1], FIONREAD, &waiting) == 0 && waiting > 0) {
            ::usleep(1'000);
        }
        ::kill(child, c.signal);
        // The expected status is 128 plus the signal number: 130 for SIGINT, 129 for SIGHUP, 143
        // for SIGTERM.
        EXPECT_EQ(waitForExit(child, 20), 128 + c.signal);
        EXPECT_EQ(readToEnd(err[0]), "interrupted: 0 written, 1 not done\n");
        ::close(err[0]);
        ::close(in[1]);
        EXPECT_EQ(readBytes(folder / "old.png"), (std::vector<std::uint8_t>{7, 7, 7}));
    }
    expectNoTemporaryFiles(folder.path());
}

// Many pictures stopped halfway: those written are whole, none is half there.
TEST_F(OutputTest, ASignalStopsABatchOfPicturesKeepingTheFinishedOnes)
{
    // Scale 4 makes each picture 960 x 640, which gives the batch enough work to be caught in the
    // middle.
    Arguments arguments{"preview", "--scale", "4", "--out-dir", "pictures"};
    std::filesystem::create_directory(folder / "many");
    for (int i = 0; i < 120; ++i) {
        const std::string name = "many/s" + std::to_string(i) + ".sgm";
        std::filesystem::copy_file(folder / "game1.sgm", folder / name);
        arguments.push_back(name);
    }
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = startCli(arguments, folder.path(), -1, -1, err[1]);
    ::close(err[1]);
    // Counts the .png files present at this moment. Until the program has made the folder, opening
    // it sets the error code instead of throwing, the loop is skipped and the count is 0.
    const auto written = [&] {
        std::error_code error;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(folder / "pictures", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            count += it->path().extension() == ".png";
        }
        return count;
    };
    // Waits for two finished pictures, so the signal cannot come before there is something to
    // keep.
    while (written() < 2) {
        ::usleep(500);
    }
    ::kill(child, SIGTERM);
    EXPECT_EQ(waitForExit(child, 20), 128 + SIGTERM);
    const std::string err_text = readToEnd(err[0]);
    ::close(err[0]);
    // Counted again after the exit, because more pictures may have been finished between the poll
    // and the end. With 7 on disk the last line must read "interrupted: 7 written, 113 not done".
    const std::size_t pictures = written();
    // Had all 120 been finished before the signal, nothing would have been interrupted, and the
    // test must fail instead of passing emptily.
    EXPECT_LT(pictures, 120u);
    EXPECT_TRUE(err_text.ends_with("interrupted: " + std::to_string(pictures) + " written, " +
                                   std::to_string(120 - pictures) + " not done\n"))
        << err_text;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "pictures")) {
        EXPECT_TRUE(isWholePng(readBytes(entry.path()))) << entry.path();
    }
    expectNoTemporaryFiles(folder.path());
}

TEST_F(OutputTest, PictureMistakesAreNamedAsTheConversionsNameThem)
{
    // The terminal sequence that clears the screen. Printed raw, it would act on the user's
    // terminal; the messages must show it as text.
    const std::string escape = "\x1b[2J";
    std::filesystem::copy_file(folder / "game1.sgm", folder / ("odd" + escape + "\n1.sgm"));
    struct Case {
        const std::filesystem::path binary;
        Arguments arguments;
        int exitStatus;
        std::string err;
    };
    // Status 2 stands for a mistake in the command line, 1 for a file that could not be read or
    // written. In the second row --scale takes game1.sgm as its value. The name of 300 letters
    // passes the usual limit of 255 bytes, so the system's own error text must come through.
    const std::vector<Case> cases{
        {cliBinary(), {"preview", "--out-dir", "new/deeper", "missing.sgm"}, 1, "missing.sgm: cannot open"},
        {cliBinary(), {"preview", "--scale", "game1.sgm"}, 2, "--scale takes a whole number from 1 to 16, not 'game1.sgm'"},
        {cliBinary(), {"preview", "-", "--out-dir", "new"}, 2, "standard input (-) needs -o"},
        {cliBinary(), {"preview", "game1.sgm", "-o", std::string(300, 'a') + ".png"}, 1,
         ".png: cannot create the file: File name too long"},
        {thumbnailer, {"-s", "100000", "game1.sgm", "t.png"}, 2, "-s takes a whole number of pixels from 1 to 4096, not '100000'"},
        {thumbnailer, {"-s", "64", "missing" + escape + ".sgm", "t.png"}, 1, "missing\\x1B[2J.sgm: cannot open"},
        {thumbnailer, {"-s", "64", "odd" + escape + "\n1.sgm", "no/such/t.png"}, 1, "no/such/t.png: cannot create"},
        {cliBinary(), {"preview", "odd" + escape + "\n1.sgm", "-o", "odd.png"}, 0, ""},
    };
    for (const Case& c : cases) {
        const auto result = runProgram(c.binary, c.arguments, folder.path());
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments.back());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        EXPECT_TRUE(contains(result.err, c.err)) << result.err;
        EXPECT_FALSE(contains(result.err + result.out, escape)) << "a raw escape sequence reached the terminal";
    }
    // Two rows name a folder under new, one with a missing state and one with a usage mistake:
    // neither failure may leave the folder behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));
    // The last row of the table already wrote odd.png, hence -f. The line feed in the name must
    // come out as \x0A, keeping the result on one line.
    EXPECT_TRUE(contains(runCli({"preview", "-f", "odd" + escape + "\n1.sgm", "-o", "odd.png"}, folder.path()).out,
                         "odd\\x1B[2J\\x0A1.sgm -> odd.png"));
    // Leading zeros change no number: 016 is 16, as 02 is 2.
    for (const std::string scale : {"02", "016"}) {
        // Both rounds write z.png, so the second would be refused without -f.
        EXPECT_EQ(runCli({"preview", "-f", "--scale", scale, "game1.sgm", "-o", "z.png"}, folder.path()).exitStatus, 0)
            << scale;
    }
}

}  // namespace
}  // namespace vantrixer::testing
