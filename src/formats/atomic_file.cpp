#include "formats/atomic_file.h"
#include "formats/path_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace vantrixer {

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
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

Outcome AtomicFile::create(const std::filesystem::path& target)
{
    discard();
    target_ = target;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::random_device entropy;
    std::mt19937_64 random(entropy());
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 64 && lastError == EEXIST; ++attempt) {
        char name[64];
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
        if (!piece.empty()) {
            left.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
        }
    }
    std::size_t first = 0;
    while (first < left.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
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

Outcome AtomicFile::commit()
{
    if (fd_ < 0 || temporary_.empty()) {
        return Outcome::failure(Failure::writeFailed, "nothing to write");
    }
    if (::fsync(fd_) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot replace the file", errno);
    }
    temporary_.clear();
    return Outcome::success();
}

}  // namespace vantrixer
