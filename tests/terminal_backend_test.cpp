// The terminal backend on a pseudo-terminal inside the test process: what it
// sends before it waits, the keys it hands out, and how input ends.

#include "console/terminal/terminal_backend.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

#include "tests/e2e/terminal_session.h"
#include "tests/e2e/vterm_screen.h"
#include "tests/support/temporary_directory.h"

namespace {

using console::Key;
using console::Screen;
using console::TerminalBackend;

class PseudoTerminal {
public:
    PseudoTerminal() {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty";
        }
        tcgetattr(slave, &initial);
    }
    ~PseudoTerminal() {
        if (master >= 0) {
            close(master);
        }
        close(slave);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    void type(const std::string& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the backend wrote so far; it writes before it blocks, so all of
    // it is there by the time read_key returns.
    std::string written() const {
        std::string out;
        pollfd readable{master, POLLIN, 0};
        while (poll(&readable, 1, 0) > 0) {
            char buffer[4096];
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            out.append(buffer, static_cast<std::size_t>(count));
        }
        return out;
    }
    termios mode() const {
        termios now{};
        tcgetattr(slave, &now);
        return now;
    }

    int master = -1;
    int slave = -1;
    termios initial{};
};

void write_text(Screen& screen, int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        screen.set_cursor(row, static_cast<int>(i));
        screen.put_cell(static_cast<std::uint8_t>(text[i]), 0x1E, 1);
    }
}

// A fixed screen of 25 by 80, as a program may ask for.
constexpr console::ScreenTerms terms{.name = "The program", .fixed = {25, 80}};

Key read_key(TerminalBackend& backend, Screen& screen) {
    const console::Event event = backend.read_event(screen, std::nullopt);
    EXPECT_TRUE(event.is_key());
    return event.key;
}

std::optional<Key> read_key_within(TerminalBackend& backend, Screen& screen,
                                   std::chrono::milliseconds wait) {
    const console::Event event = backend.read_event(screen, wait);
    if (event.kind == console::Event::Kind::time_out) {
        return std::nullopt;
    }
    EXPECT_TRUE(event.is_key());
    return event.key;
}

TEST(TerminalBackend, ShowsTheScreenThenHandsOutTheKeysTyped) {
    PseudoTerminal terminal;
    TerminalBackend backend(terminal.slave, terminal.slave, terms);
    ASSERT_TRUE(backend.ok());
    const termios raw = terminal.mode();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);

    Screen screen;
    write_text(screen, 3, "hello");
    screen.set_cursor(24, 79);
    terminal.type("\x1b[6~q\x1bOP");
    EXPECT_EQ(read_key(backend, screen), (Key{0x51, 0}));
    e2e::VtermScreen shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.row_text(3).substr(0, 5), "hello");
    EXPECT_EQ(shown.cell(3, 0).pc_attribute(), 0x1E);
    EXPECT_EQ(shown.cursor(), (e2e::CursorPosition{24, 79}));
    // Keys typed ahead are handed out without showing anything in between.
    write_text(screen, 3, "HELLO");
    EXPECT_EQ(read_key(backend, screen), (Key{0x10, 'q'}));
    EXPECT_EQ(read_key(backend, screen), (Key{0x3B, 0}));
    EXPECT_EQ(terminal.written(), "");

    backend.terminate(screen);
    EXPECT_TRUE(e2e::same_mode(terminal.mode(), terminal.initial));
}

TEST(TerminalBackend, ATimedReadGivesUpWithoutAKeyAndShowsTheScreenFirst) {
    PseudoTerminal terminal;
    TerminalBackend backend(terminal.slave, terminal.slave, terms);
    ASSERT_TRUE(backend.ok());
    Screen screen;
    write_text(screen, 2, "saved");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_key_within(backend, screen, std::chrono::milliseconds(30)), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    e2e::VtermScreen shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.row_text(2).substr(0, 5), "saved");
    // A key typed in time comes as it would from read_key; so does one whose
    // sequence is still being decided when the caller's time runs out.
    terminal.type("x");
    EXPECT_EQ(read_key_within(backend, screen, std::chrono::milliseconds(1000)), (Key{0x2D, 'x'}));
    terminal.type("\x1b");
    EXPECT_EQ(read_key_within(backend, screen, std::chrono::milliseconds(1)), std::nullopt);
    EXPECT_EQ(read_key_within(backend, screen, std::chrono::milliseconds(1000)),
              console::escape_key);
    // Reads that wait no time still take a key that has come, once the
    // terminal hands it on.
    terminal.type("y");
    std::optional<Key> taken;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        taken = read_key_within(backend, screen, std::chrono::milliseconds(0));
    }
    EXPECT_EQ(taken, (Key{0x15, 'y'}));
    backend.terminate(screen);
}

TEST(TerminalBackend, ALoneEscapeIsEscapeOnceItsWaitHasPassed) {
    PseudoTerminal terminal;
    TerminalBackend backend(terminal.slave, terminal.slave, terms);
    Screen screen;
    terminal.type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_key(backend, screen), console::escape_key);
    EXPECT_GE(std::chrono::steady_clock::now() - start, console::KeyDecoder::escape_wait);
    backend.terminate(screen);
}

TEST(TerminalBackend, AHangUpEndsTheInputForGoodWithoutPainting) {
    PseudoTerminal terminal;
    TerminalBackend backend(terminal.slave, terminal.slave, terms);
    Screen screen;
    terminal.type("x");
    EXPECT_EQ(read_key(backend, screen), (Key{0x2D, 'x'}));
    close(terminal.master);
    terminal.master = -1;
    const auto start = std::chrono::steady_clock::now();
    for (int read = 0; read < 1000; ++read) {
        ASSERT_EQ(read_key(backend, screen), console::escape_key);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(backend.ending_signal(), 0);
    backend.terminate(screen);  // returns, though nothing can be shown any more
}

TEST(TerminalBackend, TerminateShowsTheFinalScreenResetsColoursAndRestoresTheMode) {
    PseudoTerminal terminal;
    {
        TerminalBackend backend(terminal.slave, terminal.slave, terms);
        Screen screen;
        write_text(screen, 10, "final");
        screen.set_cursor(23, 0);
        backend.terminate(screen);
        EXPECT_TRUE(e2e::same_mode(terminal.mode(), terminal.initial));
        backend.restore();  // once is enough: nothing more is sent
    }
    e2e::VtermScreen shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.row_text(10).substr(0, 5), "final");
    // A new line from the screen's cursor, for the shell's prompt.
    EXPECT_EQ(shown.cursor(), (e2e::CursorPosition{24, 0}));
    EXPECT_EQ(shown.pen().foreground, -1);
    EXPECT_EQ(shown.pen().background, -1);
}

constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

bool sends(const std::string& bytes, std::string_view wanted) {
    return bytes.find(wanted) != std::string::npos;
}

// A program that wants the mouse has the reports on while it holds the
// terminal, and off before anything else may read the terminal: another
// program, the shell after the end. A click comes as a mouse event.
TEST(TerminalBackend, TheMouseIsReportedWhileTheProgramHoldsTheTerminal) {
    PseudoTerminal terminal;
    console::ScreenTerms with_mouse = terms;
    with_mouse.mouse = true;
    TerminalBackend backend(terminal.slave, terminal.slave, with_mouse);
    ASSERT_TRUE(backend.ok());
    Screen screen;
    terminal.type("\x1b[<0;12;4M");
    EXPECT_EQ(backend.read_event(screen, std::nullopt),
              console::Event::of(console::Mouse{console::Mouse::Action::press,
                                                console::Mouse::Button::left, 3, 11, 0}));
    EXPECT_TRUE(sends(terminal.written(), mouse_on));

    EXPECT_EQ(backend.run_program(screen, console::ProgramRun{{"/bin/true"}, {}, ""}).code, 0);
    const std::string around_program = terminal.written();
    EXPECT_TRUE(sends(around_program, mouse_off));
    terminal.type("x");
    ASSERT_EQ(read_key(backend, screen).character, 'x');
    EXPECT_TRUE(sends(terminal.written(), mouse_on));

    // Changed while running: off with the next paint, and no more on.
    backend.want_mouse(false);
    terminal.type("y");
    ASSERT_EQ(read_key(backend, screen).character, 'y');
    const std::string turned_off = terminal.written();
    EXPECT_TRUE(sends(turned_off, mouse_off));
    EXPECT_FALSE(sends(turned_off, mouse_on));
    backend.want_mouse(true);
    terminal.type("z");
    ASSERT_EQ(read_key(backend, screen).character, 'z');
    EXPECT_TRUE(sends(terminal.written(), mouse_on));

    backend.terminate(screen);
    const std::string leaving = terminal.written();
    EXPECT_TRUE(sends(leaving, mouse_off));
    EXPECT_FALSE(sends(leaving, mouse_on));
}

// Behind the notice of a window too small the mouse selects text again.
TEST(TerminalBackend, TheNoticeOfASmallWindowTurnsTheMouseOff) {
    PseudoTerminal terminal;
    console::ScreenTerms with_mouse = terms;
    with_mouse.mouse = true;
    TerminalBackend backend(terminal.slave, terminal.slave, with_mouse);
    Screen screen;
    terminal.type("x");
    ASSERT_EQ(read_key(backend, screen).character, 'x');
    ASSERT_TRUE(sends(terminal.written(), mouse_on));

    winsize small{};
    small.ws_row = 20;
    small.ws_col = 60;
    ASSERT_EQ(ioctl(terminal.master, TIOCSWINSZ, &small), 0);
    raise(SIGWINCH);
    terminal.type("\x1b[<0;2;2M\x1b");
    EXPECT_EQ(read_key(backend, screen), console::escape_key);  // the click is dropped
    const std::string notice = terminal.written();
    EXPECT_TRUE(sends(notice, mouse_off));
    EXPECT_TRUE(sends(notice, "needs a terminal"));
    backend.terminate(screen);
    EXPECT_TRUE(sends(terminal.written(), mouse_off));
}

// A program that never asks for the mouse never touches its reports.
TEST(TerminalBackend, AProgramWithoutTheMouseNeverTurnsItOnOrOff) {
    PseudoTerminal terminal;
    {
        TerminalBackend backend(terminal.slave, terminal.slave, terms);
        Screen screen;
        terminal.type("x");
        ASSERT_EQ(read_key(backend, screen).character, 'x');
        EXPECT_EQ(backend.run_program(screen, console::ProgramRun{{"/bin/true"}, {}, ""}).code, 0);
        terminal.type("y");
        ASSERT_EQ(read_key(backend, screen).character, 'y');
        backend.terminate(screen);
    }
    EXPECT_FALSE(sends(terminal.written(), "\x1b[?100"));
}

// The contents of a file as text.
std::string text_of(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Another program finds the terminal in the mode it had before the backend
// took it, with the backend's colours and keypad undone; once it ends the
// backend's mode is back and the whole screen is painted again.
TEST(TerminalBackend, AnotherProgramGetsTheTerminalAsFoundThenTheWholeScreenComesBack) {
    PseudoTerminal terminal;
    test_support::TemporaryDirectory folder;
    const std::string device = ttyname(terminal.slave);
    const std::string before = folder / "before";
    ASSERT_EQ(std::system(("stty -g -F " + device + " > " + before).c_str()), 0);
    TerminalBackend backend(terminal.slave, terminal.slave, terms);
    Screen screen;
    write_text(screen, 3, "the list");
    terminal.type("x");
    ASSERT_EQ(read_key(backend, screen).character, 'x');
    terminal.written();

    const std::string during = folder / "during";
    const console::ProgramEnd end = backend.run_program(
        screen, console::ProgramRun{
                    {"/bin/sh", "-c", "stty -g -F \"$0\" > \"$1\"; printf %s \"$OWN\" > \"$1.own\"",
                     device, during},
                    {{"OWN", "a 'b' $(c)"}},
                    ""});
    EXPECT_EQ(end, (console::ProgramEnd{console::ProgramEnd::Kind::exited, 0}));
    EXPECT_EQ(text_of(during), text_of(before));
    EXPECT_EQ(text_of(during + ".own"), "a 'b' $(c)");
    EXPECT_NE(terminal.written().find("\x1b[r\x1b[0m\x1b>"), std::string::npos);
    EXPECT_FALSE(e2e::same_mode(terminal.mode(), terminal.initial));

    terminal.type("y");
    ASSERT_EQ(read_key(backend, screen).character, 'y');
    e2e::VtermScreen shown(25, 80);
    shown.feed(terminal.written());
    EXPECT_EQ(shown.row_text(3).substr(0, 8), "the list");
}

struct ProgramCase {
    const char* name;
    std::vector<std::string> arguments;
    console::ProgramEnd end;
    const char* description;
};

class ProgramEnds : public testing::TestWithParam<ProgramCase> {};

// SIGINT is ignored here while the program runs, yet the program gets its
// default action back.
TEST_P(ProgramEnds, AsTheProgramEnded) {
    PseudoTerminal terminal;
    TerminalBackend backend(terminal.slave, terminal.slave, terms);
    Screen screen;
    EXPECT_EQ(backend.run_program(screen, console::ProgramRun{GetParam().arguments, {}, ""}),
              GetParam().end);
    EXPECT_EQ(console::describe(GetParam().end), GetParam().description);
}

using Kind = console::ProgramEnd::Kind;
INSTANTIATE_TEST_SUITE_P(TerminalBackend, ProgramEnds,
                         testing::Values(ProgramCase{"Status",
                                                     {"/bin/sh", "-c", "exit 3"},
                                                     {Kind::exited, 3},
                                                     "exited with status 3"},
                                         ProgramCase{"Interrupted",
                                                     {"/bin/sh", "-c", "kill -INT $$"},
                                                     {Kind::signalled, SIGINT},
                                                     "ended by signal 2 (Interrupt)"},
                                         ProgramCase{"Quit",
                                                     {"/bin/sh", "-c", "kill -QUIT $$"},
                                                     {Kind::signalled, SIGQUIT},
                                                     "ended by signal 3 (Quit)"},
                                         ProgramCase{"Missing",
                                                     {"/no/such/program"},
                                                     {Kind::not_started, ENOENT},
                                                     "could not start: No such file or directory"}),
                         [](const testing::TestParamInfo<ProgramCase>& shown) {
                             return shown.param.name;
                         });

}  // namespace
