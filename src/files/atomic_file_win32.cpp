#include "files/atomic_file.h"

#include "files/file_platform.h"
#include "files/interruption.h"
#include "files/windows_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace vantrixer {
namespace {

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

// A name Windows opens as a device or pipe, which is written to as it is, never replaced.
bool platform::leadsToDeviceOrPipe(const std::filesystem::path& target)
{
    const std::wstring& text = target.native();
    return isWindowsDeviceName(target.filename()) || text.starts_with(L"\\\\.\\") || text.starts_with(L"//./");
}

Outcome platform::duplicateStandardOutput(int& fd)
{
    fd = ::_dup(::_fileno(stdout));
    if (fd < 0) {
        return Outcome::systemFailure(Failure::cannotCreate, "cannot open", errno);
    }
    return Outcome::success();
}

Outcome platform::openExistingForWriting(const std::filesystem::path& target, int& fd)
{
    const HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_PIPE_BUSY || ::GetLastError() == ERROR_FILE_NOT_FOUND
                   ? lastWindowsFailure(Failure::cannotCreate, "no program is reading from this pipe")
                   : lastWindowsFailure(Failure::cannotCreate, "cannot open");
    }
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Outcome::systemFailure(Failure::cannotCreate, "cannot open", errno);
    }
    return Outcome::success();
}

Outcome platform::checkCreatableName(const std::filesystem::path& name)
{
    if (!nameAllowedOnWindows(name)) {
        return Outcome::failure(Failure::cannotCreate, std::string("cannot create: ") + nameNotAllowedReason);
    }
    return Outcome::success();
}

Outcome platform::linkLoopFailure()
{
    return Outcome::failure(Failure::cannotCreate, "cannot follow the link: it leads round in a circle");
}

int platform::createNewFile(const std::filesystem::path& name, int& error)
{
    // Nobody else may write the half-made file; deleting it (a cleaner) stays possible.
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastWindowsErrorAsErrno();
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        ::DeleteFileW(name.c_str());
        error = EMFILE;
    }
    return fd;
}

void platform::removeFile(const std::filesystem::path& name)
{
    ::DeleteFileW(name.c_str());
}

Outcome platform::flushToDisk(int fd)
{
    if (!::FlushFileBuffers(handleOf(fd))) {
        return lastWindowsFailure(Failure::writeFailed, "cannot write");
    }
    return Outcome::success();
}

void platform::startWritingBack(int)
{
    // Windows has no such call; FlushFileBuffers does the whole work later.
}

void platform::flushFolder(const std::filesystem::path&)
{
    // MoveFileEx with MOVEFILE_WRITE_THROUGH has put each name on disk already.
}

int platform::holdFileToBeReplaced(const std::filesystem::path&)
{
    return -1;  // the replaced file's space is freed as the system sees fit
}

Outcome platform::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Write-through: the call returns once the new name is on disk, as the flush before it
    // did for the content.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // A name that leads nowhere (too long, say) replaces nothing: it could not be made.
        const DWORD error = ::GetLastError();
        const bool replacing = ::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES;
        ::SetLastError(error);
        return lastWindowsFailure(replacing ? Failure::writeFailed : Failure::cannotCreate,
                                  replacing ? "cannot replace the file" : "cannot create the file");
    }
    return Outcome::success();
}

Outcome AtomicFile::writeAll(std::span<const std::uint8_t> bytes)
{
    const HANDLE handle = handleOf(fd_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (interruptingSignal() != 0) {
            return platform::interruptedWrite();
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

}  // namespace vantrixer
