#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vantrixer::cli {

// What the command line needs of the console it runs in, the same on every system.

// The arguments after the program name, as UTF-8. Windows hands them over in UTF-16.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// True for a terminal or console window (not a file, a pipe or NUL), where a progress bar
// may be drawn; on Windows this also lets the console understand the bar's escape codes.
bool isTerminal(std::FILE* stream);

// Sets the console up for the run: UTF-8 text (Windows). Undone when it goes out of scope.
class ConsoleSession {
public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

private:
    unsigned outputCodePage_ = 0;
};

}  // namespace vantrixer::cli
