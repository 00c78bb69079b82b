#include "files/durable_batch.h"

#include "files/file_platform.h"
#include "files/interruption.h"

#include <cerrno>
#include <utility>

namespace vantrixer {
namespace {

// How many flushed files a worker renames between two of its own: more than the one file it
// adds, so that the renames keep up.
constexpr int renamesPerStep = 2;

}  // namespace

DurableBatch::~DurableBatch()
{
    for (const Waiting& file : waiting_) {
        platform::closeFile(file.fd);
        platform::removeFile(file.temporary);
    }
    for (const Waiting& file : durable_) {
        platform::closeFile(file.fd);
        platform::removeFile(file.temporary);
    }
}

void DurableBatch::add(Waiting waiting)
{
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(waiting));
}

void DurableBatch::flushWaiting(std::unique_lock<std::mutex>& lock, const Settled& settled)
{
    flushing_ = true;
    std::vector<Waiting> files = std::exchange(waiting_, {});
    lock.unlock();
    std::vector<Outcome> outcomes(files.size(), platform::interruptedWrite());
    if (interruptingSignal() == 0) {
        std::vector<int> descriptors;
        for (const Waiting& file : files) {
            descriptors.push_back(file.fd);
        }
        outcomes = platform::flushTogether(descriptors);
    }
    std::vector<Waiting> onDisk;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (outcomes[i]) {
            onDisk.push_back(std::move(files[i]));
            continue;
        }
        platform::closeFile(files[i].fd);
        platform::removeFile(files[i].temporary);
        settled(files[i].key, outcomes[i]);
    }
    lock.lock();
    for (Waiting& file : onDisk) {
        durable_.push_back(std::move(file));
    }
    flushing_ = false;
    flushed_.notify_all();
}

bool DurableBatch::renameNext(const Settled& settled)
{
    Waiting file;
    {
        const std::lock_guard lock(mutex_);
        if (durable_.empty()) {
            return false;
        }
        file = std::move(durable_.front());
        durable_.pop_front();
    }
    Outcome outcome = Outcome::success();
    if (platform::closeFile(file.fd) != 0) {
        outcome = Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    // As in AtomicFile::commit, the last moment to stop is before the rename.
    if (outcome && interruptingSignal() != 0) {
        outcome = platform::interruptedWrite();
    }
    if (outcome) {
        outcome = platform::replaceFile(file.temporary, file.target);
    }
    if (outcome) {
        const std::lock_guard lock(mutex_);
        folders_.insert(file.target.parent_path());
    } else {
        platform::removeFile(file.temporary);
    }
    settled(file.key, outcome);
    return true;
}

void DurableBatch::advance(const Settled& settled, std::size_t every)
{
    {
        std::unique_lock lock(mutex_);
        if (!flushing_ && waiting_.size() >= every) {
            flushWaiting(lock, settled);
        }
        // The workers keep no further ahead of the disk than two rounds: the open files, the
        // temporary space and the lines not yet told stay bounded.
        while (waiting_.size() + durable_.size() >= 2 * every) {
            if (!durable_.empty()) {
                lock.unlock();
                renameNext(settled);
                lock.lock();
            } else if (flushing_) {
                flushed_.wait(lock);
            } else {
                flushWaiting(lock, settled);
            }
        }
    }
    for (int i = 0; i < renamesPerStep && renameNext(settled); ++i) {
    }
}

void DurableBatch::finish(const Settled& settled)
{
    for (;;) {
        std::unique_lock lock(mutex_);
        if (!waiting_.empty() && !flushing_) {
            flushWaiting(lock, settled);
        } else if (!durable_.empty()) {
            lock.unlock();
            renameNext(settled);
        } else if (flushing_) {
            flushed_.wait(lock);
        } else {
            return;
        }
    }
}

void DurableBatch::flushFolders()
{
    const std::lock_guard lock(mutex_);
    for (const std::filesystem::path& folder : folders_) {
        platform::flushFolder(folder);
    }
    folders_.clear();
}

}  // namespace vantrixer
