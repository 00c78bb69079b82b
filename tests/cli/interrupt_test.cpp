// SIGINT, SIGTERM and SIGHUP at several moments of a batch and of single conversions,
// through the real binary: what finished stays, nothing is left half-written.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#ifdef _WIN32

// Ctrl-C reaches a console program through the console it shares with the sender, which a
// test under wine does not have; the handler is the same InterruptionGuard as on Linux.
TEST(Interrupt, NeedsPosixSignals)
{
    GTEST_SKIP() << "Ctrl-C cannot be sent to a console program from this test on Windows";
}

#else

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrixer::testing {
namespace {

using Arguments = std::vector<std::string>;

constexpr int batchSize = 200;

// Blocks until a temporary output file is created in `folder` (watched by `watch`).
void awaitTemporaryFile(int watch)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name).starts_with(".vantrixer-")) {
                return;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Reads standard output until `lines` lines came; returns what was read.
std::string awaitLines(int fd, int lines, std::string text = {})
{
    char buffer[4096];
    while (std::count(text.begin(), text.end(), '\n') < lines) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::string readToEnd(int fd, std::string text = {})
{
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

class InterruptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);
        std::filesystem::create_directory(folder / "in");
        auto state = freshState();
        for (std::size_t i = 0; i < state->workRam.bytes().size(); i += 97) {
            state->workRam.bytes()[i] = static_cast<std::uint8_t>(i);
        }
        writeSgm(*state, folder / "in" / "s000_1.sgm");
        for (int i = 1; i < batchSize; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "s%03d_1.sgm", i);
            std::filesystem::copy_file(folder / "in" / "s000_1.sgm", folder / "in" / name);
            inputs.push_back(std::string("in/") + name);
        }
        inputs.insert(inputs.begin(), "in/s000_1.sgm");
        ASSERT_EQ(runCli({"to-sv0", "in/s000_1.sgm", "-o", "reference.sv0"}, folder.path()).exitStatus, 0);
        reference = withoutMemoryMap(readBytes(folder / "reference.sv0"));
    }

    TempDir folder;
    Arguments inputs;
    std::vector<std::uint8_t> reference;
};

TEST_F(InterruptTest, ABatchStopsCleanlyKeepingWhatFinished)
{
    struct Case {
        int signal;
        const char* jobs;
        int afterLines;  // 0: as soon as the first temporary file is made
    };
    const Case cases[] = {
        {SIGINT, "1", 0}, {SIGINT, "1", 1}, {SIGINT, "1", 60}, {SIGINT, "4", 100},
        {SIGTERM, "2", 30}, {SIGHUP, "1", 30}, {SIGINT, "8", 0},
    };
    int round = 0;
    for (const Case& c : cases) {
        const std::string outDir = "out" + std::to_string(round++);
        std::filesystem::create_directory(folder / outDir);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, (folder / outDir).c_str(), IN_CREATE), 0);
        int out[2], err[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(err), 0);
        Arguments arguments{"to-sv0", "-j", c.jobs, "--out-dir", outDir};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const pid_t child = startCli(arguments, folder.path(), -1, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);

        std::string printed;
        if (c.afterLines == 0) {
            awaitTemporaryFile(watch);
        } else {
            printed = awaitLines(out[0], c.afterLines);
        }
        ::kill(child, c.signal);
        printed = readToEnd(out[0], printed);
        const std::string errors = readToEnd(err[0]);
        ::close(out[0]);
        ::close(err[0]);
        ::close(watch);
        const int exitStatus = waitForExit(child);

        SCOPED_TRACE(outDir + ": signal " + std::to_string(c.signal) + ", -j " + c.jobs);
        EXPECT_EQ(exitStatus, 128 + c.signal);
        int converted = -1;
        int notDone = -1;
        ASSERT_EQ(std::sscanf(errors.c_str(), "interrupted: %d converted, %d not done\n", &converted, &notDone), 2)
            << errors;
        EXPECT_EQ(errors, "interrupted: " + std::to_string(converted) + " converted, " +
                              std::to_string(notDone) + " not done\n");
        EXPECT_EQ(converted + notDone, batchSize);
        EXPECT_GE(converted, c.afterLines);
        EXPECT_LT(converted, batchSize);
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), converted) << printed;
        // Exactly the files reported as converted are there, each one complete.
        const auto names = filesIn(folder / outDir);
        EXPECT_EQ(static_cast<int>(names.size()), converted);
        for (const std::string& name : names) {
            EXPECT_TRUE(name.ends_with("_.sv0")) << name;
            EXPECT_TRUE(printed.find(" -> " + outDir + "/" + name + "\n") != std::string::npos) << name;
            EXPECT_EQ(withoutMemoryMap(readBytes(folder / outDir / name)), reference) << name;
        }
    }
}

// A single conversion: the old output stays unless the new one was complete.
TEST_F(InterruptTest, ASingleConversionLeavesEitherTheOldOutputOrTheNewOne)
{
    auto state = variedState(3);
    state->ioMemory.bytes()[0x84] = 0;  // sound off: no warning that its sound is rebuilt
    writeSv0(*state, folder / "big.sv0");
    writeCartridge(folder / "big.gba", "BIG");
    std::filesystem::create_directory(folder / "single");
    for (int round = 0; round < 5; ++round) {
        writeBytes(folder / "single" / "big1.sgm", {7, 7, 7});
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, (folder / "single").c_str(), IN_CREATE), 0);
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        const pid_t child =
            startCli({"to-sgm", "-f", "big.sv0", "--rom", "big.gba", "--out-dir", "single"}, folder.path(), -1, -1, err[1]);
        ::close(err[1]);
        awaitTemporaryFile(watch);
        ::close(watch);
        ::kill(child, SIGINT);
        const std::string errors = readToEnd(err[0]);
        ::close(err[0]);
        const int exitStatus = waitForExit(child);

        // A signal that comes only after the conversion finished (a busy machine) changes nothing.
        const auto output = readBytes(folder / "single" / "big1.sgm");
        if (errors.empty()) {
            EXPECT_TRUE(exitStatus == 0 || exitStatus == 130) << exitStatus;
            EXPECT_GT(output.size(), 1'000u);
        } else if (errors == "interrupted: 0 converted, 1 not done\n") {
            EXPECT_EQ(exitStatus, 130);
            EXPECT_EQ(output, (std::vector<std::uint8_t>{7, 7, 7}));
        } else {
            EXPECT_EQ(exitStatus, 130);
            EXPECT_EQ(errors, "interrupted: 1 converted, 0 not done\n");
            EXPECT_GT(output.size(), 1'000u);
        }
        EXPECT_EQ(filesIn(folder / "single"), std::vector<std::string>{"big1.sgm"});
    }
}

// A conversion waiting on a pipe, to write to it or to read from it, ends on the signal
// instead of waiting on.
// A signal may come at any moment while the program reads standard input from a writer
// that has stopped: also between two reads, too late to break the next read's wait. It must
// end the program all the same. 80 moments, 25 us apart, right after the last bytes went in.
TEST_F(InterruptTest, ASignalAtAnyMomentEndsAWaitForStandardInput)
{
    const auto input = readBytes(folder / "in" / "s000_1.sgm");
    for (int moment = 0; moment < 80; ++moment) {
        SCOPED_TRACE("signal " + std::to_string(moment * 25) + " us after the last bytes");
        int in[2];
        ASSERT_EQ(::pipe(in), 0);
        const pid_t child = startCli({"to-sv0", "-", "-f", "-o", "out.sv0"}, folder.path(), in[0], -1, -1);
        ::close(in[0]);
        // Half the state; the writer then keeps the pipe open and sends nothing more.
        ASSERT_EQ(::write(in[1], input.data(), input.size() / 2), static_cast<ssize_t>(input.size() / 2));
        ::usleep(static_cast<useconds_t>(moment * 25));
        ::kill(child, SIGINT);
        EXPECT_EQ(waitForExit(child, 10), 128 + SIGINT);
        ::close(in[1]);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out.sv0"));
}

TEST_F(InterruptTest, AConversionWaitingOnAPipeEndsOnTheSignal)
{
    ASSERT_EQ(::mkfifo((folder / "pipe.sv0").c_str(), 0600), 0);
    const int reader = ::open((folder / "pipe.sv0").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = startCli({"to-sv0", "in/s000_1.sgm", "-o", "pipe.sv0"}, folder.path(), -1, -1, err[1]);
    ::close(err[1]);
    // The first bytes show the writer is there; it then fills the FIFO and waits.
    char first = 0;
    while (::read(reader, &first, 1) != 1) {
        ::usleep(1'000);
    }
    ::kill(child, SIGTERM);
    EXPECT_EQ(waitForExit(child, 20), 128 + SIGTERM);
    EXPECT_EQ(readToEnd(err[0]), "interrupted: 0 converted, 1 not done\n");
    ::close(err[0]);
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::lstat((folder / "pipe.sv0").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // Half a state on standard input, and the writer keeps the pipe open.
    writeBytes(folder / "old.sv0", {7, 7, 7});
    const auto input = readBytes(folder / "in" / "s000_1.sgm");
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t reading = startCli({"to-sv0", "-", "-f", "-o", "old.sv0"}, folder.path(), in[0], -1, err[1]);
    ::close(in[0]);
    ::close(err[1]);
    ASSERT_EQ(::write(in[1], input.data(), input.size() / 2), static_cast<ssize_t>(input.size() / 2));
    // Once the pipe is empty the program has taken the bytes, and waits for more.
    int waiting = 1;
    while (::ioctl(in[1], FIONREAD, &waiting) == 0 && waiting > 0) {
        ::usleep(1'000);
    }
    ::kill(reading, SIGINT);
    EXPECT_EQ(waitForExit(reading, 20), 130);
    EXPECT_EQ(readToEnd(err[0]), "interrupted: 0 converted, 1 not done\n");
    ::close(err[0]);
    ::close(in[1]);
    EXPECT_EQ(readBytes(folder / "old.sv0"), (std::vector<std::uint8_t>{7, 7, 7}));
}

}  // namespace
}  // namespace vantrixer::testing

#endif
