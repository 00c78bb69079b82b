/*
 * Opens a named file or standard input through the Windows API and wraps the handle in a C runtime
 * descriptor, which the object then owns. Standard input is copied once per process into a
 * temporary file; one handle keeps that file in existence, and each opening gets a fresh handle by
 * name. Named files are opened first and then sorted by handle type and attributes, so folders and
 * devices are refused with their own messages. The caller's object is assigned only on success.
 */
#include "formats/input_file.h"

#include "formats/file_identity.h"
#include "formats/interruption.h"
#include "formats/windows_errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <utility>
#include <vector>
#include <windows.h>

namespace vantrixer {
namespace {

// Standard input, copied into a temporary file the first time it is opened. The file is
// deleted by the system when the process ends, however it ends.
struct StandardInputCopy {
    std::once_flag once;
    // Stays open after a successful copy: the file is marked delete-on-close, so closing this
    // handle would remove it and later openings by name would fail.
    HANDLE keeper = INVALID_HANDLE_VALUE;
    std::filesystem::path name;
    std::uint64_t size = 0;
    Outcome outcome = Outcome::success();
};

StandardInputCopy& standardInputCopy()
{
    static StandardInputCopy copy;
    return copy;
}

// Windows checks sharing in both directions. The keeper has write and delete access, so a later
// opening that did not share both would be refused while the keeper is open.
constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Outcome copyStandardInput(StandardInputCopy& copy)
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // This call succeeds only for a console handle, so success means that no file or pipe was
    // given.
    if (::GetConsoleMode(input, &mode)) {
        return Outcome::failure(Failure::notAFile,
                                "standard input is a terminal: give a file, or send one in with < FILE or a pipe");
    }
    std::vector<wchar_t> folder(MAX_PATH + 1);
    std::vector<wchar_t> name(MAX_PATH + 1);
    // With 0 as its number, GetTempFileNameW picks an unused name and also creates the empty file;
    // that is why the opening below uses CREATE_ALWAYS on a file that already exists.
    if (::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        ::GetTempFileNameW(folder.data(), L"vtx", 0, name.data()) == 0) {
        return lastWindowsFailure(Failure::cannotOpen, "cannot keep standard input");
    }
    const HANDLE keeper = ::CreateFileW(name.data(), GENERIC_READ | GENERIC_WRITE, shareEverything, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (keeper == INVALID_HANDLE_VALUE) {
        // The reason is taken before DeleteFileW can replace the last error. The file has to be
        // deleted by name here, because no delete-on-close handle exists yet.
        const Outcome failed = lastWindowsFailure(Failure::cannotOpen, "cannot keep standard input");
        ::DeleteFileW(name.data());
        return failed;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) {
                break;  // the writing end of a pipe has closed: the end of the input
            }
            // Built before CloseHandle, which may change the last error. A read that failed while
            // a signal is reported counts as an interruption, not as a read error.
            const Outcome failed = interruptingSignal() != 0
                                       ? Outcome::failure(Failure::cannotOpen, "interrupted")
                                       : lastWindowsFailure(Failure::cannotOpen, "cannot read standard input");
            ::CloseHandle(keeper);
            return failed;
        }
        // A successful read of zero bytes is the end of a redirected file.
        if (got == 0) {
            break;
        }
        total += got;
        // Checked before the write, so the temporary file never exceeds the limit; closing the
        // keeper also deletes it.
        if (total > InputFile::standardInputLimit) {
            ::CloseHandle(keeper);
            return Outcome::failure(Failure::tooLarge, "standard input holds more than " +
                                                           groupedNumber(InputFile::standardInputLimit) +
                                                           " bytes: no save state is that large");
        }
        DWORD put = 0;
        // A partial write counts as a failure here; there is no second attempt for the rest.
        if (!::WriteFile(keeper, buffer.data(), got, &put, nullptr) || put != got) {
            const Outcome failed = lastWindowsFailure(Failure::cannotOpen, "cannot keep standard input");
            ::CloseHandle(keeper);
            return failed;
        }
    }
    // Reached only when all input is stored, so openings see a name and size only for a complete
    // copy.
    copy.keeper = keeper;
    copy.name = std::filesystem::path(std::wstring(name.data()));
    copy.size = total;
    return Outcome::success();
}

}  // namespace

Outcome InputFile::openStandardInput(InputFile& out)
{
    StandardInputCopy& copy = standardInputCopy();
    // Runs the copy once, even with several threads opening at the same time; the others wait for
    // it, and its outcome, failure included, serves later openings.
    std::call_once(copy.once, [&] { copy.outcome = copyStandardInput(copy); });
    if (!copy.outcome) {
        return copy.outcome;
    }
    // Opened afresh each time, with a position of its own at the start: the readers that
    // follow the stream position (zlib's) must not begin where the last one stopped.
    const HANDLE handle = ::CreateFileW(copy.name.c_str(), GENERIC_READ, shareEverything, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastWindowsFailure(Failure::cannotOpen, "cannot read standard input");
    }
    // On success the descriptor owns the handle, and _close() closes both; on failure the handle
    // is still ours to close. Binary mode keeps the runtime from translating line ends and from
    // taking a Ctrl-Z byte as the end of the file.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Outcome::systemFailure(Failure::cannotOpen, "cannot read standard input", EMFILE);
    }
    InputFile file;
    file.fd_ = fd;
    file.size_ = copy.size;
    out = std::move(file);
    return Outcome::success();
}

// The source gives up its descriptor and keeps -1, so only one object closes it.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        // Closes the descriptor held until now, which would otherwise leak.
        if (fd_ >= 0) {
            ::_close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (fd_ >= 0) {
        ::_close(fd_);
    }
}

// From here on the caller must close the descriptor; closing it also closes the Windows handle
// below it.
int InputFile::release()
{
    return std::exchange(fd_, -1);
}

Outcome InputFile::open(const std::filesystem::path& name, InputFile& out)
{
    if (isStandardStream(name)) {
        return openStandardInput(out);
    }
    // Known by name, so that a console or a port is never opened.
    if (isWindowsDeviceName(name.filename())) {
        return Outcome::failure(Failure::notAFile, "is a device or pipe, not a regular file");
    }
    // Others may read, write, rename and delete the file meanwhile, as on other systems;
    // backup semantics let a folder be opened so that it can be named as one.
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return lastWindowsFailure(Failure::cannotOpen, "cannot open");
    }
    const DWORD type = ::GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    // Only disk files are asked for attributes and size. `examined` is therefore false for two
    // reasons, a failed query or another handle type, and the next test separates the first from
    // the second.
    const bool examined = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    if (type == FILE_TYPE_DISK && !examined) {
        // Read before CloseHandle can replace the last error.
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
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return Outcome::systemFailure(Failure::cannotOpen, "cannot open", EMFILE);
    }
    InputFile file;
    file.fd_ = fd;
    // The size comes in two 32-bit halves: a high half of 1 and a low half of 5 give 4,294,967,301
    // bytes. The widening must come before the shift, or the high half would be lost.
    file.size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out = std::move(file);
    return Outcome::success();
}

// Reads until `count` bytes are in or the file ends, and returns the number read, which is below
// `count` only at the end of the file. An error gives -1, even after some bytes have arrived.
long long InputFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    // A positioned read moves a synchronous handle's file position; it is put back, so that
    // whoever reads the file sequentially afterwards (zlib) starts where it expects.
    LARGE_INTEGER position{};
    // A move by zero from the current position changes nothing and reports where the handle
    // stands.
    if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        lastWindowsErrorAsErrno();
        return -1;
    }
    std::size_t done = 0;
    long long result = 0;
    while (done < count) {
        const std::uint64_t at = offset + done;
        // The offset travels in this structure as two halves: 0x100000010 becomes 0x10 and 1. The
        // handle was not opened for overlapped use, so ReadFile still waits until the read is
        // done.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        // ReadFile counts in 32 bits, so a larger request goes in steps of at most 1 GiB; 2.5 GiB
        // takes at least three.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(handle, into + done, chunk, &got, &where)) {
            // A read with an explicit offset at or past the end fails with this code instead of
            // succeeding with zero bytes; the bytes gathered so far are still the result.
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
    // Keeps the errno left by the loop, so that restoring the position cannot hide the reason for
    // a failed read.
    const int error = errno;
    ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    errno = error;
    return result;
}

}  // namespace vantrixer
