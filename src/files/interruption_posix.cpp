#include "files/interruption.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vantrixer {
namespace {

constexpr std::array<int, 3> stoppingSignals{SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caught{0};
std::array<struct sigaction, stoppingSignals.size()> previous{};

// The handler writes a byte into this pipe, so that a wait that began a moment after the
// signal (too late for EINTR) still wakes: checking the flag and then blocking would race.
std::array<int, 2> wakeUp{-1, -1};

extern "C" void recordSignal(int signal)
{
    const int saved = errno;
    int none = 0;
    caught.compare_exchange_strong(none, signal);
    if (wakeUp[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakeUp[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

InterruptionGuard::InterruptionGuard()
{
    if (wakeUp[0] < 0 && ::pipe2(wakeUp.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeUp = {-1, -1};  // waits then rely on EINTR alone
    }
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write waiting for a FIFO's reader returns, so the program can stop.
    // SA_RESETHAND: a second signal, if stopping takes too long, ends the process.
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < stoppingSignals.size(); ++i) {
        sigaction(stoppingSignals[i], &action, &previous[i]);
    }
}

InterruptionGuard::~InterruptionGuard()
{
    for (std::size_t i = 0; i < stoppingSignals.size(); ++i) {
        sigaction(stoppingSignals[i], &previous[i], nullptr);
    }
}

int interruptingSignal()
{
    return caught.load();
}

bool waitForDescriptorOrSignal(int fd, short events)
{
    for (;;) {
        if (interruptingSignal() != 0) {
            return false;
        }
        std::array<pollfd, 2> watched{{{fd, events, 0}, {wakeUp[0], POLLIN, 0}}};
        const nfds_t count = wakeUp[0] >= 0 ? 2 : 1;
        const int ready = ::poll(watched.data(), count, -1);
        if (ready < 0 && errno != EINTR) {
            return true;  // let the read or write itself report what is wrong
        }
        if (interruptingSignal() != 0) {
            return false;
        }
        if (ready > 0 && watched[0].revents != 0) {
            return true;
        }
    }
}

}  // namespace vantrixer
