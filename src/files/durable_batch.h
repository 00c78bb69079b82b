#pragma once

#include "state/outcome.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace vantrixer {

// The outputs of a batch, made durable together. A file committed into the batch
// (AtomicFile::commitInto) has all its bytes in its temporary file and waits there. Some dozens
// of waiting files are then put on disk in one go: their writing back began as each was
// committed, so the disk is busy while the next files are made, and the flushes that follow
// share one commit of a journalled file system's journal rather than each waiting for its own.
// The batch's workers then rename them over their targets a few at a time between their own
// files; at the end each folder written to is flushed once. A rename that replaces a file
// does not free the old file's blocks itself: on a file system that discards freed blocks
// that takes a millisecond or more a file, inside the file system's journal, and the other
// workers' renames and creations would queue behind it. The batch holds the replaced file
// instead and lets it go after the renames, many at a time.
//
// Each file keeps what AtomicFile::commit promises: its target is the old file or the complete
// new one, never renamed before its content is on disk; a file that fails leaves its target
// alone and no temporary file, and after a signal no more targets are replaced.
class DurableBatch {
public:
    DurableBatch() = default;
    DurableBatch(const DurableBatch&) = delete;
    DurableBatch& operator=(const DurableBatch&) = delete;
    ~DurableBatch();  // what was never renamed is discarded: the targets stay as they were

    // Told once per committed file, by its key, from whichever thread settled it.
    using Settled = std::function<void(std::size_t key, const Outcome& outcome)>;

    // For a worker between two files: once `every` files wait, puts them on disk; then renames
    // a few of those that are.
    void advance(const Settled& settled, std::size_t every);
    // For a worker with no file left: flushes and renames until nothing waits any more.
    void finish(const Settled& settled);
    // Once every worker has finished: flushes the folders the files were renamed into.
    void flushFolders();

private:
    friend class AtomicFile;
    struct Waiting {
        std::size_t key = 0;
        int fd = -1;
        std::filesystem::path temporary;
        std::filesystem::path target;
    };
    // Takes the file into the batch; what its later steps need is allocated here (this may
    // throw std::bad_alloc, and the file is then not taken), so that running out of memory
    // while flushing or renaming cannot happen.
    void add(const Waiting& waiting);
    // Flushes every waiting file, while other threads may flush other groups; called and
    // returns with `lock` held, releases it meanwhile.
    void flushWaiting(std::unique_lock<std::mutex>& lock, const Settled& settled);
    // Renames the next flushed file; false when there was none.
    bool renameNext(const Settled& settled);
    // Lets go of one held replaced file; false when none was held.
    bool releaseHeld();

    std::mutex mutex_;
    std::condition_variable flushed_;
    std::vector<Waiting> waiting_;  // written, not yet on disk
    std::vector<Waiting> durable_;  // on disk, not yet renamed, in the order they were flushed
    std::size_t flushingCount_ = 0;  // taken out of waiting_ by the threads that flush them
    std::size_t flushers_ = 0;       // threads flushing a group
    std::set<std::filesystem::path> folders_;
    std::vector<int> held_;  // replaced files, kept until they are let go
};

}  // namespace vantrixer
