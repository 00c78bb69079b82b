#include "formats/atomic_file.h"

#include "formats/file_identity.h"
#include "formats/interruption.h"
#include "formats/path_text.h"
#include "formats/windows_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <utility>
#include <windows.h>

namespace vantrixer {
namespace {

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

Outcome interrupted()
{
    return Outcome::failure(Failure::writeFailed, "interrupted");
}

// The file a chain of symbolic links ends at (which need not exist yet); `name` itself when
// it is no link; nothing for a loop. Replacing the link itself would turn it into a file.
std::filesystem::path followLinks(const std::filesystem::path& name)
{
    std::filesystem::path at = name;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return at;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) {
            return at;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}

// A name Windows opens as a device or pipe, which is written to as it is, never replaced.
bool namesDeviceOrPipe(const std::filesystem::path& target)
{
    const std::wstring& text = target.native();
    return isWindowsDeviceName(target.filename()) || text.starts_with(L"\\\\.\\") || text.starts_with(L"//./");
}

}  // namespace

bool AtomicFile::writesThrough(const std::filesystem::path& target)
{
    return isStandardStream(target) || namesDeviceOrPipe(target);
}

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
    through_ = false;
    if (!temporary_.empty()) {
        ::DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }
}

Outcome AtomicFile::openThrough(const std::filesystem::path& target)
{
    int fd = -1;
    if (isStandardStream(target)) {
        fd = ::_dup(::_fileno(stdout));
    } else {
        const HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return ::GetLastError() == ERROR_PIPE_BUSY || ::GetLastError() == ERROR_FILE_NOT_FOUND
                       ? lastWindowsFailure(Failure::cannotCreate, "no program is reading from this pipe")
                       : lastWindowsFailure(Failure::cannotCreate, "cannot open");
        }
        fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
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
    discard();
    if (interruptingSignal() != 0) {
        return interrupted();
    }
    if (writesThrough(requested)) {
        return openThrough(requested);
    }
    // Refused before anything is written: the name would only fail at the final rename.
    if (!nameAllowedOnWindows(requested.filename())) {
        return Outcome::failure(Failure::cannotCreate, std::string("cannot create: ") + nameNotAllowedReason);
    }
    const std::filesystem::path target = followLinks(requested);
    if (target.empty()) {
        return Outcome::failure(Failure::cannotCreate, "cannot follow the link: it leads round in a circle");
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
        if (interruptingSignal() != 0) {
            return interrupted();
        }
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(handle, bytes.data() + done, chunk, &put, nullptr)) {
            return lastWindowsFailure(Failure::writeFailed, "cannot write");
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
    if (through_ && fd_ >= 0) {
        // Nothing to flush or rename: what was written has gone to the device or the reader.
        const int fd = std::exchange(fd_, -1);
        through_ = false;
        if (::_close(fd) != 0) {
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
    if (!::FlushFileBuffers(handleOf(fd_))) {
        return lastWindowsFailure(Failure::writeFailed, "cannot write");
    }
    const int fd = std::exchange(fd_, -1);
    if (::_close(fd) != 0) {
        return Outcome::systemFailure(Failure::writeFailed, "cannot write", errno);
    }
    // The last moment to stop: after the rename the new file is there to stay.
    if (interruptingSignal() != 0) {
        return interrupted();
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
