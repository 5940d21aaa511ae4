#include "console/terminal/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "console/terminal/terminal_description.h"

namespace console {

namespace {

constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

std::string cursor_to_row(int row) {
    return "\x1b[" + std::to_string(row) + ";1H";
}

}  // namespace

TerminalBackend::TerminalBackend(int input, int output, const ScreenTerms& terms)
    : input_(input), output_(output), terms_(terms), mouse_wanted_(terms.mouse), mode_(input) {
    if (!mode_.ok() || !relay_.ok()) {
        return;
    }
    painter_.set_background_erase(erase_fills_with_background(std::getenv("TERM")));
    painter_.set_cursor_saving(!terms_.alternate_screen);
    read_size();
    screen_rows_ = screen_size().rows;
    ok_ = take_terminal();
}

TerminalBackend::~TerminalBackend() {
    restore();
}

bool TerminalBackend::too_small() const {
    return size_.rows < terms_.least.rows || size_.columns < terms_.least.columns;
}

bool TerminalBackend::acts_behind_notice(const Event& event) const {
    return event.is_key(escape_key) ||
           (terms_.notice_key.scan_code != 0 && event.is_key(terms_.notice_key));
}

ScreenSize TerminalBackend::screen_size() const {
    if (!terms_.whole_window) {
        return terms_.fixed;
    }
    return ScreenSize{std::max(size_.rows, terms_.least.rows),
                      std::max(size_.columns, terms_.least.columns)};
}

// A window shorter than the screen leaves out its top rows, unless the
// cursor is there.
Viewport TerminalBackend::viewport(const Screen& screen) const {
    if (size_.rows >= screen.rows()) {
        return Viewport{0, screen.rows()};
    }
    const int dropped = screen.rows() - size_.rows;
    return Viewport{screen.get_cursor().row < dropped ? 0 : dropped, size_.rows};
}

void TerminalBackend::decode(std::uint8_t byte) {
    for (const Event& event : decoder_.feed(byte)) {
        events_.push_back(event);
    }
}

Event TerminalBackend::read_event(Screen& screen, std::optional<std::chrono::milliseconds> wait) {
    std::optional<Deadline> deadline;
    if (wait) {
        deadline = std::chrono::steady_clock::now() + *wait;
    }
    bool looked = false;  // at the terminal's input
    for (;;) {
        if (input_ended_) {
            return Event::of(escape_key);
        }
        if (terms_.whole_window && screen.size() != screen_size()) {
            screen.resize(screen_size());
            return Event::resized();
        }
        if (!events_.empty()) {
            const Event event = events_.front();
            events_.pop_front();
            // Behind the notice nothing can be seen, so only Escape acts.
            if (too_small() && !acts_behind_notice(event)) {
                continue;
            }
            if (event.kind == Event::Kind::mouse) {
                Event on_screen = event;
                on_screen.mouse.row += first_row_shown_;
                return on_screen;
            }
            return event;
        }
        if (input_begin_ < input_end_) {
            decode(input_buffer_[input_begin_++]);
            continue;
        }
        // Nothing left to decode: show the screen, then wait.
        show(screen);
        std::optional<KeyDecoder::Duration> at_most;
        if (deadline) {
            // Rounded up: a wait cut to whole milliseconds must not end early.
            const auto left = std::chrono::ceil<KeyDecoder::Duration>(
                *deadline - std::chrono::steady_clock::now());
            if (left <= KeyDecoder::Duration{0} && looked) {
                return Event::timed_out();
            }
            // Even a wait of no time takes what has come meanwhile.
            at_most = std::max(left, KeyDecoder::Duration{0});
        }
        looked = true;
        wait_for_input(at_most);
    }
}

void TerminalBackend::show(Screen& screen) {
    std::string out;
    if (keypad_pending_) {
        if (terms_.alternate_screen) {
            out += "\x1b[?1049h";
            painter_.invalidate();
        }
        out += "\x1b=";
        keypad_pending_ = false;
    }
    // Behind the notice the mouse selects text: nothing there acts on it.
    const bool report_mouse = mouse_wanted_ && !too_small();
    if (report_mouse != mouse_reported_) {
        if (report_mouse && !mouse_used_) {
            mouse_used_ = true;
            prepare_rescue();  // a fatal signal from now on turns the reports off too
        }
        out += report_mouse ? mouse_on : mouse_off;
        mouse_reported_ = report_mouse;
    }
    if (too_small()) {
        if (!notice_shown_) {
            painter_.release_region(out);
            out += "\x1b[0m\x1b[H\x1b[2J";
            // Short lines, so that even a narrow window shows them unbroken.
            out += std::string(terms_.name) + " needs a terminal of at least " +
                   std::to_string(terms_.least.columns) + " by " +
                   std::to_string(terms_.least.rows) + ".\r\nThis one is " +
                   std::to_string(size_.columns) + " by " + std::to_string(size_.rows) + ". " +
                   std::string(terms_.notice_keys);
            notice_shown_ = true;
            painter_.invalidate();
        }
    } else {
        const Viewport shown = viewport(screen);
        painter_.paint(screen, shown, out);
        first_row_shown_ = shown.first_row;
        if (screen.rows() != screen_rows_) {
            screen_rows_ = screen.rows();
            prepare_rescue();  // the last row moved
        }
    }
    screen.clear_scroll_log();
    write_all(out);
}

bool TerminalBackend::cancelled_within(int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        while (input_begin_ < input_end_) {
            decode(input_buffer_[input_begin_++]);
        }
        if (input_ended_) {
            return true;
        }
        // Escape gives up the wait and is used up by it; other keys typed
        // meanwhile wait their turn.
        const auto escape = std::find(events_.begin(), events_.end(), Event::of(escape_key));
        if (escape != events_.end()) {
            events_.erase(escape);
            return true;
        }
        const auto left = std::chrono::duration_cast<KeyDecoder::Duration>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        wait_for_input(left);
    }
}

void TerminalBackend::wait_for_input(std::optional<KeyDecoder::Duration> at_most) {
    std::array<pollfd, 2> watched = {pollfd{input_, POLLIN, 0},
                                     pollfd{relay_.wake_descriptor(), POLLIN, 0}};
    const std::optional<KeyDecoder::Duration> wait = decoder_.wait_left();
    int timeout = wait ? static_cast<int>(wait->count()) : -1;
    bool decoder_decides = wait.has_value();
    if (at_most && (timeout < 0 || at_most->count() < timeout)) {
        timeout = static_cast<int>(at_most->count());
        decoder_decides = false;  // the caller's time runs out first, not the decoder's
    }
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
        for (const Event& event : decoder_.elapse(elapsed)) {
            events_.push_back(event);
        }
        return;
    }
    if ((watched[1].revents & POLLIN) != 0) {
        handle_signals();
    }
    if (input_ended_) {
        return;
    }
    if (ready == 0 && decoder_decides) {
        elapsed = std::max(elapsed, *wait);  // the wait ran out, whatever the clock says
    }
    for (const Event& event : decoder_.elapse(elapsed)) {
        events_.push_back(event);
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
        relay_.drain([&](int number) {
            switch (SignalRelay::kind_of(number)) {
                case SignalRelay::Kind::terminating:
                    if (ending_signal_ == 0) {
                        ending_signal_ = number;
                    }
                    input_ended_ = true;
                    break;
                case SignalRelay::Kind::stop:
                    stop = true;
                    break;
                case SignalRelay::Kind::resume:
                    continued = true;
                    break;
                case SignalRelay::Kind::resize:
                    resized = true;
                    break;
                case SignalRelay::Kind::fatal:
                    break;  // never relayed: its handler acts at once
            }
        });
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
        take_back();
        return;
    }
    if (resized) {
        read_size();
        painter_.invalidate();
        notice_shown_ = false;
    }
}

// After a stop or another program: whatever ran meanwhile may have changed
// the mode, the size and the screen.
bool TerminalBackend::take_back() {
    if (!take_terminal()) {
        input_ended_ = true;  // keys would echo and wait for a line
        return false;
    }
    read_size();
    painter_.invalidate();
    notice_shown_ = false;
    return true;
}

ProgramEnd TerminalBackend::run_program(Screen& /*screen*/, const ProgramRun& run) {
    if (!ok_ || restored_ || input_ended_) {
        return ProgramEnd{ProgramEnd::Kind::not_started, ENOTTY};
    }
    leave_terminal(true);
    std::optional<bool> taken_back;
    const ProgramEnd end = run_child(run, [&] { taken_back = take_back(); });
    if (!taken_back) {
        taken_back = take_back();  // the program never started
    }
    if (*taken_back && !run.pause_prompt.empty()) {
        write_all("\x1b[0m\r\n" + run.pause_prompt);
        wait_for_any_key();
    }
    return end;
}

// Whatever the key, it only ends the wait.
void TerminalBackend::wait_for_any_key() {
    while (!input_ended_) {
        std::array<pollfd, 2> watched = {pollfd{input_, POLLIN, 0},
                                         pollfd{relay_.wake_descriptor(), POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            input_ended_ = true;
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            handle_signals();
        }
        if ((watched[0].revents & POLLNVAL) != 0) {
            input_ended_ = true;
            return;
        }
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            std::array<std::uint8_t, 64> discarded{};
            const ssize_t count = ::read(input_, discarded.data(), discarded.size());
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            input_ended_ = count <= 0;  // the terminal hung up
            return;
        }
    }
}

bool TerminalBackend::take_terminal() {
    if (!mode_.enter_raw()) {
        return false;
    }
    keypad_pending_ = true;
    terminal_taken_ = true;
    prepare_rescue();
    return true;
}

void TerminalBackend::prepare_rescue() {
    relay_.arm_rescue(input_, output_, mode_.saved(), leaving_bytes(true));
}

// Plain colours, normal keypad, and the cursor on the last row of what the
// program used, where the shell (or whatever the user runs meanwhile) goes on.
std::string TerminalBackend::leaving_bytes(bool new_line) const {
    // The scroll region first: a paint cut short by a signal may have left it set.
    std::string bytes = "\x1b[r\x1b[0m\x1b>";
    if (mouse_used_) {
        bytes += mouse_off;
    }
    if (terms_.alternate_screen) {
        return bytes + "\x1b[?1049l";
    }
    bytes += cursor_to_row(std::min(size_.rows, screen_rows_));
    if (new_line) {
        bytes += "\r\n";
    }
    return bytes;
}

void TerminalBackend::leave_terminal(bool new_line) {
    if (!output_broken_) {
        write_all(leaving_bytes(new_line));
    }
    relay_.disarm_rescue();
    terminal_taken_ = false;
    mouse_reported_ = false;
    mode_.restore();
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
        size_ = ScreenSize{window.ws_row, window.ws_col};
    } else {
        // A terminal that does not say is taken to fit.
        size_ = terms_.whole_window ? ScreenSize{} : terms_.fixed;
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
            if (relay_.ending()) {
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
    if (input_ended_ || terms_.alternate_screen) {
        // Nothing more is painted once the input has ended, nor where the
        // screen is about to give way to the shell's lines.
        out = leaving_bytes(true);
    } else if (too_small()) {
        out = "\x1b[0m\x1b[H\x1b[2J\x1b>";
        if (mouse_used_) {
            out += mouse_off;
        }
    } else {
        // The final screen, then plain colours for the shell, and a new line
        // from where the screen's cursor is: the shell's prompt, which starts
        // where the cursor stands, then lands on the blank status row rather
        // than over the last document line.
        painter_.paint_last(screen, viewport(screen), out);
        out += "\x1b>";
        if (mouse_used_) {
            out += mouse_off;
        }
        out += "\r\n";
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
    relay_.disarm_rescue();
    terminal_taken_ = false;
    mouse_reported_ = false;
    mode_.restore();
    relay_.restore();
    restored_ = true;
}

}  // namespace console
