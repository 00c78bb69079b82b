#include "formats/interruption.h"

#include <array>
#include <atomic>
#include <csignal>

namespace vantrixer {
namespace {

constexpr std::array<int, 3> stoppingSignals{SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caught{0};
std::array<struct sigaction, stoppingSignals.size()> previous{};

extern "C" void recordSignal(int signal)
{
    int none = 0;
    caught.compare_exchange_strong(none, signal);
}

}  // namespace

InterruptionGuard::InterruptionGuard()
{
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

}  // namespace vantrixer
