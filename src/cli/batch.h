#pragma once

#include "cli/cli.h"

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

    // One line each, control characters escaped: "vantrixer-cli: <text>" and
    // "vantrixer-cli: warning: <text>".
    void error(const std::string& text);
    void warning(const std::string& text);
};

struct BatchOptions {
    unsigned jobs = 1;
    bool quiet = false;
    // What the last lines call a file done: "N converted, M failed".
    const char* done = "converted";
};

// Runs task(0) to task(count - 1) on up to `jobs` threads; one that fails does not stop the
// others. With more than one file it ends with the line "N converted, M failed" (on standard
// error when one failed) and, on a terminal and without `quiet`, shows a progress bar on
// standard error meanwhile. Returns exitFailure when any file failed. After SIGINT, SIGTERM
// or SIGHUP (with an InterruptionGuard alive) it stops, says "interrupted: N converted, M not
// done" and returns 128 + the signal.
int runBatch(std::size_t count, const std::function<FileReport(std::size_t)>& task,
             const BatchOptions& options, const Console& console);

}  // namespace vantrixer::cli
