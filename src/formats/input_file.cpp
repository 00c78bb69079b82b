/*
 * Opens a named file or standard input for reading and hands it on as a descriptor with a size.
 * Standard input is copied once per process into a memory file, and each opening gets a duplicate
 * of that descriptor, so that piped input can be read by offset like a regular file. A named file
 * is opened first and judged afterwards through the open descriptor. The caller's object is
 * assigned only on success; a failure leaves it as it was.
 */
#include "formats/input_file.h"

#include "formats/file_identity.h"
#include "formats/interruption.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantrixer {
namespace {

// Standard input, copied into an anonymous file the first time it is opened.
struct StandardInputCopy {
    // Guards the one copy. `fd` and `size` are set only when it succeeds; a failure stays in
    // `outcome` and is returned to later openings too.
    std::once_flag once;
    int fd = -1;
    std::uint64_t size = 0;
    Outcome outcome = Outcome::success();
};

StandardInputCopy& standardInputCopy()
{
    static StandardInputCopy copy;
    return copy;
}

Outcome copyStandardInput(StandardInputCopy& copy)
{
    if (::isatty(STDIN_FILENO) == 1) {
        return Outcome::failure(Failure::notAFile,
                                "standard input is a terminal: give a file, or send one in with < FILE or a pipe");
    }
    const int fd = ::memfd_create("vantrixer-standard-input", MFD_CLOEXEC);
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot keep standard input", errno);
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        // An interrupted read is tried again unless interruptingSignal() reports a signal; then
        // the branch below gives up instead of waiting for more input.
        if (got < 0 && errno == EINTR && interruptingSignal() == 0) {
            continue;
        }
        if (got < 0) {
            // Saved first, because close() may change errno.
            const int error = errno;
            ::close(fd);
            return interruptingSignal() != 0
                       ? Outcome::failure(Failure::cannotOpen, "interrupted")
                       : Outcome::systemFailure(Failure::cannotOpen, "cannot read standard input", error);
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        // Checked before the write, so the copy never grows past the limit; a total equal to the
        // limit still passes.
        if (total > InputFile::standardInputLimit) {
            ::close(fd);
            return Outcome::failure(Failure::tooLarge,
                                    "standard input holds more than " +
                                        groupedNumber(InputFile::standardInputLimit) +
                                        " bytes: no save state is that large");
        }
        // write() may take only a part: if 40,000 of 65,536 bytes are written, the next round
        // writes the remaining 25,536. An interrupted write adds nothing and is repeated.
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::write(fd, buffer.data() + put, static_cast<std::size_t>(got - put));
            if (wrote < 0 && errno != EINTR) {
                const int error = errno;
                ::close(fd);
                return Outcome::systemFailure(Failure::cannotOpen, "cannot keep standard input", error);
            }
            put += wrote > 0 ? wrote : 0;
        }
    }
    copy.fd = fd;
    copy.size = total;
    return Outcome::success();
}

}  // namespace

Outcome InputFile::openStandardInput(InputFile& out)
{
    StandardInputCopy& copy = standardInputCopy();
    std::call_once(copy.once, [&] { copy.outcome = copyStandardInput(copy); });
    if (!copy.outcome) {
        return copy.outcome;
    }
    // Each opening reads from the start: the readers that follow the stream position (zlib's)
    // must not begin where the last one stopped.
    const int fd = ::fcntl(copy.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read standard input", error);
    }
    InputFile file;
    file.fd_ = fd;
    file.size_ = copy.size;
    out = std::move(file);
    return Outcome::success();
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        // The descriptor held until now is closed before it is replaced; otherwise it would leak.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The caller takes over closing the descriptor, since the destructor then finds -1.
int InputFile::release()
{
    return std::exchange(fd_, -1);
}

Outcome InputFile::open(const std::filesystem::path& name, InputFile& out)
{
    if (isStandardStream(name)) {
        return openStandardInput(out);
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is cleared again below.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot open", errno);
    }
    // From here `file` owns the descriptor, so each early return below closes it through the
    // destructor.
    InputFile file;
    file.fd_ = fd;
    struct stat info {};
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
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot open", errno);
    }
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    out = std::move(file);
    return Outcome::success();
}

// Repeats pread() until `count` bytes are in or the file ends, without moving the stream position.
// With 100 bytes in the file, offset 90 and count 20, the first call gives 10, the next 0, and the
// result is 10. A result below `count` thus means the end of the file, not an error.
long long InputFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes read before the error are not reported; errno still holds pread()'s reason.
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

}  // namespace vantrixer
