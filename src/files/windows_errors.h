#pragma once

// Windows only: the file layer's Windows half reports system errors in the C library's
// terms, so that a missing or locked file reads the same on every system.
#include "state/outcome.h"

#include <filesystem>

namespace vantrixer {

// Why Windows refuses a name, for both directions.
inline constexpr const char* nameNotAllowedReason =
    "Windows does not allow a file name with any of < > : \" | ? * or a control character";

// Whether Windows would refuse `name` (a last component, not a path) for its characters.
bool nameAllowedOnWindows(const std::filesystem::path& name);

// Whether `name` (a last component) is one of the devices every Windows folder holds: CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension (as older Windows has it).
bool isWindowsDeviceName(const std::filesystem::path& name);

// The Outcome of a failed call from GetLastError(): the C library's wording of the error,
// or for a name Windows refuses, what it does not allow.
Outcome lastWindowsFailure(Failure kind, const char* what);

// GetLastError()'s value as the nearest errno value (EIO for the rest).
int errnoFromWindowsError(unsigned long windowsError);

// Sets errno from GetLastError() and returns it.
int lastWindowsErrorAsErrno();

}  // namespace vantrixer
