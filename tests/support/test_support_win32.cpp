// The parts of the test support that need the system: Windows.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <windows.h>

namespace vantrixer::testing {

// Tries random names until one yields a new folder, at most 100 times. When none does, path_ stays
// empty and the test is marked failed, but the constructor still returns.
TempDir::TempDir()
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("vantrixer-test-" + std::to_string(entropy()));
        std::error_code error;
        // True only if this call made the folder. A name already taken gives false and leads to
        // another try, so two tests don't share a folder.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
        }
    }
    if (path_.empty()) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
}

namespace {

std::wstring wideFromUtf8(const std::string& text)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // With no buffer the call returns the number of UTF-16 units needed. The length is passed
    // explicitly, so no terminator is counted.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a
// space, a tab or a quote, with backslashes doubled only where a quote follows them.
std::wstring quotedArgument(const std::wstring& argument)
{
    // An empty argument must go on to be quoted: written bare, it would vanish from the command
    // line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        // Backslashes are held back until the next character shows whether they need doubling.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1, the last one escaping the quote: \" is
        // written as \\\". Before other characters the count stays as it is.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled; otherwise the last
    // would escape that quote and the argument would run on.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

HANDLE inheritableFile(const std::filesystem::path& file, DWORD access, DWORD disposition)
{
    // TRUE makes the handle inheritable, which a child process needs to use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text written in text mode, as the C runtime writes it on Windows, with "\n" line ends.
std::string withNewlineEnds(const std::string& text)
{
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a "\r" only when "\n" comes right after it: "a\r\r\n" becomes "a\r\n".
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    return lines;
}

}  // namespace

std::wstring windowsCommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    std::wstring commandLine = quotedArgument(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        commandLine += quotedArgument(wideFromUtf8(argument));
    }
    return commandLine;
}

CommandResult runCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder)
{
    CommandResult result;
    const std::filesystem::path binary = cliBinary();
    // Lives until the function returns, so both files still exist when they are read below.
    TempDir capture;
    const std::filesystem::path outFile = capture / "stdout";
    const std::filesystem::path errFile = capture / "stderr";
    // Not const, because CreateProcessW may write into the buffer it is given.
    std::wstring commandLine = windowsCommandLine(binary, arguments);
    const HANDLE in = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = inheritableFile(outFile, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = inheritableFile(errFile, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(binary.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          workingFolder.c_str(), &startup, &process);
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) {
        ADD_FAILURE() << "cannot start " << binary.string() << ": error " << ::GetLastError();
        return result;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Asked for only after the wait, since a running process reports STILL_ACTIVE (259).
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Large codes turn negative: 0xC0000005 becomes -1073741819.
    result.exitStatus = static_cast<int>(status);
    result.rawOut = slurp(outFile);
    result.out = withNewlineEnds(result.rawOut);
    result.err = withNewlineEnds(slurp(errFile));
    return result;
}

}  // namespace vantrixer::testing
