#include "files/input_file.h"

#include "files/file_platform.h"
#include "files/interruption.h"
#include "files/windows_errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>

namespace vantrixer {
namespace {

// The copy of standard input: a temporary file, deleted by the system when the process
// ends, however it ends.
HANDLE keeper = INVALID_HANDLE_VALUE;
std::filesystem::path keptName;

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

int platform::closeFile(int fd)
{
    return ::_close(fd);
}

Outcome platform::openRegularFile(const std::filesystem::path& name, int& fd, std::uint64_t& size)
{
    // Known by name, so that a console or a port is never opened.
    if (isWindowsDeviceName(name.filename())) {
        return Outcome::failure(Failure::notAFile, "is a device or pipe, not a regular file");
    }
    // Others may read, write, rename and delete the file meanwhile, as on other systems;
    // backup semantics let a folder be opened so that it can be named as one.
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, shareEverything, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastWindowsFailure(Failure::cannotOpen, "cannot open");
    }
    const DWORD type = ::GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool examined = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    if (type == FILE_TYPE_DISK && !examined) {
        const int error = lastWindowsErrorAsErrno();
        ::CloseHandle(handle);
        return Outcome::systemFailure(Failure::cannotOpen, "cannot examine", error);
    }
    if (examined && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        return Outcome::failure(Failure::notAFile, "is a folder, not a file");
    }
    if (!examined) {  // NUL, CON, a serial port, a named pipe
        ::CloseHandle(handle);
        return Outcome::failure(Failure::notAFile, "is a device or pipe, not a regular file");
    }
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Outcome::systemFailure(Failure::cannotOpen, "cannot open", EMFILE);
    }
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return Outcome::success();
}

bool platform::standardInputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

Outcome platform::startKeepingStandardInput()
{
    std::vector<wchar_t> folder(MAX_PATH + 1);
    std::vector<wchar_t> name(MAX_PATH + 1);
    if (::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        ::GetTempFileNameW(folder.data(), L"vtx", 0, name.data()) == 0) {
        return lastWindowsFailure(Failure::cannotOpen, "cannot keep standard input");
    }
    keeper = ::CreateFileW(name.data(), GENERIC_READ | GENERIC_WRITE, shareEverything, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (keeper == INVALID_HANDLE_VALUE) {
        const Outcome failed = lastWindowsFailure(Failure::cannotOpen, "cannot keep standard input");
        ::DeleteFileW(name.data());
        return failed;
    }
    keptName = std::filesystem::path(std::wstring(name.data()));
    return Outcome::success();
}

Outcome platform::readStandardInput(std::span<std::uint8_t> buffer, std::size_t& got)
{
    DWORD read = 0;
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer.data(), static_cast<DWORD>(buffer.size()), &read,
                    nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            got = 0;  // the writing end of a pipe has closed: the end of the input
            return Outcome::success();
        }
        return interruptingSignal() != 0 ? platform::interruptedRead()
                                         : lastWindowsFailure(Failure::cannotOpen, "cannot read standard input");
    }
    got = read;
    return Outcome::success();
}

Outcome platform::keepStandardInput(std::span<const std::uint8_t> bytes)
{
    DWORD put = 0;
    const auto count = static_cast<DWORD>(bytes.size());
    if (!::WriteFile(keeper, bytes.data(), count, &put, nullptr) || put != count) {
        return lastWindowsFailure(Failure::cannotOpen, "cannot keep standard input");
    }
    return Outcome::success();
}

void platform::dropKeptStandardInput()
{
    ::CloseHandle(keeper);
    keeper = INVALID_HANDLE_VALUE;
    keptName.clear();
}

Outcome platform::openKeptStandardInput(int& fd)
{
    // Opened afresh each time, with a position of its own at the start.
    const HANDLE handle = ::CreateFileW(keptName.c_str(), GENERIC_READ, shareEverything, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastWindowsFailure(Failure::cannotOpen, "cannot read standard input");
    }
    fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read standard input", EMFILE);
    }
    return Outcome::success();
}

long long InputFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    // A positioned read moves a synchronous handle's file position; it is put back, so that
    // whoever reads the file sequentially afterwards (zlib) starts where it expects.
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        lastWindowsErrorAsErrno();
        return -1;
    }
    std::size_t done = 0;
    long long result = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, into + done, chunk, &got, &where)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            lastWindowsErrorAsErrno();
            result = -1;
            break;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (result == 0) {
        result = static_cast<long long>(done);
    }
    const int error = errno;
    ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    errno = error;
    return result;
}

}  // namespace vantrixer
