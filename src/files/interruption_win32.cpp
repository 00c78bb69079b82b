#include "files/interruption.h"

#include <atomic>
#include <csignal>
#include <windows.h>

namespace vantrixer {
namespace {

std::atomic<int> caught{0};

// Windows calls this on a thread of its own. The first Ctrl-C, Ctrl-Break or closing of the
// console is recorded and the process goes on to stop in its own time; a second one is left
// to the system's handling, which ends the process.
BOOL WINAPI recordConsoleEvent(DWORD event)
{
    int none = 0;
    const int signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
    return caught.compare_exchange_strong(none, signal) ? TRUE : FALSE;
}

}  // namespace

InterruptionGuard::InterruptionGuard()
{
    ::SetConsoleCtrlHandler(recordConsoleEvent, TRUE);
}

InterruptionGuard::~InterruptionGuard()
{
    ::SetConsoleCtrlHandler(recordConsoleEvent, FALSE);
}

int interruptingSignal()
{
    return caught.load();
}

}  // namespace vantrixer
