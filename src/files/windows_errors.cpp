/*
 * Puts Windows error codes into errno terms and judges single file names by Windows' rules. Codes
 * from GetLastError() pass through one switch, and the errno value it gives is either wrapped in
 * an Outcome or returned. A refused name is the exception: it gets its own reason text and leaves
 * errno as it was.
 */
#include "files/windows_errors.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <string>
#include <windows.h>

namespace vantrixer {

int errnoFromWindowsError(unsigned long windowsError)
{
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_INVALID_NAME:  // a name with characters Windows does not allow (a|b.sgm)
        return EINVAL;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

bool nameAllowedOnWindows(const std::filesystem::path& name)
{
    // An empty name passes, while a separator is refused, so a whole path such as a\b fails here.
    for (const wchar_t c : name.native()) {
        if (c < 32 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr) {
            return false;
        }
    }
    return true;
}

bool isWindowsDeviceName(const std::filesystem::path& name)
{
    // Only the part before the first dot counts, without trailing spaces: "nul .tar.gz" gives "nul
    // " and then "NUL". Without a dot, find returns npos and substr keeps the whole name.
    std::wstring stem = name.native().substr(0, name.native().find(L'.'));
    while (!stem.empty() && stem.back() == L' ') {
        stem.pop_back();
    }
    for (wchar_t& c : stem) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$") {
        return true;
    }
    // The length is tested first, so stem[3] exists: COM1 matches, COM0 and COM10 do not.
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
           stem[3] <= L'9';
}

Outcome lastWindowsFailure(Failure kind, const char* what)
{
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_NAME) {
        return Outcome::failure(kind, std::string(what) + ": " + nameNotAllowedReason);
    }
    errno = errnoFromWindowsError(error);
    return Outcome::systemFailure(kind, what, errno);
}

int lastWindowsErrorAsErrno()
{
    errno = errnoFromWindowsError(::GetLastError());
    return errno;
}

}  // namespace vantrixer
