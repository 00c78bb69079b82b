#pragma once

#include "cli/cli.h"
#include "convert/file_edge.h"

#include <cstddef>
#include <functional>
#include <string>

namespace vantrixer::cli {

// What one file of a batch says, kept until it is its turn: the files' lines appear in the
// order the files were given, however the work was spread over threads.
struct FileReport {
    bool succeeded = false;
    std::string out;  // for standard output
    std::string err;  // for standard error
    // The output waits in the batch's DurableBatch (BatchOptions::durable), under the file's
    // index: once it is on disk, `onDisk` follows `out`; should that fail, the failure is said
    // of `output` (its name as shown) instead.
    bool waitsForDisk = false;
    std::string onDisk;
    std::string output;

    // One line each, control characters escaped: "vantrixer-cli: <text>" and
    // "vantrixer-cli: warning: <text>".
    void error(const std::string& text);
    void warning(const std::string& text);
};

struct BatchOptions {
    unsigned jobs = 1;
    bool quiet = false;
    const char* done = "converted";  // what the last line says of a file that succeeded
    // Where the files leave their outputs to be put on disk together, some dozens at a time.
    DurableBatch* durable = nullptr;
};

// Runs task(0) to task(count - 1) on up to `jobs` threads; one that fails does not stop the
// others. With more than one file it ends with the line "N converted, M failed" (`done` in
// place of "converted"; on standard error when one failed) and, on a terminal and without
// `quiet`, shows a progress bar on standard error meanwhile. Returns exitFailure when any
// file failed. After SIGINT, SIGTERM or SIGHUP (with an InterruptionGuard alive) it stops,
// says "interrupted: N converted, M not done" and returns 128 + the signal.
int runBatch(std::size_t count, const std::function<FileReport(std::size_t)>& task,
             const BatchOptions& options, const Console& console);

}  // namespace vantrixer::cli
