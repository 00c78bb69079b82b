/*
 * Supplies the arguments, a terminal test and the console set-up, once for Windows and once for
 * other systems. On Windows the arguments come from the process's wide command line, not from
 * argv, and ConsoleSession switches the output code page for as long as it lives. Elsewhere argv
 * is copied unchanged and ConsoleSession does nothing.
 */
#include "cli/console.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
#else
#include <unistd.h>
#endif

namespace vantrixer::cli {
namespace {

#ifdef _WIN32
std::string utf8FromWide(const wchar_t* text)
{
    // With length -1 the size includes the terminating zero: 1 means an empty text and 0 a
    // failure, and both give an empty string.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back();  // the terminating zero
    return narrow;
}
#endif

}  // namespace

#ifdef _WIN32

std::vector<std::string> commandLineArguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8FromWide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

bool isTerminal(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;  // NUL is a character device too, but no console
    }
    // Consoles older than Windows 10 do not know the codes: no bar there.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

ConsoleSession::ConsoleSession() : outputCodePage_(::GetConsoleOutputCP())
{
    // Zero means that no code page could be read; nothing is changed then, and the destructor has
    // nothing to restore.
    if (outputCodePage_ != 0) {
        ::SetConsoleOutputCP(CP_UTF8);
    }
}

ConsoleSession::~ConsoleSession()
{
    if (outputCodePage_ != 0) {
        ::SetConsoleOutputCP(outputCodePage_);
    }
}

#else

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool isTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

ConsoleSession::ConsoleSession() = default;
ConsoleSession::~ConsoleSession() = default;

#endif

}  // namespace vantrixer::cli
