#pragma once

// Windows only: the file layer's Windows half reports system errors in the C library's
// terms, so that a missing or locked file reads the same on every system.
namespace vantrixer {

// GetLastError()'s value as the nearest errno value (EIO for the rest).
int errnoFromWindowsError(unsigned long windowsError);

// Sets errno from GetLastError() and returns it.
int lastWindowsErrorAsErrno();

}  // namespace vantrixer
