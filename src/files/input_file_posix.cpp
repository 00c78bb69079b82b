/*
 * Implements the reading half of the platform layer with POSIX calls, plus InputFile's positioned
 * read. Named files are opened and then examined through the descriptor, so the facts belong to
 * the file actually opened. Standard input passes through the shared keptInput: it is started
 * first, then fed by alternating reads and writes, and opened for readers only once complete, or
 * dropped after a failure. Nothing here locks keptInput, so callers must keep to that order
 * themselves.
 */
#include "files/input_file.h"

#include "files/file_platform.h"
#include "files/interruption.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrixer {
namespace {

// The copy of standard input: an anonymous file, gone with the process.
int keptInput = -1;

}  // namespace

int platform::closeFile(int fd)
{
    return ::close(fd);
}

Outcome platform::openRegularFile(const std::filesystem::path& name, int& fd, std::uint64_t& size)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is cleared again below.
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot open", errno);
    }
    struct stat info {};
    // From here on a failure leaves the descriptor open in `fd`; the caller closes it.
    if (::fstat(fd, &info) != 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot examine", errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return Outcome::failure(Failure::notAFile, "is a folder, not a file");
    }
    if (!S_ISREG(info.st_mode)) {
        return Outcome::failure(Failure::notAFile, "is a device or pipe, not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Only the one flag is removed, the others read back are set again unchanged, so later reads
    // behave as on a file opened without it.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot open", errno);
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return Outcome::success();
}

bool platform::standardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

Outcome platform::startKeepingStandardInput()
{
#ifdef __EMSCRIPTEN__
    // The browser's build reads no standard input: its files come as bytes.
    errno = ENOSYS;
    keptInput = -1;
#else
    keptInput = ::memfd_create("vantrixer-standard-input", MFD_CLOEXEC);
#endif
    // Both branches above leave errno set when there is no descriptor, so one check serves them.
    if (keptInput < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot keep standard input", errno);
    }
    return Outcome::success();
}

Outcome platform::readStandardInput(std::span<std::uint8_t> buffer, std::size_t& got)
{
    for (;;) {
        // A pipe may keep a read waiting for its writer; a signal must end that wait.
        if (!waitForDescriptorOrSignal(STDIN_FILENO, POLLIN)) {
            return platform::interruptedRead();
        }
        const ssize_t read = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        // A signal that interruptingSignal does not report is no reason to stop, so the read is
        // tried again; one that it does report ends the copy as interrupted.
        if (read < 0 && errno == EINTR && interruptingSignal() == 0) {
            continue;
        }
        if (read < 0) {
            return interruptingSignal() != 0
                       ? platform::interruptedRead()
                       : Outcome::systemFailure(Failure::cannotOpen, "cannot read standard input", errno);
        }
        // Zero bytes is passed on as success with `got` at 0, which the caller takes as the end of
        // the input.
        got = static_cast<std::size_t>(read);
        return Outcome::success();
    }
}

Outcome platform::keepStandardInput(std::span<const std::uint8_t> bytes)
{
    for (std::size_t put = 0; put < bytes.size();) {
        const ssize_t wrote = ::write(keptInput, bytes.data() + put, bytes.size() - put);
        if (wrote < 0 && errno != EINTR) {
            return Outcome::systemFailure(Failure::cannotOpen, "cannot keep standard input", errno);
        }
        // A write may take only part of the bytes: if 40000 of 65536 went in, the next round
        // offers the remaining 25536. After EINTR nothing is added and the same range is offered
        // again.
        put += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
    return Outcome::success();
}

void platform::dropKeptStandardInput()
{
    ::close(keptInput);
    keptInput = -1;
}

Outcome platform::openKeptStandardInput(int& fd)
{
    fd = ::fcntl(keptInput, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read standard input", errno);
    }
    return Outcome::success();
}

long long InputFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        // pread leaves the descriptor's own position alone, so a reader that follows it
        // sequentially is not disturbed.
        const ssize_t got = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // An error discards the count of bytes read so far, although they are already in
            // `into`; errno still holds the cause.
            return -1;
        }
        // The file ended early: the result is then less than `count`, and 0 when `offset` is at or
        // past the end.
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

}  // namespace vantrixer
