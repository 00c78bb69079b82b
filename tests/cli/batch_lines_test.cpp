// The lines of a batch whose outputs are made durable together, with the batch run in this
// process so that the order in which its workers meet can be arranged.
#include "cli/batch.h"
#include "files/atomic_file.h"
#include "files/durable_batch.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vantrixer::cli {
namespace {

std::string contentOf(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// Waits up to ten seconds for `done`: a batch that never gets there fails its checks
// instead of hanging the suite.
template <typename Condition>
void waitFor(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool temporaryFileLeft(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(AtomicFile::temporaryPrefix)) {
            return true;
        }
    }
    return false;
}

struct LateLinesCase {
    const char* name;
    bool renameFails;  // a folder stands where file 1 is to go
    const char* out;
    const char* err;  // its start
};

void PrintTo(const LateLinesCase& lateCase, std::ostream* stream) { *stream << lateCase.name; }

class BatchLines : public ::testing::TestWithParam<LateLinesCase> {};

// File 1 is committed into the batch; the worker of file 0 then flushes and renames both
// before file 1's own worker has handed over its lines. Those lines must still be printed,
// in their place, and the file counted as what it became.
TEST_P(BatchLines, AFileSettledByAnotherWorkerBeforeItsLinesArriveIsStillTold)
{
    testing::TempDir folder;
    // In the folder rather than tmpfile(), which Windows makes in the drive's root.
    std::FILE* out = std::fopen((folder / "out.txt").string().c_str(), "w+b");
    std::FILE* err = std::fopen((folder / "err.txt").string().c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    if (GetParam().renameFails) {
        std::filesystem::create_directories(folder / "out1" / "in the way");
    }

    DurableBatch durable;
    std::atomic<bool> secondCommitted{false};
    const auto task = [&](std::size_t index) {
        const std::string name = "out" + std::to_string(index);
        FileReport report;
        AtomicFile file;
        const std::vector<std::uint8_t> bytes(100, static_cast<std::uint8_t>(index));
        if (!file.create(folder / name) || !file.writeAll(bytes) ||
            !file.commitInto(durable, index, report.waitsForDisk)) {
            report.error(name + ": not written");
            return report;
        }
        report.succeeded = true;
        report.output = name;
        report.onDisk = name + " written\n";
        if (index == 1) {
            secondCommitted = true;
            // The other worker renames this file (or fails to), then tells the batch of it.
            waitFor([&] { return !temporaryFileLeft(folder.path()); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            waitFor([&] { return secondCommitted.load(); });
        }
        return report;
    };

    BatchOptions options;
    options.jobs = 2;
    options.durable = &durable;
    const int status = runBatch(2, task, options, Console{out, err});

    EXPECT_EQ(status, GetParam().renameFails ? exitFailure : exitSuccess);
    EXPECT_EQ(contentOf(out), GetParam().out);
    EXPECT_TRUE(contentOf(err).starts_with(GetParam().err)) << contentOf(err);
    if (!GetParam().renameFails) {
        EXPECT_EQ(testing::readBytes(folder / "out1"), std::vector<std::uint8_t>(100, 1));
    }
    std::fclose(out);
    std::fclose(err);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BatchLines,
    ::testing::Values(
        LateLinesCase{"written", false, "out0 written\nout1 written\n2 converted, 0 failed\n", ""},
        LateLinesCase{"renameFails", true, "out0 written\n", "vantrixer-cli: out1: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrixer::cli
