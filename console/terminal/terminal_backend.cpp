#include "console/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace console {

namespace {

// Signals that read_key deals with, and those after which the program cannot
// go on. Only one backend holds the terminal at a time, so their handlers
// share this file's state.
constexpr std::array<int, 9> terminating_signals = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,
                                                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};
constexpr std::array<int, 12> handled_signals = [] {
    std::array<int, 12> all{SIGWINCH, SIGTSTP, SIGCONT};
    std::copy(terminating_signals.begin(), terminating_signals.end(), all.begin() + 3);
    return all;
}();
constexpr std::array<int, 9> fatal_signals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL, SIGABRT,
                                              SIGSYS,  SIGTRAP, SIGXCPU, SIGXFSZ};

std::array<struct sigaction, handled_signals.size()> previous_handled{};
std::array<struct sigaction, fatal_signals.size()> previous_fatal{};

// The handlers' end of the self-pipe: each handled signal writes its number.
int signal_pipe[2] = {-1, -1};
// Set by a terminating signal, so that a write the signal cut short is not
// retried into a terminal that may never take it.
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

// Signals whose default action ends the process: the terminal is handed
// back before the program dies by them.
bool is_terminating(int number) {
    return std::find(terminating_signals.begin(), terminating_signals.end(), number) !=
           terminating_signals.end();
}

void forward_signal(int number) {
    const int saved_errno = errno;
    if (is_terminating(number)) {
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

std::string cursor_to_row(int row) {
    return "\x1b[" + std::to_string(row) + ";1H";
}

}  // namespace

TerminalBackend::TerminalBackend(int input, int output) : input_(input), output_(output) {
    if (::tcgetattr(input_, &saved_mode_) != 0) {
        return;
    }
    if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    std::array<unsigned char, 64> stale{};
    while (::read(signal_pipe[0], stale.data(), stale.size()) > 0) {
    }
    ending_pending = 0;
    ok_ = true;
    for (std::size_t i = 0; i < handled_signals.size(); ++i) {
        // A signal the caller ignores (as nohup does with SIGHUP) stays ignored.
        ::sigaction(handled_signals[i], nullptr, &previous_handled[i]);
        if (previous_handled[i].sa_handler != SIG_IGN) {
            install(handled_signals[i], forward_signal, 0, &previous_handled[i]);
        }
    }
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        install(fatal_signals[i], rescue_terminal, static_cast<int>(SA_RESETHAND | SA_NODEFER),
                &previous_fatal[i]);
    }
    read_size();
    take_terminal();
}

TerminalBackend::~TerminalBackend() {
    restore();
}

bool TerminalBackend::too_small() const {
    return size_.rows < minimum_rows || size_.columns < minimum_columns;
}

// A terminal of 24 rows leaves out the banner row, unless the cursor is
// there.
Viewport TerminalBackend::viewport(const Screen& screen) const {
    if (size_.rows >= Screen::rows) {
        return Viewport{0, Screen::rows};
    }
    return Viewport{screen.get_cursor().row == 0 ? 0 : 1, minimum_rows};
}

Key TerminalBackend::read_key(Screen& screen) {
    for (;;) {
        if (input_ended_) {
            return escape_key;
        }
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            // Behind the notice nothing can be seen, so only Escape acts.
            if (too_small() && key != escape_key) {
                continue;
            }
            return key;
        }
        if (input_begin_ < input_end_) {
            for (const Key key : decoder_.feed(input_buffer_[input_begin_++])) {
                keys_.push_back(key);
            }
            continue;
        }
        // Nothing left to decode: show the screen, then wait.
        show(screen);
        wait_for_input();
    }
}

void TerminalBackend::show(Screen& screen) {
    std::string out;
    if (keypad_pending_) {
        out += "\x1b=";
        keypad_pending_ = false;
    }
    if (too_small()) {
        if (!notice_shown_) {
            out += "\x1b[0m\x1b[H\x1b[2J";
            // Short lines, so that even a narrow window shows them unbroken.
            out += "The viewer needs a terminal of at least " + std::to_string(minimum_columns) +
                   " by " + std::to_string(minimum_rows) + ".\r\nThis one is " +
                   std::to_string(size_.columns) + " by " + std::to_string(size_.rows) +
                   ". Esc quits.";
            notice_shown_ = true;
            painter_.invalidate();
        }
    } else {
        painter_.paint(screen, viewport(screen), out);
    }
    screen.clear_scroll_log();
    write_all(out);
}

void TerminalBackend::wait_for_input() {
    std::array<pollfd, 2> watched = {pollfd{input_, POLLIN, 0}, pollfd{signal_pipe[0], POLLIN, 0}};
    const std::optional<KeyDecoder::Duration> wait = decoder_.wait_left();
    const int timeout = wait ? static_cast<int>(wait->count()) : -1;
    const auto start = std::chrono::steady_clock::now();
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    auto elapsed =
        std::chrono::duration_cast<KeyDecoder::Duration>(std::chrono::steady_clock::now() - start);
    if (ready < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            input_ended_ = true;
            return;
        }
        // A signal cut the wait short; the time waited still counts.
        for (const Key key : decoder_.elapse(elapsed)) {
            keys_.push_back(key);
        }
        return;
    }
    if ((watched[1].revents & POLLIN) != 0) {
        handle_signals();
    }
    if (input_ended_) {
        return;
    }
    if (ready == 0 && wait) {
        elapsed = std::max(elapsed, *wait);  // the wait ran out, whatever the clock says
    }
    for (const Key key : decoder_.elapse(elapsed)) {
        keys_.push_back(key);
    }
    if ((watched[0].revents & POLLNVAL) != 0) {
        input_ended_ = true;
        return;
    }
    if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return;
    }
    const ssize_t count = ::read(input_, input_buffer_.data(), input_buffer_.size());
    if (count > 0) {
        input_begin_ = 0;
        input_end_ = static_cast<std::size_t>(count);
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal hung up: no key will ever come.
        input_ended_ = true;
    }
}

void TerminalBackend::handle_signals() {
    bool stop = false;
    bool continued = false;
    bool resized = false;
    const auto drain = [&] {
        std::array<unsigned char, 64> numbers{};
        ssize_t count = 0;
        while ((count = ::read(signal_pipe[0], numbers.data(), numbers.size())) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                const int number = numbers[static_cast<std::size_t>(i)];
                if (is_terminating(number)) {
                    if (ending_signal_ == 0) {
                        ending_signal_ = number;
                    }
                    input_ended_ = true;
                } else if (number == SIGTSTP) {
                    stop = true;
                } else if (number == SIGCONT) {
                    continued = true;
                } else if (number == SIGWINCH) {
                    resized = true;
                }
            }
        }
    };
    drain();
    if (input_ended_) {
        return;
    }
    if (stop) {
        suspend();
        // By now the stop has ended (SIGCONT's handler has run), or it never
        // happened: the system drops it for a process group that no shell
        // looks after. Either way the terminal is taken back.
        drain();
        if (input_ended_) {
            return;
        }
        continued = true;
    }
    if (continued) {
        // Whatever ran meanwhile may have changed the mode and the screen.
        take_terminal();
        resized = true;
    }
    if (resized) {
        read_size();
        painter_.invalidate();
        notice_shown_ = false;
    }
}

void TerminalBackend::take_terminal() {
    termios raw = saved_mode_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXANY);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Keys typed before the start stay in the queue: they are commands too.
    ::tcsetattr(input_, TCSANOW, &raw);
    keypad_pending_ = true;
    terminal_taken_ = true;
    prepare_rescue();
}

void TerminalBackend::prepare_rescue() {
    rescue.length = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    rescue.input = input_;
    rescue.output = output_;
    rescue.mode = saved_mode_;
    const std::string bytes = leaving_bytes(true);
    const std::size_t length = std::min(bytes.size(), rescue.bytes.size());
    std::memcpy(rescue.bytes.data(), bytes.data(), length);
    // The handler must not see the length before the bytes.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    rescue.length = static_cast<std::sig_atomic_t>(length);
}

// Plain colours, normal keypad, and the cursor on the last row of what the
// viewer used, where the shell (or whatever the user runs meanwhile) goes on.
std::string TerminalBackend::leaving_bytes(bool new_line) const {
    // The scroll region first: a paint cut short by a signal may have left it set.
    std::string bytes = "\x1b[r\x1b[0m\x1b>";
    bytes += cursor_to_row(std::min(size_.rows, static_cast<int>(Screen::rows)));
    if (new_line) {
        bytes += "\r\n";
    }
    return bytes;
}

void TerminalBackend::leave_terminal(bool new_line) {
    if (!output_broken_) {
        write_all(leaving_bytes(new_line));
    }
    rescue.length = 0;
    terminal_taken_ = false;
    ::tcsetattr(input_, TCSANOW, &saved_mode_);
}

void TerminalBackend::suspend() {
    leave_terminal(false);
    struct sigaction own {};
    struct sigaction stop_now {};
    stop_now.sa_handler = SIG_DFL;
    sigemptyset(&stop_now.sa_mask);
    ::sigaction(SIGTSTP, &stop_now, &own);
    ::raise(SIGTSTP);
    ::sigaction(SIGTSTP, &own, nullptr);
}

void TerminalBackend::read_size() {
    winsize window{};
    if (::ioctl(output_, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
        size_ = Size{window.ws_row, window.ws_col};
    } else {
        size_ = Size{};  // a terminal that does not say is taken to fit
    }
    if (terminal_taken_) {
        prepare_rescue();  // the last row moved
    }
}

void TerminalBackend::write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !output_broken_) {
        const ssize_t written = ::write(output_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            if (ending_pending != 0) {
                return;  // the program is ending; the terminal may not take more
            }
        } else if (written < 0 && errno == EAGAIN) {
            pollfd writable{output_, POLLOUT, 0};
            ::poll(&writable, 1, -1);
        } else {
            output_broken_ = true;
        }
    }
}

void TerminalBackend::terminate(Screen& screen) {
    if (!ok_ || restored_) {
        return;
    }
    std::string out;
    if (input_ended_) {
        // Nothing more is painted once the input has ended.
        out = leaving_bytes(true);
    } else if (too_small()) {
        out = "\x1b[0m\x1b[H\x1b[2J\x1b>";
    } else {
        // The final screen, then plain colours for the shell; the cursor
        // stays where the screen's cursor is.
        painter_.paint(screen, viewport(screen), out);
        painter_.reset_colours(out);
        out += "\x1b>";
    }
    screen.clear_scroll_log();
    write_all(out);
    give_back();
}

void TerminalBackend::restore() {
    if (!ok_ || restored_) {
        return;
    }
    write_all(leaving_bytes(true));
    give_back();
}

void TerminalBackend::give_back() {
    rescue.length = 0;
    terminal_taken_ = false;
    ::tcsetattr(input_, TCSANOW, &saved_mode_);
    for (std::size_t i = 0; i < handled_signals.size(); ++i) {
        ::sigaction(handled_signals[i], &previous_handled[i], nullptr);
    }
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        ::sigaction(fatal_signals[i], &previous_fatal[i], nullptr);
    }
    restored_ = true;
}

}  // namespace console
