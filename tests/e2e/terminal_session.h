#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "tests/e2e/vterm_screen.h"

namespace e2e {

using std::chrono::milliseconds;

// How long a wait goes on before the test is told that the screen never got
// there. Generous: sanitizer builds on a loaded machine are slow.
inline constexpr milliseconds default_deadline{15000};

// How the program ended.
struct ExitStatus {
    bool exited = false;  // by exit(); else by a signal
    int code = 0;         // exit code, when exited
    int signal = 0;       // the signal, when not exited
    long max_resident_kib = 0;
    double cpu_seconds = 0;

    bool exited_with(int value) const { return exited && code == value; }
    bool killed_by(int number) const { return !exited && signal == number; }
};

// The bytes a terminal (xterm, normal cursor mode) sends for a named key:
// "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Insert",
// "Delete", "F1" to "F12", "Esc", "Enter", "Tab", "Backspace", "Space";
// "Shift+", "Ctrl+" and "Alt+" before a function or cursor key add the
// xterm modifier parameter; "Ctrl+x" for a letter is its control byte and
// "Alt+x" is ESC x. A single character is itself. Throws on an unknown name.
std::string key_bytes(std::string_view name);

// The bytes a terminal sends in SGR mouse mode (1006) for a left-button
// click on a cell (0-based): the press and the release; a wheel turn there.
std::string click_bytes(int row, int column);
std::string wheel_bytes(int row, int column, bool down);

// A program started in a pseudo-terminal, its output read through a real
// terminal emulator of the same size.
//
//   TerminalSession viewer(VIEWER_BINARY);          // 25 rows, 80 columns
//   ASSERT_TRUE(viewer.wait_for_text(24, "Row=0001"));
//   viewer.press("PgDn");
//   ASSERT_TRUE(viewer.wait_until([](const VtermScreen& s) { ... }));
//   EXPECT_EQ(viewer.cell(0, 3).pc_attribute(), 0x0F);
//   viewer.press("Esc");
//   EXPECT_TRUE(viewer.wait_exit()->exited_with(0));
//
// Every wait has a deadline and answers false (or nothing) when it passes;
// `dump()` then tells what the screen showed.
class TerminalSession {
public:
    explicit TerminalSession(const std::string& program, int rows = 25, int columns = 80,
                             std::vector<std::string> arguments = {});
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Input, as a terminal sends it.
    void send(std::string_view bytes);
    void press(std::string_view key_name) { send(key_bytes(key_name)); }
    void click(int row, int column) { send(click_bytes(row, column)); }

    // Reads the program's output until `condition` holds for the screen;
    // false if the deadline passes first.
    bool wait_until(const std::function<bool(const VtermScreen&)>& condition,
                    milliseconds deadline = default_deadline);
    // `text` stands on `row` (anywhere in it).
    bool wait_for_text(int row, std::string_view text, milliseconds deadline = default_deadline);
    // The program has taken all input sent, is blocked waiting for more, and
    // all it wrote has been read: the screen has settled.
    bool wait_idle(milliseconds deadline = default_deadline);

    // Whether the program has the terminal report the mouse now: its last
    // word on modes 1000 and 1002 turned one on, with SGR encoding (1006).
    bool reports_mouse() const;

    // The screen as the emulator shows it now.
    const VtermScreen& screen() const { return screen_; }
    std::string row_text(int row) const { return screen_.row_text(row); }
    ShownCell cell(int row, int column) const { return screen_.cell(row, column); }
    CursorPosition cursor() const { return screen_.cursor(); }
    std::string dump() const { return screen_.dump(); }

    // Everything the program wrote so far, and when the last of it came.
    const std::string& output() const { return output_; }
    std::size_t bytes_received() const { return output_.size(); }
    std::chrono::steady_clock::time_point last_output_time() const { return last_output_; }

    // The terminal window changes size (the program gets SIGWINCH).
    void resize(int rows, int columns);
    void send_signal(int number);
    // Closes the terminal's master side: the program's terminal hangs up.
    void hang_up();
    // Waits for the program to end, reading its output meanwhile.
    std::optional<ExitStatus> wait_exit(milliseconds deadline = default_deadline);
    bool running() const { return !status_.has_value(); }
    pid_t pid() const { return pid_; }

    // The terminal's mode as the program left it (valid after it ended too),
    // and as it was before the program started.
    termios terminal_mode() const;
    const termios& initial_mode() const { return initial_mode_; }

private:
    // Reads what is there, waiting at most `wait`; false once nothing more can come.
    bool pump(milliseconds wait);
    bool reap(bool block);
    bool program_waits_for_input() const;

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    termios initial_mode_{};
    VtermScreen screen_;
    std::string output_;
    std::chrono::steady_clock::time_point last_output_{};
    std::optional<ExitStatus> status_;
    // What the program's count of bytes read must reach before all input
    // sent so far has been taken.
    std::uint64_t input_goal_ = 0;
    std::uint64_t repainted_after_ = 0;  // bytes the program had written when last resized
};

// Runs `program` with its standard streams as given (a pseudo-terminal or
// not) and collects what it writes to stdout and stderr.
struct CapturedRun {
    ExitStatus status;
    std::string standard_output;
    std::string standard_error;
};
CapturedRun run_captured(const std::string& program, bool input_is_terminal,
                         bool output_is_terminal, milliseconds deadline = default_deadline);

// Two termios settings agree on everything a program may change.
bool same_mode(const termios& a, const termios& b);

}  // namespace e2e
