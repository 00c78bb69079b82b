#include "files/durable_batch.h"

#include "files/file_platform.h"
#include "files/interruption.h"

#include <cerrno>
#include <new>
#include <utility>

namespace vantrixer {
namespace {

// How many flushed files a worker renames between two of its own: more than the one file it
// adds, so that the renames keep up.
constexpr int renamesPerStep = 2;

// How many replaced files are held at most before workers let some go between their files:
// each holds a descriptor, which the waiting files need too (at most 128 of them).
constexpr std::size_t heldLimit = 32;

// What a failed step says when even its message cannot be had: short enough to need no
// memory of its own.
Outcome noMemory()
{
    return Outcome::failure(Failure::writeFailed, "out of memory");
}

Outcome systemFailureOrNoMemory(const char* what, int error)
{
    try {
        return Outcome::systemFailure(Failure::writeFailed, what, error);
    } catch (const std::bad_alloc&) {
        return noMemory();
    }
}

Outcome flushed(int fd)
{
    try {
        return platform::flushToDisk(fd);
    } catch (const std::bad_alloc&) {
        return noMemory();  // only its message could not be made: the file is not taken as on disk
    }
}

Outcome replaced(const std::filesystem::path& from, const std::filesystem::path& to)
{
    try {
        return platform::replaceFile(from, to);
    } catch (const std::bad_alloc&) {
        return noMemory();
    }
}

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
    for (const int fd : held_) {
        platform::closeFile(fd);
    }
}

void DurableBatch::add(const Waiting& waiting)
{
    const std::lock_guard lock(mutex_);
    // Room for every file in the batch, wherever it is, in each list it may still join, and
    // for its folder: flushing and renaming then allocate nothing.
    const std::size_t files = waiting_.size() + flushingCount_ + durable_.size() + 1;
    waiting_.reserve(files);
    durable_.reserve(files);
    held_.reserve(held_.size() + files);
    folders_.insert(waiting.target.parent_path());
    waiting_.push_back(waiting);
}

void DurableBatch::flushWaiting(std::unique_lock<std::mutex>& lock, const Settled& settled)
{
    ++flushers_;
    std::vector<Waiting> files = std::exchange(waiting_, {});
    flushingCount_ += files.size();
    lock.unlock();
    // Each file's own fsync, so that each hears of its own errors and no other program's
    // writing is waited for (as syncfs would). Their writing back began as each was committed:
    // the first fsync finds the data on its way and commits the journal for all of them, the
    // others find little left to do.
    for (Waiting& file : files) {
        Outcome outcome = interruptingSignal() == 0 ? flushed(file.fd) : platform::interruptedWrite();
        if (!outcome) {
            platform::closeFile(file.fd);
            file.fd = -1;
            platform::removeFile(file.temporary);
            settled(file.key, outcome);
        }
    }
    lock.lock();
    for (Waiting& file : files) {
        if (file.fd >= 0) {
            durable_.push_back(std::move(file));  // within the room add() made
        }
    }
    flushingCount_ -= files.size();
    --flushers_;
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
        durable_.erase(durable_.begin());
    }
    Outcome outcome = Outcome::success();
    if (platform::closeFile(file.fd) != 0) {
        outcome = systemFailureOrNoMemory("cannot write", errno);
    }
    // As in AtomicFile::commit, the last moment to stop is before the rename.
    if (outcome && interruptingSignal() != 0) {
        outcome = platform::interruptedWrite();
    }
    int held = -1;
    if (outcome) {
        held = platform::holdFileToBeReplaced(file.target);
        outcome = replaced(file.temporary, file.target);
    }
    if (outcome && held >= 0) {
        const std::lock_guard lock(mutex_);
        held_.push_back(std::exchange(held, -1));  // within the room add() made
    }
    if (!outcome) {
        platform::removeFile(file.temporary);
    }
    if (held >= 0) {
        platform::closeFile(held);
    }
    settled(file.key, outcome);
    return true;
}

bool DurableBatch::releaseHeld()
{
    int fd = -1;
    {
        const std::lock_guard lock(mutex_);
        if (held_.empty()) {
            return false;
        }
        fd = held_.back();
        held_.pop_back();
    }
    platform::closeFile(fd);
    return true;
}

void DurableBatch::advance(const Settled& settled, std::size_t every)
{
    {
        std::unique_lock lock(mutex_);
        // Another group may be on its way to disk meanwhile: large outputs keep the disk
        // busier with several flushes at once than with one after another.
        if (waiting_.size() >= every) {
            flushWaiting(lock, settled);
        }
        // The workers keep no further ahead of the disk than two rounds: the open files, the
        // temporary space and the lines not yet told stay bounded.
        while (waiting_.size() + flushingCount_ + durable_.size() >= 2 * every) {
            if (!durable_.empty()) {
                lock.unlock();
                renameNext(settled);
                lock.lock();
            } else if (!waiting_.empty()) {
                flushWaiting(lock, settled);
            } else {
                flushed_.wait(lock);
            }
        }
    }
    for (int i = 0; i < renamesPerStep && renameNext(settled); ++i) {
    }
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (held_.size() <= heldLimit) {
                break;
            }
        }
        releaseHeld();
    }
}

void DurableBatch::finish(const Settled& settled)
{
    for (;;) {
        std::unique_lock lock(mutex_);
        if (!waiting_.empty()) {
            flushWaiting(lock, settled);
        } else if (!durable_.empty()) {
            lock.unlock();
            renameNext(settled);
        } else if (flushers_ > 0) {
            flushed_.wait(lock);
        } else {
            break;
        }
    }
    // Every worker that is done lets go of replaced files until none is left.
    while (releaseHeld()) {
    }
}

void DurableBatch::flushFolders()
{
    const std::lock_guard lock(mutex_);
    // Only folders something was renamed into have anything to flush; the others cost a
    // moment.
    for (const std::filesystem::path& folder : folders_) {
        platform::flushFolder(folder);
    }
    folders_.clear();
}

}  // namespace vantrixer
