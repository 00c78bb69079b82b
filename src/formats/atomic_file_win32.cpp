#include "formats/atomic_file.h"
#include "formats/path_text.h"

#include "formats/windows_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <windows.h>

namespace vantrixer {
namespace {

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::_close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
}

Outcome AtomicFile::create(const std::filesystem::path& target)
{
    discard();
    // Refused before anything is written: the name would only fail at the final rename.
    if (!nameAllowedOnWindows(target.filename())) {
        return Outcome::failure(Failure::cannotCreate, std::string("cannot create: ") + nameNotAllowedReason);
    }
    if (isWindowsDeviceName(target.filename())) {
        return Outcome::failure(Failure::cannotCreate, "cannot create: the name is a Windows device, not a file");
    }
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
        // Nobody else may write the half-made file; deleting it (a cleaner) stays possible.
        const HANDLE handle = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            lastError = lastWindowsErrorAsErrno();
            continue;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
            ::DeleteFileW(candidate.c_str());
            lastError = EMFILE;
            break;
        }
        fd_ = fd;
        temporary_ = candidate;
        return Outcome::success();
    }
    return Outcome::systemFailure(Failure::cannotCreate,
                                  ("cannot create a file in " + utf8Name(folder)).c_str(), lastError);
}

Outcome AtomicFile::writeAll(std::span<const std::uint8_t> bytes)
{
    const HANDLE handle = handleOf(fd_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(handle, bytes.data() + done, chunk, &put, nullptr)) {
            return Outcome::systemFailure(Failure::writeFailed, "cannot write", lastWindowsErrorAsErrno());
        }
        if (put == 0) {
            return Outcome::failure(Failure::writeFailed, "cannot write: the file system took nothing");
        }
        done += put;
    }
    return Outcome::success();
}

Outcome AtomicFile::writeAll(std::span<const std::span<const std::uint8_t>> pieces)
{
    // Windows has no gathering write for ordinary handles; the pieces go one by one.
    for (const std::span<const std::uint8_t> piece : pieces) {
        if (Outcome written = writeAll(piece); !written) {
            return written;
        }
    }
    return Outcome::success();
}

Outcome AtomicFile::commit()
{
    if (fd_ < 0 || temporary_.empty()) {
        return Outcome::failure(Failure::writeFailed, "nothing to write");
    }
    if (!::FlushFileBuffers(handleOf(fd_))) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", lastWindowsErrorAsErrno());
    }
    const int fd = fd_;
    fd_ = -1;
    if (::_close(fd) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    // Write-through: the call returns once the new name is on disk, as the flush above did
    // for the content.
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return lastWindowsFailure(Failure::writeFailed, "cannot replace the file");
    }
    temporary_.clear();
    return Outcome::success();
}

}  // namespace vantrixer
