#include "console/terminal/signal_relay.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace console {

namespace {

using Kind = SignalRelay::Kind;

struct RelayedSignal {
    int number;
    Kind kind;
};

// Every signal the relay takes over, in the order it installs them, but for
// the real-time ones (below): each whose default action ends the process, and
// those of resizing and stopping. To handle one more, add it here.
constexpr std::array relayed_signals = {
    RelayedSignal{SIGWINCH, Kind::resize},       RelayedSignal{SIGTSTP, Kind::stop},
    RelayedSignal{SIGCONT, Kind::resume},        RelayedSignal{SIGTERM, Kind::terminating},
    RelayedSignal{SIGHUP, Kind::terminating},    RelayedSignal{SIGINT, Kind::terminating},
    RelayedSignal{SIGQUIT, Kind::terminating},   RelayedSignal{SIGUSR1, Kind::terminating},
    RelayedSignal{SIGUSR2, Kind::terminating},   RelayedSignal{SIGALRM, Kind::terminating},
    RelayedSignal{SIGVTALRM, Kind::terminating}, RelayedSignal{SIGPROF, Kind::terminating},
    RelayedSignal{SIGPIPE, Kind::terminating},   RelayedSignal{SIGIO, Kind::terminating},
    RelayedSignal{SIGPWR, Kind::terminating},    RelayedSignal{SIGSTKFLT, Kind::terminating},
    RelayedSignal{SIGSEGV, Kind::fatal},         RelayedSignal{SIGBUS, Kind::fatal},
    RelayedSignal{SIGFPE, Kind::fatal},          RelayedSignal{SIGILL, Kind::fatal},
    RelayedSignal{SIGABRT, Kind::fatal},         RelayedSignal{SIGSYS, Kind::fatal},
    RelayedSignal{SIGTRAP, Kind::fatal},         RelayedSignal{SIGXCPU, Kind::fatal},
    RelayedSignal{SIGXFSZ, Kind::fatal},
};

// The real-time signals end the process by default too; their numbers are
// known only at run time.
bool is_real_time(int number) {
    return number >= SIGRTMIN && number <= SIGRTMAX;
}

// Hands each signal the relay takes over, with its kind, to `each`.
template <typename Each>
void for_each_relayed(Each&& each) {
    for (const RelayedSignal& relayed : relayed_signals) {
        each(relayed.number, relayed.kind);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        each(number, Kind::terminating);
    }
}

// The handlers reach the relay's state only through these, which is why a
// single relay may exist.
bool relay_exists = false;
// By signal number.
std::array<struct sigaction, NSIG> previous_actions{};
// The handlers' end of the self-pipe: each relayed signal writes its number.
int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t ending_pending = 0;

// What a fatal signal's handler needs to give the terminal back, prepared
// beforehand: it may only make async-signal-safe calls.
struct Rescue {
    int input = -1;
    int output = -1;
    termios mode{};
    std::array<char, 64> bytes{};
    volatile std::sig_atomic_t length = 0;  // 0 while the terminal is not ours
};
Rescue rescue;

void forward_signal(int number) {
    const int saved_errno = errno;
    if (SignalRelay::kind_of(number) == Kind::terminating) {
        ending_pending = number;
    }
    const auto byte = static_cast<unsigned char>(number);
    if (::write(signal_pipe[1], &byte, 1) < 0) {
        // A full pipe already holds enough to wake the loop.
    }
    errno = saved_errno;
}

void rescue_terminal(int number) {
    const std::sig_atomic_t length = rescue.length;
    if (length > 0) {
        if (::write(rescue.output, rescue.bytes.data(), static_cast<std::size_t>(length)) < 0) {
            // Nothing more can be done from here.
        }
        ::tcsetattr(rescue.input, TCSANOW, &rescue.mode);
    }
    // SA_RESETHAND has put the default action back, and SA_NODEFER lets it
    // act at once.
    ::raise(number);
}

void install(int number, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;  // no SA_RESTART: a blocked write is cut short
    ::sigaction(number, &action, previous);
}

}  // namespace

SignalRelay::SignalRelay() {
    if (relay_exists) {
        return;
    }
    if (::pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    relay_exists = true;
    ok_ = true;
    ending_pending = 0;
    for_each_relayed([](int number, Kind kind) {
        struct sigaction* previous = &previous_actions[static_cast<std::size_t>(number)];
        if (kind == Kind::fatal) {
            install(number, rescue_terminal, static_cast<int>(SA_RESETHAND | SA_NODEFER), previous);
            return;
        }
        ::sigaction(number, nullptr, previous);
        if (previous->sa_handler != SIG_IGN) {
            install(number, forward_signal, 0, previous);
        }
    });
    installed_ = true;
}

SignalRelay::~SignalRelay() {
    if (!ok_) {
        return;
    }
    restore();
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = -1;
    signal_pipe[1] = -1;
    relay_exists = false;
}

int SignalRelay::wake_descriptor() const {
    return signal_pipe[0];
}

SignalRelay::Kind SignalRelay::kind_of(int number) {
    const auto* found =
        std::find_if(relayed_signals.begin(), relayed_signals.end(),
                     [number](const RelayedSignal& relayed) { return relayed.number == number; });
    if (found != relayed_signals.end()) {
        return found->kind;
    }
    return is_real_time(number) ? Kind::terminating : Kind::fatal;
}

bool SignalRelay::ending() const {
    return ending_pending != 0;
}

ssize_t SignalRelay::read_pending(unsigned char* numbers, std::size_t size) {
    return ::read(signal_pipe[0], numbers, size);
}

void SignalRelay::arm_rescue(int input, int output, const termios& mode, std::string_view bytes) {
    rescue.length = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    rescue.input = input;
    rescue.output = output;
    rescue.mode = mode;
    const std::size_t length = std::min(bytes.size(), rescue.bytes.size());
    std::memcpy(rescue.bytes.data(), bytes.data(), length);
    // The handler must not see the length before the bytes.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    rescue.length = static_cast<std::sig_atomic_t>(length);
}

void SignalRelay::disarm_rescue() {
    rescue.length = 0;
}

void SignalRelay::restore() {
    if (!installed_) {
        return;
    }
    disarm_rescue();
    for_each_relayed([](int number, Kind) {
        ::sigaction(number, &previous_actions[static_cast<std::size_t>(number)], nullptr);
    });
    installed_ = false;
}

}  // namespace console
