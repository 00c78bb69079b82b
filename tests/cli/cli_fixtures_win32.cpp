// Running the binary with pipes as its standard streams: Windows.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <thread>
#include <windows.h>

namespace vantrixer::testing {
namespace {

// Reads a pipe to its end.
std::string drain(HANDLE pipe)
{
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    // ReadFile fails with a broken pipe once the last write handle is closed and the data is used
    // up; that failure is the normal end of the loop.
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

// A pipe whose one end, `childEnd`, the child inherits.
bool makePipe(HANDLE& read, HANDLE& write, bool childReads)
{
    // TRUE makes both ends inheritable at first, because CreatePipe takes a single set of
    // attributes for the pair.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&read, &write, &inherit, 0)) {
        return false;
    }
    // The parent's end must not be inherited. A child holding a copy of its own input's write end
    // would keep that pipe open and wait forever for end of file.
    return ::SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

PipedRun runPiped(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                  const std::vector<std::uint8_t>& input)
{
    PipedRun run;
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!makePipe(inRead, inWrite, true) || !makePipe(outRead, outWrite, false) ||
        !makePipe(errRead, errWrite, false)) {
        ADD_FAILURE() << "CreatePipe failed";
        return run;
    }
    const std::filesystem::path binary = cliBinary();
    std::wstring commandLine = windowsCommandLine(binary, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the mutable buffer of a local
    // string. The TRUE lets the child inherit the three pipe ends named in startup.
    const bool started = ::CreateProcessW(binary.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.c_str(), &startup, &process);
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    // The parent's copies of the child's ends are closed by now, whether or not the start worked;
    // an open write end here would keep drain from ever seeing the end.
    if (!started) {
        ADD_FAILURE() << "cannot start " << binary.string() << ": error " << ::GetLastError();
        ::CloseHandle(inWrite);
        ::CloseHandle(outRead);
        ::CloseHandle(errRead);
        return run;
    }
    // Feeding and reading run at the same time, since a child blocked on a full output pipe would
    // stop reading its input and both sides would hang. Empty input skips the loop and closes the
    // pipe at once.
    std::thread feeder([inWrite, &input] {
        for (std::size_t done = 0; done < input.size();) {
            DWORD put = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1u << 20));
            if (!::WriteFile(inWrite, input.data() + done, chunk, &put, nullptr) || put == 0) {
                break;  // the child stopped reading
            }
            done += put;
        }
        ::CloseHandle(inWrite);
    });
    std::thread errors([errRead, &run] { run.err = drain(errRead); });
    // Both drains return when the child's output ends are closed, so the 60 seconds below start
    // counting after that.
    run.out = drain(outRead);
    errors.join();
    feeder.join();
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    if (::WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ADD_FAILURE() << "vantrixer-cli still ran after 60 s";
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    run.exitStatus = static_cast<int>(status);
    return run;
}

}  // namespace vantrixer::testing
