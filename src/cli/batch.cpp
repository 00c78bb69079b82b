#include "convert/file_edge.h"
#include "cli/batch.h"

#include "cli/console.h"
#include "cli/progress_bar.h"
#include "cli/terminal_text.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace vantrixer::cli {

void FileReport::error(const std::string& text)
{
    err += std::string(programName) + ": " + terminalSafe(text) + "\n";
}

void FileReport::warning(const std::string& text)
{
    err += std::string(programName) + ": warning: " + terminalSafe(text) + "\n";
}

namespace {

class OrderedPrinter {
public:
    OrderedPrinter(std::size_t count, const Console& console, bool progress)
        : reports_(count), arrived_(count, false), early_(count), finished_(count, false), console_(console)
    {
        if (progress) {
            bar_.emplace(console.err, count);
            bar_->draw(0);
        }
    }

    void finish(std::size_t index, FileReport report)
    {
        const std::lock_guard lock(mutex_);
        reports_[index] = std::move(report);
        arrived_[index] = true;
        ++done_;
        // One whose output waits for the disk is told once it is there (or is not).
        if (!reports_[index].waitsForDisk) {
            finished_[index] = true;
            succeeded_ += reports_[index].succeeded ? 1 : 0;
        } else if (early_[index]) {
            const Outcome outcome = std::move(*early_[index]);
            early_[index].reset();
            applyOutcome(index, outcome);
            return;
        }
        printReady();
    }

    // The waiting output of file `index` is on disk, or failed to get there.
    void settle(std::size_t index, const Outcome& outcome)
    {
        const std::lock_guard lock(mutex_);
        if (!arrived_[index]) {
            // Another worker flushed and renamed this file between its commit and the moment
            // its own worker hands its lines over: the outcome waits for them.
            try {
                early_[index] = outcome;
            } catch (const std::bad_alloc&) {
                early_[index] = Outcome::failure(outcome.failure(), {});  // an empty reason needs no memory
            }
            return;
        }
        applyOutcome(index, outcome);
    }

    std::size_t succeeded() const { return succeeded_; }

    // A batch that stops early: the bar must not stay on the screen.
    void stopEarly()
    {
        const std::lock_guard lock(mutex_);
        if (bar_ && done_ < reports_.size()) {
            bar_->clear();
        }
    }

private:
    // Called with the lock held, once both the report and its output's outcome are known.
    void applyOutcome(std::size_t index, const Outcome& outcome)
    {
        FileReport& report = reports_[index];
        try {
            if (outcome) {
                report.out += report.onDisk;
                ++succeeded_;
            } else if (interruptingSignal() != 0) {
                report = {};  // only counted: the last line tells what was not done
            } else {
                report.succeeded = false;
                report.error(report.output + ": " + outcome.reason());
            }
        } catch (const std::bad_alloc&) {
            // Its lines could not be put together (a worker between two files calls this):
            // it is still counted in the last line.
            report = {};
            report.succeeded = static_cast<bool>(outcome);
            succeeded_ += report.succeeded ? 1 : 0;
        }
        finished_[index] = true;
        printReady();
    }

    // Prints the reports that are next in order and complete.
    void printReady()
    {
        bool cleared = false;
        while (next_ < reports_.size() && finished_[next_]) {
            const FileReport& ready = reports_[next_];
            if (!ready.out.empty() || !ready.err.empty()) {
                if (bar_ && !cleared) {
                    bar_->clear();
                    cleared = true;
                }
                std::fputs(ready.out.c_str(), console_.out);
                std::fflush(console_.out);
                std::fputs(ready.err.c_str(), console_.err);
            }
            reports_[next_] = {};  // the text is out; keep memory flat in long batches
            ++next_;
        }
        if (bar_) {
            if (next_ < reports_.size()) {
                bar_->draw(done_);
            } else {
                bar_->clear();
            }
        }
    }

    std::mutex mutex_;
    std::vector<FileReport> reports_;
    std::vector<bool> arrived_;                 // finish() was called
    std::vector<std::optional<Outcome>> early_;  // settled before it arrived
    std::vector<bool> finished_;
    std::size_t next_ = 0;
    std::size_t done_ = 0;
    std::size_t succeeded_ = 0;
    Console console_;
    std::optional<ProgressBar> bar_;
};

FileReport runGuarded(const std::function<FileReport(std::size_t)>& task, std::size_t index)
{
    try {
        return task(index);
    } catch (const std::bad_alloc&) {
        FileReport report;
        report.error("not enough memory");
        return report;
    } catch (const std::exception& error) {
        FileReport report;
        report.error(error.what());
        return report;
    }
}

}  // namespace

int runBatch(std::size_t count, const std::function<FileReport(std::size_t)>& task,
             const BatchOptions& options, const Console& console)
{
    const bool progress = count > 1 && !options.quiet && isTerminal(console.err);
    OrderedPrinter printer(count, console, progress);
    const DurableBatch::Settled settled = [&](std::size_t index, const Outcome& outcome) {
        printer.settle(index, outcome);
    };
    // The calling thread is one of the workers, so a batch finishes even if no thread can be
    // started.
    const std::size_t workers = std::clamp<std::size_t>(options.jobs, 1, std::max<std::size_t>(count, 1));
    // Outputs go to disk some dozens at a time: one flush for all of them, while the lines of
    // the files still follow the batch closely (an eighth of it at most). Each waiting file
    // holds a descriptor: two groups of 64 stay far below the usual limit of 1,024.
    const std::size_t settleEvery = std::clamp<std::size_t>(count / 8, 16, 64);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // After a signal no file is begun; those under way give up at their next write.
        for (std::size_t index = next++; index < count && interruptingSignal() == 0; index = next++) {
            printer.finish(index, runGuarded(task, index));
            if (options.durable != nullptr) {
                options.durable->advance(settled, settleEvery);
            }
        }
        if (options.durable != nullptr) {
            options.durable->finish(settled);
        }
    };

    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (options.durable != nullptr) {
        options.durable->flushFolders();
    }

    if (const int signal = interruptingSignal(); signal != 0) {
        printer.stopEarly();
        std::fprintf(console.err, "interrupted: %zu %s, %zu not done\n", printer.succeeded(), options.done,
                     count - printer.succeeded());
        return 128 + signal;
    }
    const std::size_t failed = count - printer.succeeded();
    if (count > 1 && (failed > 0 || !options.quiet)) {
        std::fprintf(failed > 0 ? console.err : console.out, "%zu %s, %zu failed\n",
                     printer.succeeded(), options.done, failed);
    }
    return failed > 0 ? exitFailure : exitSuccess;
}

}  // namespace vantrixer::cli
