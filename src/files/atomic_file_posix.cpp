#include "files/atomic_file.h"

#include "files/file_platform.h"
#include "files/interruption.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace vantrixer {

bool platform::leadsToDeviceOrPipe(const std::filesystem::path& target)
{
    struct stat info {};
    return ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

Outcome platform::duplicateStandardOutput(int& fd)
{
    fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotCreate, "cannot open", errno);
    }
    return Outcome::success();
}

Outcome platform::openExistingForWriting(const std::filesystem::path& target, int& fd)
{
    // O_NONBLOCK: a FIFO without a reader fails (ENXIO) instead of waiting for one.
    fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
        return Outcome::failure(Failure::cannotCreate, "no program is reading from this FIFO");
    }
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : 0;
    if (fd >= 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotCreate, "cannot open", errno);
    }
    return Outcome::success();
}

Outcome platform::checkCreatableName(const std::filesystem::path&)
{
    return Outcome::success();  // a name the system refuses fails as the file is created
}

Outcome platform::linkLoopFailure()
{
    return Outcome::systemFailure(Failure::cannotCreate, "cannot follow the link", ELOOP);
}

int platform::createNewFile(const std::filesystem::path& name, int& error)
{
    // 0666: the user's umask gives the new file its usual permissions.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
    }
    return fd;
}

void platform::removeFile(const std::filesystem::path& name)
{
    ::unlink(name.c_str());
}

Outcome platform::flushToDisk(int fd)
{
    if (::fsync(fd) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    return Outcome::success();
}

void platform::startWritingBack(int fd)
{
    // Only a start: errors show in the flush, which waits for it. Linux has the call; elsewhere
    // (a browser's in-memory files) the flush does all of it.
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

void platform::flushFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Outcome platform::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        // A name that leads nowhere (too long, say) replaces nothing: it could not be made.
        struct stat existing {};
        const bool replacing = ::lstat(to.c_str(), &existing) == 0;
        return Outcome::systemFailure(replacing ? Failure::writeFailed : Failure::cannotCreate,
                                      replacing ? "cannot replace the file" : "cannot create the file", error);
    }
    return Outcome::success();
}

int platform::holdFileToBeReplaced(const std::filesystem::path& target)
{
#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
    // O_PATH: no permission to read is needed, and nothing is read. O_NOFOLLOW: a link is
    // replaced itself, not what it leads to.
    return ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
#else
    (void)target;
    return -1;
#endif
}

Outcome AtomicFile::writeAll(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (interruptingSignal() != 0) {
            return platform::interruptedWrite();
        }
        // A FIFO or device may keep a write waiting for its reader: wait for room first, and
        // write no more than a pipe then takes without blocking, so a signal always ends it.
        std::size_t chunk = bytes.size() - done;
        if (through_) {
            if (!waitForDescriptorOrSignal(fd_, POLLOUT)) {
                return platform::interruptedWrite();
            }
            chunk = std::min<std::size_t>(chunk, PIPE_BUF);
        }
        const ssize_t put = ::write(fd_, bytes.data() + done, chunk);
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
    if (through_) {
        // Written a bounded piece at a time, so that a signal ends a wait for the reader.
        for (const std::span<const std::uint8_t> piece : pieces) {
            if (Outcome written = writeAll(piece); !written) {
                return written;
            }
        }
        return Outcome::success();
    }
    std::vector<iovec> left;
    left.reserve(pieces.size());
    for (const std::span<const std::uint8_t> piece : pieces) {
        if (!piece.empty()) {
            left.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
        }
    }
    std::size_t first = 0;
    while (first < left.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
        if (interruptingSignal() != 0) {
            return platform::interruptedWrite();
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

}  // namespace vantrixer
