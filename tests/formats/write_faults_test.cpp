// Faults while a save state is written: whatever happens, the file that was there before is
// either untouched or replaced by the complete new one, and no file that an emulator could
// mistake for a save state is left behind.
#include "convert/state_files.h"
#include "files/atomic_file.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32

// These faults are made with POSIX process control: fork, mount namespaces, signals and
// resource limits. On Windows the suite reports itself skipped instead.
TEST(WriteFault, NeedsPosixProcessControl)
{
    GTEST_SKIP() << "read-only mounts, file-size limits, tmpfs and SIGKILL have no Windows counterpart here";
}

#else

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <regex>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrixer {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Exit statuses of the child processes that meet the faults.
constexpr int childAsExpected = 0;
constexpr int childWrongOutcome = 1;
constexpr int childCannotSetUp = 77;

struct Writer {
    const char* name;
    const char* fileName;
    std::function<Outcome(const MachineState&, const fs::path& target, const fs::path& cartridge)> write;
};

Outcome writeSv0(const MachineState& state, const fs::path& target, const fs::path&, DurableWrite* durable)
{
    return writeVantrixFile(state, target, TraceSink(), durable);
}

Outcome writeSgm(const MachineState& state, const fs::path& target, const fs::path& cartridge, DurableWrite* durable)
{
    GameTitle title{};
    if (Outcome read = readCartridgeTitle(cartridge, title); !read) {
        return read;
    }
    return writeVbaFile(state, target, title, TraceSink(), durable);
}

using WriteOne = Outcome (*)(const MachineState&, const fs::path&, const fs::path&, DurableWrite*);

// As a batch writes: the target and a file beside the cartridge go to disk together (from two
// file systems where the target's folder is a mount of its own), then are renamed.
Outcome writeInBatch(WriteOne writeOne, const MachineState& state, const fs::path& target, const fs::path& cartridge)
{
    DurableBatch batch;
    DurableWrite other{&batch, 0};
    DurableWrite mine{&batch, 1};
    if (Outcome written = writeOne(state, cartridge.parent_path() / "other-output", cartridge, &other); !written) {
        return written;
    }
    const Outcome written = writeOne(state, target, cartridge, &mine);
    Outcome settled = Outcome::failure(Failure::writeFailed, "never settled");
    batch.finish([&](std::size_t key, const Outcome& outcome) {
        if (key == 1) {
            settled = outcome;
        }
    });
    batch.flushFolders();
    return !written || !mine.waits ? written : settled;
}

const Writer writers[] = {
    {"Sv0", "game.sv0",
     [](const MachineState& state, const fs::path& target, const fs::path& cartridge) {
         return writeSv0(state, target, cartridge, nullptr);
     }},
    {"Sgm", "game1.sgm",
     [](const MachineState& state, const fs::path& target, const fs::path& cartridge) {
         return writeSgm(state, target, cartridge, nullptr);
     }},
    {"Sv0InABatch", "game.sv0",
     [](const MachineState& state, const fs::path& target, const fs::path& cartridge) {
         return writeInBatch(writeSv0, state, target, cartridge);
     }},
    {"SgmInABatch", "game1.sgm",
     [](const MachineState& state, const fs::path& target, const fs::path& cartridge) {
         return writeInBatch(writeSgm, state, target, cartridge);
     }},
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

// Runs `body` in a child process and gives its exit status (128 + signal if killed).
int inChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A mount namespace of the calling (child) process's own, so that mounts vanish with it.
bool ownMountNamespace()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A leftover of a killed writer: hidden, and with an ending no emulator loads.
bool isTemporaryName(const std::string& name)
{
    const std::string prefix = AtomicFile::temporaryPrefix;
    const std::string suffix = AtomicFile::temporarySuffix;
    static const std::regex hex("[0-9a-f]{12}");
    return prefix == ".vantrixer-" && suffix == ".part" && name.size() == prefix.size() + 12 + suffix.size() &&
           name.starts_with(prefix) && name.ends_with(suffix) &&
           std::regex_match(name.substr(prefix.size(), 12), hex);
}

class WriteFault : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override
    {
        testing::writeCartridge(cartridges / "game.gba", "FAULTS", 192);
        target = outputs / GetParam().fileName;
        oldState = testing::variedState(1);
        newState = testing::variedState(2);
        ASSERT_TRUE(oldState && newState);
        oldBytes = bytesOf(*oldState);
        newBytes = bytesOf(*newState);
        ASSERT_NE(oldBytes, newBytes);
    }

    Bytes bytesOf(const MachineState& state)
    {
        const fs::path scratch = cartridges / "scratch";
        const Outcome written = write(state, scratch);
        EXPECT_TRUE(written) << written.reason();
        Bytes bytes = testing::readBytes(scratch);
        fs::remove(scratch);
        return bytes;
    }

    Outcome write(const MachineState& state, const fs::path& file)
    {
        return GetParam().write(state, file, cartridges / "game.gba");
    }

    void placeOldFile() { testing::writeBytes(target, oldBytes); }

    // The names in the output folder other than the target.
    std::vector<std::string> otherFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outputs.path())) {
            if (entry.path() != target) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // The child's write must fail with a reason; the parent then checks the folder.
    int writeExpectingFailure()
    {
        const Outcome written = write(*newState, target);
        return !written && !written.reason().empty() ? childAsExpected : childWrongOutcome;
    }

    void expectOldFileAlone()
    {
        EXPECT_EQ(testing::readBytes(target), oldBytes) << "the earlier file was changed";
        EXPECT_EQ(otherFiles(), std::vector<std::string>{});
    }

    testing::TempDir cartridges;
    testing::TempDir outputs;
    fs::path target;
    std::unique_ptr<MachineState> oldState;
    std::unique_ptr<MachineState> newState;
    Bytes oldBytes;
    Bytes newBytes;
};

TEST_P(WriteFault, ReadOnlyFolderKeepsTheEarlierFile)
{
    placeOldFile();
    const int status = inChild([&] {
        if (::geteuid() == 0) {
            // Root writes through permissions: make the folder a read-only mount instead.
            const char* folder = outputs.path().c_str();
            if (!ownMountNamespace() || ::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                return childCannotSetUp;
            }
        } else if (::chmod(outputs.path().c_str(), 0555) != 0) {
            return childCannotSetUp;
        }
        return writeExpectingFailure();
    });
    ::chmod(outputs.path().c_str(), 0755);
    if (status == childCannotSetUp) {
        GTEST_SKIP() << "running as root without the right to mount: a read-only folder cannot be made";
    }
    EXPECT_EQ(status, childAsExpected) << "the write did not fail";
    expectOldFileAlone();
}

TEST_P(WriteFault, FileSizeLimitKeepsTheEarlierFile)
{
    placeOldFile();
    const int status = inChild([&] {
        // A full disk as the writer sees it: writes past 64 KiB fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return childCannotSetUp;
        }
        return writeExpectingFailure();
    });
    ASSERT_NE(status, childCannotSetUp) << "cannot limit the file size";
    EXPECT_EQ(status, childAsExpected) << "the write did not fail";
    expectOldFileAlone();
}

// A small file system that holds the earlier file with 32 KiB to spare. It lives in the
// child's own mount namespace, so the child checks the outcome itself.
TEST_P(WriteFault, FullFileSystemKeepsTheEarlierFile)
{
    const int status = inChild([&] {
        const std::string options = "size=" + std::to_string(oldBytes.size() + 32 * 1024);
        if (!ownMountNamespace() ||
            ::mount("tmpfs", outputs.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return childCannotSetUp;
        }
        placeOldFile();
        if (testing::readBytes(target) != oldBytes || writeExpectingFailure() != childAsExpected) {
            return childWrongOutcome;
        }
        return testing::readBytes(target) == oldBytes && otherFiles().empty() ? childAsExpected : 2;
    });
    if (status == childCannotSetUp) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root in its own mount namespace)";
    }
    EXPECT_NE(status, childWrongOutcome) << "writing to a full file system did not fail";
    EXPECT_NE(status, 2) << "the earlier file was changed or a temporary file was left";
    EXPECT_EQ(status, childAsExpected);
}

// A process killed at a random moment of writing, many times over. The child writes the two
// states in turn without end, so the kills land at every phase of a write.
TEST_P(WriteFault, KilledWriterLeavesACompleteFileAndNoSaveStateNamedLeftover)
{
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(write(*newState, outputs / "timing"));
    const auto oneWrite = std::chrono::steady_clock::now() - started;
    fs::remove(outputs / "timing");

    std::mt19937 random(20261218);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(oneWrite * 2);
    std::uniform_int_distribution<long> delay(0, std::max<long>(longest.count(), 1000));
    // 40 kills, or as many as fit in 3 seconds where writing is slow (a sanitizer build),
    // but never fewer than 10.
    const auto loopStarted = std::chrono::steady_clock::now();
    const auto withinBudget = [&](int run) {
        return run < 10 || std::chrono::steady_clock::now() - loopStarted < std::chrono::seconds(3);
    };
    int runs = 0;
    int leftovers = 0;
    int replaced = 0;
    for (int run = 0; run < 40 && withinBudget(run); ++run, ++runs) {
        placeOldFile();
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0;; ++i) {
                write(i % 2 == 0 ? *newState : *oldState, target);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const Bytes now = testing::readBytes(target);
        ASSERT_TRUE(now == oldBytes || now == newBytes) << "run " << run << ": a " << now.size()
                                                        << "-byte file that is neither";
        replaced += now == newBytes ? 1 : 0;
        for (const std::string& name : otherFiles()) {
            EXPECT_TRUE(isTemporaryName(name)) << "run " << run << " left " << name;
            fs::remove(outputs / name);
            ++leftovers;
        }
    }
    RecordProperty("kills", runs);
    RecordProperty("temporaryFilesLeft", leftovers);
    RecordProperty("replacedByTheNewFile", replaced);
}

TEST_P(WriteFault, TwoWritersAtOnceLeaveOneOfTheTwoFiles)
{
    for (int round = 0; round < 3; ++round) {
        placeOldFile();
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        pid_t children[2];
        for (int k = 0; k < 2; ++k) {
            children[k] = ::fork();
            if (children[k] == 0) {
                ::close(start[1]);
                char go = 0;
                // Both start together, once the parent closes the pipe.
                if (::read(start[0], &go, 1) < 0) {
                    ::_exit(childCannotSetUp);
                }
                const MachineState& mine = k == 0 ? *oldState : *newState;
                bool allWritten = true;
                for (int i = 0; i < 4; ++i) {
                    allWritten = static_cast<bool>(write(mine, target)) && allWritten;
                }
                ::_exit(allWritten ? childAsExpected : childWrongOutcome);
            }
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == childAsExpected)
                << "a concurrent write failed";
        }
        const Bytes now = testing::readBytes(target);
        EXPECT_TRUE(now == oldBytes || now == newBytes) << "round " << round << ": a mixed file";
        EXPECT_EQ(otherFiles(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFault, ::testing::ValuesIn(writers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrixer

#endif
