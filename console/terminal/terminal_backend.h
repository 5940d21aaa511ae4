#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/keys/key_decoder.h"
#include "console/screen/screen_terms.h"
#include "console/terminal/painter.h"
#include "console/terminal/signal_relay.h"
#include "console/terminal/terminal_mode_guard.h"

namespace console {

// The screen and keyboard on a POSIX terminal, over termios and ECMA-48 /
// xterm control sequences.
//
// Control sequences it emits, besides those of TerminalPainter (which paints
// the screen and replays its scrolls):
//   ESC =            at start and on continuing: application keypad, so that a
//                    keypad digit (ESC O p .. ESC O y) reaches the program as the
//                    cursor key that shares its scan code, as on the PC
//   ESC >            on leaving (quit, stop, terminating signal): normal keypad
//   ESC [ 0 m        on leaving: plain colours, so that the shell's prompt is not
//                    coloured
//   CR LF            on leaving by Escape: from the cursor (row 23, column 0) to
//                    the start of the blank status row, where the shell's prompt
//                    then appears
//   ESC [ n ; 1 H    on a stop or a terminating signal: cursor to the first column
//   (CR LF)          of the program's last row n, then (not on a stop) a new line for
//                    the shell
//   ESC [ 0 m ESC [ H ESC [ 2 J, text and CR LF
//                    the notice on a terminal smaller than the program's
//                    terms allow (keys but Escape and the terms' notice key
//                    are dropped while it shows), and its clearing on leaving
//   ESC [ r          on leaving: the scroll region back to the whole terminal
//                    (the painter keeps one set between keys)
//   ESC [ ? 1049 h   with the next paint after taking the terminal, when the
//                    terms ask for the alternate screen
//   ESC [ ? 1049 l   then on leaving, in place of the cursor's move and the new
//                    line: the shell's lines and cursor come back as they were
//   ESC [ ? 1000 h ESC [ ? 1002 h ESC [ ? 1006 h
//                    with the next paint after taking the terminal (or the
//                    notice's end), while the program wants the mouse:
//                    presses, releases, drags and the wheel reported in SGR form
//   ESC [ ? 1006 l ESC [ ? 1002 l ESC [ ? 1000 l
//                    once the program no longer wants the mouse, before the
//                    notice, and on every way out (quit, stop, another program,
//                    a terminating or fatal signal) once they were ever turned
//                    on: the terminal selects text with the mouse again
// Otherwise the last screen stays on the terminal after the program.
//
// Terminal mode while it runs: that of TerminalModeGuard.
//
// The screen: a fixed size, shown from its top left (its top rows left out on a
// shorter window, unless the cursor is there), or the window's size, which it
// follows, never less than the terms' least; as the program's terms say.
//
// Signals: SIGWINCH repaints the whole screen for the new size (and a screen
// that follows the window takes that size, read_event answering a resize); SIGTERM,
// SIGHUP, SIGINT, SIGQUIT and the other signals whose default ends the process
// (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time signals) end the input for good
// (read_key then answers Escape, and `ending_signal` names the signal for the
// program to re-raise once the terminal is restored); one that the caller
// ignores stays ignored. SIGTSTP restores the terminal and stops, SIGCONT takes
// it again and repaints; SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS,
// SIGTRAP, SIGXCPU and SIGXFSZ restore the terminal and then take their default
// action. The signals come through the SignalRelay, so only one backend can
// hold the terminal at a time; the work happens in read_key.
//
// Another program (run_program) gets the terminal as a stop leaves it, after
// the same bytes as on leaving, then a new line; on its end the terminal is
// taken again as after a continue: mode, keypad, size, the whole screen.
class TerminalBackend : public Backend {
public:
    // Takes the terminal: `input` for keys and the terminal mode, `output` for
    // the screen, on the program's terms. Nothing is drawn until the first
    // read_event.
    TerminalBackend(int input, int output, const ScreenTerms& terms);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    // False when the input is no terminal whose mode can be set, or another
    // backend holds the signals.
    bool ok() const { return ok_; }

    ScreenSize screen_size() const override;
    Event read_event(Screen& screen, std::optional<std::chrono::milliseconds> wait) override;
    void terminate(Screen& screen) override;
    void invalidate() override { painter_.invalidate(); }
    void want_mouse(bool wanted) override { mouse_wanted_ = wanted; }
    bool input_ended() const override { return input_ended_; }
    // Escape (which it takes from the keys) or a terminating signal.
    bool cancelled_within(int milliseconds) override;
    ProgramEnd run_program(Screen& screen, const ProgramRun& run) override;

    // Gives the terminal back (mode, keypad, colours, signal handlers) if
    // that has not happened yet.
    void restore();

    // The terminating signal that ended the input, or 0.
    int ending_signal() const { return ending_signal_; }

private:
    bool too_small() const;
    bool acts_behind_notice(const Event& event) const;
    Viewport viewport(const Screen& screen) const;
    void show(Screen& screen);
    void decode(std::uint8_t byte);
    using Deadline = std::chrono::steady_clock::time_point;
    // Waits for input or a signal, at most until the decoder must decide or
    // `at_most` has passed.
    void wait_for_input(std::optional<KeyDecoder::Duration> at_most);
    void handle_signals();
    bool take_terminal();
    bool take_back();
    void wait_for_any_key();
    void prepare_rescue();
    void leave_terminal(bool new_line);
    void give_back();
    void suspend();
    void read_size();
    void write_all(const std::string& bytes);
    std::string leaving_bytes(bool new_line) const;

    int input_;
    int output_;
    ScreenTerms terms_;
    bool ok_ = false;
    bool restored_ = false;
    bool terminal_taken_ = false;  // the terminal is in the program's mode
    bool keypad_pending_ = false;  // application keypad goes out with the next paint
    bool mouse_wanted_ = false;    // by the program, now
    bool mouse_used_ = false;      // turned on ever: leaving turns the reports off
    bool mouse_reported_ = false;  // the terminal reports the mouse now
    int first_row_shown_ = 0;      // the screen's row at the terminal's top
    TerminalModeGuard mode_;
    SignalRelay relay_;
    ScreenSize size_{};     // the window's
    int screen_rows_ = 25;  // the screen's, as last shown
    TerminalPainter painter_;
    bool notice_shown_ = false;
    KeyDecoder decoder_;
    std::deque<Event> events_;
    std::array<std::uint8_t, 256> input_buffer_{};
    std::size_t input_begin_ = 0;
    std::size_t input_end_ = 0;
    bool input_ended_ = false;
    bool output_broken_ = false;
    int ending_signal_ = 0;
};

}  // namespace console
