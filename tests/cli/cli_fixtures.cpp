/*
 * Writes the save-state files the command line tests feed to the program, and outside Windows also
 * runs the program as a child process. The state writers go through the project's own file
 * writers; the versioned .sgm variants unpack such a file, patch its version and store it again.
 * For a piped run, the arguments become an argv, a fork starts the child, a thread feeds its input
 * while poll collects both outputs, and the child is reaped last. The terminal run forks on a
 * pseudo-terminal instead and reads everything from one descriptor.
 */
#include "convert/state_files.h"
#include "cli_fixtures.h"

#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrixer::testing {

// The writer takes a cartridge image as well as the state, so one with the given title is made in
// a scratch folder first. A failed ASSERT leaves only this function; the calling test carries on
// with the failure recorded.
void writeSgm(const MachineState& state, const std::filesystem::path& file, const std::string& title)
{
    TempDir scratch;
    writeCartridge(scratch / "game.gba", title);
    const Outcome written = writeVbaFile(state, file, scratch / "game.gba", TraceSink());
    ASSERT_TRUE(written) << written.reason();
}

namespace {

// Returns the unpacked bytes of an .sgm with its version replaced. This function returns a value,
// so it has to use EXPECT, as ASSERT works only in void functions; the loop therefore checks the
// size again before it writes.
std::vector<std::uint8_t> sgmContent(const MachineState& state, std::uint32_t version)
{
    TempDir scratch;
    writeSgm(state, scratch / "plain.sgm");
    std::vector<std::uint8_t> plain = gunzipFile(scratch / "plain.sgm");
    EXPECT_GE(plain.size(), 4u);
    for (std::size_t i = 0; i < 4 && i < plain.size(); ++i) {
        // Stores the version with its lowest byte first: 0x0102 becomes 02 01 00 00.
        plain[i] = static_cast<std::uint8_t>(version >> (8 * i));
    }
    return plain;
}

}  // namespace

void writeUncompressedSgm(const MachineState& state, const std::filesystem::path& file, std::uint32_t version)
{
    writeBytes(file, sgmContent(state, version));
}

void writeSgmWithVersion(const MachineState& state, const std::filesystem::path& file, std::uint32_t version)
{
    writeBytes(file, gzipBytes(sgmContent(state, version)));
}

// The state is translated in place, so the caller's object is changed by this call. A test that
// needs the untranslated state must use it before or build another.
void writeSv0(MachineState& state, const std::filesystem::path& file)
{
    translateVbaToVantrix(state);
    const Outcome written = writeVantrixFile(state, file, TraceSink());
    ASSERT_TRUE(written) << written.reason();
}

// Zeroes bytes 848 to 2'895 in its own copy and keeps the length, so files of different size still
// compare as different. Input shorter than 2'896 bytes comes back unchanged.
std::vector<std::uint8_t> withoutMemoryMap(std::vector<std::uint8_t> sv0)
{
    constexpr std::size_t mapOffset = 848;
    constexpr std::size_t mapBytes = 2'048;
    if (sv0.size() >= mapOffset + mapBytes) {
        std::fill_n(sv0.begin() + mapOffset, mapBytes, std::uint8_t{0});
    }
    return sv0;
}

std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(utf8Name(entry.path().filename()));
    }
    // directory_iterator gives no fixed order, so the names are sorted to be comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vantrixer::testing

#ifndef _WIN32  // Windows: cli_fixtures_win32.cpp
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrixer::testing {

// The returned pointers refer to the strings in storage, which must outlive them and stay
// unmodified. All strings are added before the first pointer is taken, because growing the vector
// could move them. The closing null is what execv requires.
std::vector<char*> cliCommandLine(const std::vector<std::string>& arguments, std::vector<std::string>& storage)
{
    storage.assign(1, cliBinary().string());
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

pid_t startCli(const std::vector<std::string>& arguments, const std::filesystem::path& folder, int in,
               int out, int err)
{
    return startProgram(cliBinary(), arguments, folder, in, out, err);
}

// Starts binary in folder; a negative descriptor stands for /dev/null. The working directory is
// changed before execv, so a relative binary path is resolved against folder. The caller keeps its
// descriptors and must reap the child.
pid_t startProgram(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, int in, int out, int err)
{
    std::vector<std::string> storage;
    std::vector<char*> argv = cliCommandLine(arguments, storage);
    // The assignment may move the string's buffer, so the first pointer is taken anew. The
    // remaining arguments are not affected.
    storage.front() = binary.string();
    argv.front() = storage.front().data();
    const pid_t child = ::fork();
    if (child == 0) {
        // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive execv even when they come
        // from close-on-exec pipes. Everything from 3 up is closed afterwards; otherwise the child
        // would hold the writing end of its own input and never see its end.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(in >= 0 ? in : null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(err >= 0 ? err : null, 2);
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::closefrom(3);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    EXPECT_GT(child, 0) << "fork failed";
    return child;
}

// Polls every 2 ms, so that a hanging child can be killed and reaped at the deadline, which gives
// -1. A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, becomes 137.
int waitForExit(pid_t child, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "vantrixer-cli still ran after " << seconds << " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

PipedRun runPiped(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                  const std::vector<std::uint8_t>& input)
{
    // A child that stops reading must fail the feeding write, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t child = startCli(arguments, folder, in[0], out[1], err[1]);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Writing from the main thread could deadlock: the child may block on a full output pipe while
    // this side blocks on its input. The thread closes its end when done, which is the child's end
    // of input. It refers to the caller's input, so it must be joined before returning.
    std::thread feeder([fd = in[1], &input] {
        for (std::size_t done = 0; done < input.size();) {
            const ssize_t put = ::write(fd, input.data() + done, input.size() - done);
            if (put <= 0) {
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        ::close(fd);
    });
    PipedRun run;
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    // The 60 seconds apply to each wait, not to the whole run: the loop gives up only when neither
    // stream has had an event for that long.
    while (open > 0 && ::poll(streams, 2, 60'000) > 0) {
        for (int i = 0; i < 2; ++i) {
            // revents is tested as a whole because a hang-up can arrive without POLLIN; the read
            // then returns 0 and the stream is closed.
            if (streams[i].fd >= 0 && streams[i].revents != 0) {
                char buffer[65536];
                const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    texts[i]->append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 || errno != EINTR) {
                    ::close(streams[i].fd);
                    // poll ignores entries with a negative descriptor, so the finished stream does
                    // not wake the loop again.
                    streams[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (const pollfd& stream : streams) {
        if (stream.fd >= 0) {
            ::close(stream.fd);
        }
    }
    run.exitStatus = waitForExit(child);
    // Joined after the child is gone: a write still blocked then fails for lack of a reader, and
    // the thread ends.
    feeder.join();
    return run;
}

TerminalRun runOnTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& folder)
{
    TerminalRun run;
    std::vector<std::string> storage;
    const std::vector<char*> argv = cliCommandLine(arguments, storage);
    int master = -1;
    // The child gets the pseudo-terminal as its standard input, output and error, so screen holds
    // both output streams mixed as a user would see them.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            run.screen.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child closed its side
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Unlike waitForExit, this reports a child ended by a signal simply as -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vantrixer::testing
#endif
