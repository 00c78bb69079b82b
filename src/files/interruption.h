#pragma once

namespace vantrixer {

// While a guard lives, SIGINT, SIGTERM and SIGHUP no longer end the process at once: the
// first one is recorded, every file write still in progress fails and removes its temporary
// file, and the program stops in its own time. A second signal ends the process as usual.
class InterruptionGuard {
public:
    InterruptionGuard();
    ~InterruptionGuard();
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;
};

// The signal that asked the process to stop, or 0.
int interruptingSignal();

#ifndef _WIN32
// Waits until `fd` is ready for `events` (poll's POLLIN or POLLOUT) or a stopping signal
// has come, whichever is first; false when a signal came. A signal that arrives just before
// the wait begins is seen too, so a read or write that follows never blocks past it.
bool waitForDescriptorOrSignal(int fd, short events);
#endif

}  // namespace vantrixer
