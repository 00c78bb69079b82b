/*
 * Writes output either through a temporary file that is renamed over the target, or straight into
 * a device, FIFO or standard stream. create() chooses between the two and leaves an open
 * descriptor in fd_, writeAll() may then be called repeatedly, and commit() finishes. through_
 * tells commit() which way was taken, and a non-empty temporary_ means there is still a file to
 * remove. A failed step leaves its state in place, and discard(), run by the next create() or by
 * the destructor, cleans it up.
 */
#include "formats/atomic_file.h"
#include "formats/path_text.h"

#include "formats/file_identity.h"
#include "formats/interruption.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantrixer {
namespace {

Outcome interrupted()
{
    return Outcome::failure(Failure::writeFailed, "interrupted");
}

// The file a chain of symbolic links ends at (which need not exist yet); `name` itself when
// it is no link; nothing for a loop.
std::filesystem::path followLinks(const std::filesystem::path& name)
{
    // Each round follows one link, so a chain of 40 links or more is treated as a loop.
    std::filesystem::path at = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return at;
        }
        // Some file systems report a link size of 0, hence the fallback of 255. The extra byte
        // shows truncation: if readlink fills the whole buffer, the text may be cut off and is not
        // used.
        std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        const ssize_t length = ::readlink(at.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
            return at;
        }
        const std::filesystem::path next(std::string(text.data(), static_cast<std::size_t>(length)));
        // A relative link counts from the folder that holds it: /saves/a pointing to ../old/b
        // becomes /saves/../old/b.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}

// Directories are left out, so a directory as target takes the temporary file route and fails at
// the rename.
bool isPassThrough(const struct stat& info)
{
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

bool AtomicFile::writesThrough(const std::filesystem::path& target)
{
    // stat follows links, so a link to a FIFO is written through as well. A target that does not
    // exist yet makes stat fail and is created as an ordinary file.
    struct stat info {};
    return isStandardStream(target) || (::stat(target.c_str(), &info) == 0 && isPassThrough(info));
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    through_ = false;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

Outcome AtomicFile::openThrough(const std::filesystem::path& target)
{
    int fd = -1;
    if (isStandardStream(target)) {
        // A duplicate, so that closing fd_ later leaves standard output itself open.
        fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    } else {
        // O_NONBLOCK: a FIFO without a reader fails (ENXIO) instead of waiting for one.
        fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENXIO) {
            return Outcome::failure(Failure::cannotCreate, "no program is reading from this FIFO");
        }
        // O_NONBLOCK was wanted for the open alone. Left on, a write to a full FIFO would fail
        // with EAGAIN instead of waiting for the reader.
        const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : 0;
        if (fd >= 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotCreate, "cannot open", errno);
    }
    fd_ = fd;
    through_ = true;
    return Outcome::success();
}

Outcome AtomicFile::create(const std::filesystem::path& requested)
{
    // Lets one object be used again; an earlier file that was not committed is removed here.
    discard();
    if (interruptingSignal() != 0) {
        return interrupted();
    }
    if (writesThrough(requested)) {
        return openThrough(requested);
    }
    const std::filesystem::path target = followLinks(requested);
    if (target.empty()) {
        return Outcome::systemFailure(Failure::cannotCreate, "cannot follow the link", ELOOP);
    }
    target_ = target;
    // The temporary file goes into the target's own folder because rename cannot cross file
    // systems. A bare name such as a.sgm has no parent, so "." stands in, also in the error
    // message.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::random_device entropy;
    std::mt19937_64 random(entropy());
    // Starting at EEXIST lets the loop begin. O_EXCL makes a taken name fail with EEXIST, which
    // draws another name; a different error ends the loop at once and is reported.
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 64 && lastError == EEXIST; ++attempt) {
        char name[64];
        // The mask keeps 48 bits, which is 12 hex digits, so the name has 11 + 12 + 5 = 28
        // characters and fits the buffer.
        std::snprintf(name, sizeof name, "%s%012llx%s", temporaryPrefix,
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull), temporarySuffix);
        const std::filesystem::path candidate = folder / name;
        // 0666: the user's umask gives the new file its usual permissions.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = candidate;
            return Outcome::success();
        }
        lastError = errno;
    }
    return Outcome::systemFailure(Failure::cannotCreate,
                                  ("cannot create a file in " + utf8Name(folder)).c_str(), lastError);
}

Outcome AtomicFile::writeAll(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Checked before each write: a signal that cuts a write short, or ends it with EINTR, is
        // noticed on the next round, while EINTR from other signals just retries.
        if (interruptingSignal() != 0) {
            return interrupted();
        }
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
        }
        done += static_cast<std::size_t>(put);
    }
    return Outcome::success();
}

Outcome AtomicFile::writeAll(std::span<const std::span<const std::uint8_t>> pieces)
{
    std::vector<iovec> left;
    left.reserve(pieces.size());
    for (const std::span<const std::uint8_t> piece : pieces) {
        // Without empty pieces, a writev result of 0 means that no progress was made.
        if (!piece.empty()) {
            left.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
        }
    }
    std::size_t first = 0;
    while (first < left.size()) {
        // writev refuses more than IOV_MAX pieces in one call, so longer lists go in batches.
        const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
        if (interruptingSignal() != 0) {
            return interrupted();
        }
        const ssize_t put = ::writev(fd_, left.data() + first, count);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
        }
        if (put == 0) {
            return Outcome::failure(Failure::writeFailed, "cannot write: the file system took nothing");
        }
        // A short write: skip what went, resume inside the piece it stopped in.
        auto done = static_cast<std::size_t>(put);
        // With pieces of 10, 20 and 30 bytes and 25 written, the first is passed over, 15 remain,
        // and the second resumes 15 bytes in with 5 left.
        while (first < left.size() && done >= left[first].iov_len) {
            done -= left[first].iov_len;
            ++first;
        }
        if (done > 0) {
            left[first].iov_base = static_cast<std::uint8_t*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
    return Outcome::success();
}

Outcome AtomicFile::commit()
{
    if (through_ && fd_ >= 0) {
        // Nothing to flush or rename: what was written has gone to the device or the reader.
        const int fd = std::exchange(fd_, -1);
        through_ = false;
        if (::close(fd) != 0 && errno != EINTR) {
            return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
        }
        return Outcome::success();
    }
    if (fd_ < 0 || temporary_.empty()) {
        return Outcome::failure(Failure::writeFailed, "nothing to write");
    }
    if (interruptingSignal() != 0) {
        return interrupted();
    }
    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (::fsync(fd_) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    // fd_ is cleared before the close, even if that fails, so discard() cannot close a number that
    // has since been given to another file.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    // The last moment to stop: after the rename the new file is there to stay.
    if (interruptingSignal() != 0) {
        return interrupted();
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot replace the file", errno);
    }
    // Ends ownership of the temporary name, so discard() has nothing to unlink. On the failures
    // above it stays set, and the file is removed.
    temporary_.clear();
    return Outcome::success();
}

}  // namespace vantrixer
