#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace vantrixer::cli {

enum ExitStatus : int { exitSuccess = 0, exitFailure = 1, exitUsage = 2 };

struct Console {
    std::FILE* out;
    std::FILE* err;
};

inline constexpr const char* programName = "vantrixer-cli";

// The whole command line after the program name; returns the exit status.
int run(std::span<const std::string> arguments, const Console& console);

// One error line on stderr: "vantrixer-cli: <text>", control characters escaped (file names
// reach it).
void reportError(const Console& console, const std::string& text);
// A usage mistake: the error line and a pointer to --help; returns exitUsage.
int usageError(const Console& console, const std::string& command, const std::string& text);

}  // namespace vantrixer::cli
