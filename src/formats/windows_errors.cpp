/*
 * Translates Windows error codes into errno values through one switch, and can apply that to the
 * calling thread's last error.
 */
#include "formats/windows_errors.h"

#include <cerrno>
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
        // Catches every code not listed, so a caller gets a nonzero errno even for an unknown
        // error.
        return EIO;
    }
}

int lastWindowsErrorAsErrno()
{
    // Call this straight after the failing function: another Windows call in between may replace
    // the thread's last error.
    errno = errnoFromWindowsError(::GetLastError());
    return errno;
}

}  // namespace vantrixer
