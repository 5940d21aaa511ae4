#pragma once

#include <csignal>

namespace console {

// Holds SIGPIPE back for its lifetime, so that a write to a pipe whose reader
// has gone (a print spooler that stopped early) fails with EPIPE instead of
// ending the program. A SIGPIPE raised meanwhile is discarded; one that was
// already pending is left alone.
class SigpipeGuard {
public:
    SigpipeGuard();
    ~SigpipeGuard();
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t previous_mask_{};
    bool was_pending_ = false;
};

}  // namespace console
