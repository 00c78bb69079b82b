#include "formats/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantrixer {

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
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

int InputFile::release()
{
    return std::exchange(fd_, -1);
}

Outcome InputFile::open(const std::filesystem::path& name, InputFile& out)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is cleared again below.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotOpen, "cannot open", errno);
    }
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

long long InputFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, into + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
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
