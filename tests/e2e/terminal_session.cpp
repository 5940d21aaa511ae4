/*
 * Runs a program in a pseudo-terminal and keeps both of its sides open in the test process. All
 * output of a session goes through pump, which stores the raw bytes in output_ and feeds the same
 * bytes to screen_; the waits take turns between pumping, looking at the screen and asking reap
 * whether the program has ended. Idleness is judged from /proc byte counts, so send and resize
 * note their marks before they act on the terminal. run_captured stands apart: it keeps no
 * emulator and gathers plain text from pipes and a terminal of its own.
 */
#include "tests/e2e/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How long output must stay away before the screen counts as settled, where
// the byte counts cannot tell.
constexpr milliseconds settle_time{200};

// Never negative, because poll takes a negative timeout as "wait for ever". The cast drops
// fractions, so 0.6 ms left already counts as the deadline.
milliseconds left_until(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    return left.count() > 0 ? left : milliseconds{0};
}

// The same environment for every program: a terminal type the emulator
// understands, and UTF-8 text.
void prepare_child_environment() {
    // This runs in the child after fork, so the test's own environment, limits and signal settings
    // stay as they were.
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LESSHISTFILE", "-", 1);
    // Programs the tests end with SIGQUIT or SIGSEGV leave no core files.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // A test runner may have blocked or ignored signals; the program starts clean.
    sigset_t none{};
    // The mask of blocked signals and the choice to ignore a signal both survive exec, so they
    // have to be undone here. SIGKILL and SIGSTOP cannot be changed and are left out below.
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int number = 1; number < NSIG; ++number) {
        if (number != SIGKILL && number != SIGSTOP) {
            std::signal(number, SIG_DFL);
        }
    }
}

[[noreturn]] void exec_program(const std::string& program,
                               const std::vector<std::string>& arguments) {
    // The array only points into the caller's strings, which stay alive because exec either
    // replaces the process or ends it. execvp needs the null pointer as its end mark.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    // Reached only when execvp failed. 127 is what a shell reports for a command it cannot find,
    // and _exit leaves out the exit handlers and stdio buffers that fork copied from the test.
    _exit(127);
}

// Unpacks what wait4 returned. The exit code has a meaning only after a normal exit and the signal
// only after a kill, so the other one stays 0. CPU time is user plus system: 1 s 200000 us and 0 s
// 300000 us give 1.5.
ExitStatus status_from(int raw, const rusage& usage) {
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : 0;
    status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    status.max_resident_kib = usage.ru_maxrss;
    status.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return status;
}

// One of the process's counts of bytes read or written ("rchar:" or
// "wchar:"), all files together.
std::optional<std::uint64_t> io_count(pid_t pid, std::string_view name) {
    // Each line is a name with its colon and a number, so the name asked for must carry the colon
    // too. A file that cannot be read ends the loop at once and gives nothing.
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value) {
        if (field == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The count covers reads from files as well as from the terminal, so it is of use only relative to
// an earlier value.
std::optional<std::uint64_t> bytes_read_by(pid_t pid) {
    return io_count(pid, "rchar:");
}

std::optional<std::uint64_t> bytes_written_by(pid_t pid) {
    return io_count(pid, "wchar:");
}

// The process sleeps in a call that waits for input.
bool blocked_waiting(pid_t pid) {
    // The second field is the program's name in parentheses, which may itself hold spaces and
    // parentheses. Searching from the end finds the true close: in "42 (a) b) S 1" the last ") "
    // is the one before the state S.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end_of_name = line.rfind(") ");
    if (end_of_name == std::string::npos || line.size() < end_of_name + 3 ||
        line[end_of_name + 2] != 'S') {
        return false;
    }
    // The file begins with the number of the system call the process is blocked in. For a running
    // process it begins with a word instead, so reading a number fails and the answer is no.
    std::ifstream syscall_file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    if (!(syscall_file >> number)) {
        return false;
    }
    // Sleep alone is not enough: a program in a timed sleep or waiting for a child is asleep too,
    // but not for input.
    constexpr std::array<long, 7> waits = {SYS_read,   SYS_ppoll,      SYS_pselect6,   SYS_poll,
                                           SYS_select, SYS_epoll_wait, SYS_epoll_pwait};
    for (const long wait : waits) {
        if (number == wait) {
            return true;
        }
    }
    return false;
}

// xterm sends the modifier bits plus one. Ctrl+Right (1, 'C', 4) becomes ESC [1;5C, plain Delete
// (3, '~', 0) becomes ESC [3~, and plain Up drops its number and becomes ESC [A.
std::string csi_key(int number, char final_byte, int modifiers) {
    std::string bytes = "\x1b[";
    if (modifiers != 0) {
        bytes += std::to_string(number) + ";" + std::to_string(modifiers + 1);
    } else if (final_byte == '~') {
        bytes += std::to_string(number);
    }
    bytes += final_byte;
    return bytes;
}

}  // namespace

std::string key_bytes(std::string_view name) {
    if (name.size() == 1) {
        return std::string(name);
    }
    int modifiers = 0;  // xterm's bits: shift 1, alt 2, ctrl 4
    std::string_view rest = name;
    // Rounds go on until one strips nothing, so the prefixes may come in any order.
    // "Ctrl+Shift+F5" loses Ctrl+ in the first round and Shift+ in the second, leaving "F5" with
    // modifiers 5. A prefix with nothing after it is not stripped.
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prefix, bit] : {std::pair<std::string_view, int>{"Shift+", 1},
                                          std::pair<std::string_view, int>{"Alt+", 2},
                                          std::pair<std::string_view, int>{"Ctrl+", 4}}) {
            if (rest.substr(0, prefix.size()) == prefix && rest.size() > prefix.size()) {
                modifiers |= bit;
                rest.remove_prefix(prefix.size());
                more = true;
            }
        }
    }
    // Ctrl keeps the low five bits, so 'x' (0x78) becomes 0x18, and Alt puts ESC in front of the
    // result. A single character with Shift matches nothing further down and ends in the
    // exception.
    if (rest.size() == 1 && (modifiers & 1) == 0) {
        std::string bytes(1, rest[0]);
        if ((modifiers & 4) != 0) {
            bytes[0] = static_cast<char>(rest[0] & 0x1F);
        }
        return (modifiers & 2) != 0 ? "\x1b" + bytes : bytes;
    }
    struct Named {
        std::string_view name;
        int number;
        char final_byte;
    };
    constexpr std::array<Named, 22> keys = {{
        {"Up", 1, 'A'},   {"Down", 1, 'B'}, {"Right", 1, 'C'},  {"Left", 1, 'D'},
        {"Home", 1, 'H'}, {"End", 1, 'F'},  {"Insert", 2, '~'}, {"Delete", 3, '~'},
        {"PgUp", 5, '~'}, {"PgDn", 6, '~'}, {"F1", 1, 'P'},     {"F2", 1, 'Q'},
        {"F3", 1, 'R'},   {"F4", 1, 'S'},   {"F5", 15, '~'},    {"F6", 17, '~'},
        {"F7", 18, '~'},  {"F8", 19, '~'},  {"F9", 20, '~'},    {"F10", 21, '~'},
        {"F11", 23, '~'}, {"F12", 24, '~'},
    }};
    for (const Named& key : keys) {
        if (key.name == rest) {
            // Plain F1 to F4 have the short form ESC O P to ESC O S. With a modifier they take the
            // general form, so Shift+F1 is ESC [1;2P.
            if (key.final_byte >= 'P' && key.final_byte <= 'S' && modifiers == 0) {
                return std::string("\x1bO") + key.final_byte;
            }
            return csi_key(key.number, key.final_byte, modifiers);
        }
    }
    // These keys have no place for a modifier parameter; only Alt can be shown, as a leading ESC.
    // Shift+Tab or Ctrl+Enter therefore throws.
    if (modifiers == 0 || modifiers == 2) {
        const std::string prefix = modifiers == 2 ? "\x1b" : "";
        if (rest == "Esc") {
            return prefix + "\x1b";
        }
        if (rest == "Enter") {
            return prefix + "\r";
        }
        if (rest == "Tab") {
            return prefix + "\t";
        }
        if (rest == "Backspace") {
            return prefix + "\x7f";
        }
        if (rest == "Space") {
            return prefix + " ";
        }
    }
    throw std::invalid_argument("no such key: " + std::string(name));
}

TerminalSession::TerminalSession(const std::string& program, int rows, int columns,
                                 std::vector<std::string> arguments)
    : screen_(rows, columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The size is given before the program exists, so its first question about the window already
    // gets the right answer.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    // Both descriptors vanish from the child at exec, while the copies made by dup2 stay. The
    // program thus holds no master side, and closing the test's one really hangs up the terminal.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Taken before fork, while the program cannot have changed anything yet.
    tcgetattr(slave_, &initial_mode_);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        // Only a session leader without a controlling terminal can take one, so setsid must come
        // before TIOCSCTTY. With it the program gets the signals for a changed window and a
        // hang-up.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
        prepare_child_environment();
        exec_program(program, arguments);
    }
    // The test keeps the terminal's other side open too: it can then tell
    // what the program has not read yet, and read the mode after it ended.
}

TerminalSession::~TerminalSession() {
    // A program already reaped is not signalled, since its number may belong to another process by
    // now. The blocking reap leaves no zombie behind.
    if (running() && pid_ > 0) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) {
        close(master_);
    }
    if (slave_ >= 0) {
        close(slave_);
    }
}

// SGR mouse reports count from 1 and put the column first, so row 2, column 4 gives ESC [<0;5;3M
// for the press and the same with a small m for the release.
std::string click_bytes(int row, int column) {
    const std::string cell = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    return "\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m";
}

// Button 64 is a turn up and 65 a turn down; a wheel turn has no release.
std::string wheel_bytes(int row, int column, bool down) {
    return std::string("\x1b[<") + (down ? "65;" : "64;") + std::to_string(column + 1) + ";" +
           std::to_string(row + 1) + "M";
}

namespace {

// Whether the last of "ESC [ ? mode h" and "ESC [ ? mode l" in `output` sets it.
bool mode_set(const std::string& output, int mode) {
    const std::string stem = "\x1b[?" + std::to_string(mode);
    const std::size_t on = output.rfind(stem + "h");
    const std::size_t off = output.rfind(stem + "l");
    // A missing "off" is tested on its own because npos is the largest value and would never be
    // less than `on`.
    return on != std::string::npos && (off == std::string::npos || off < on);
}

}  // namespace

// Judged from the output read so far, so a test should first wait for the program to have started
// up.
bool TerminalSession::reports_mouse() const {
    return (mode_set(output_, 1000) || mode_set(output_, 1002)) && mode_set(output_, 1006);
}

void TerminalSession::send(std::string_view bytes) {
    if (master_ < 0) {
        return;
    }
    if (const auto read_so_far = bytes_read_by(pid_)) {
        // Input may still be queued from an earlier send, so the goal grows from the larger value.
        // With 1000 bytes read, sending 3 sets 1003, and sending 2 more before the program reads
        // sets 1005. Noted before the write, or bytes taken at once would be counted twice.
        input_goal_ = std::max(input_goal_, *read_so_far) + bytes.size();
    }
    while (!bytes.empty()) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EAGAIN) {
            pump(milliseconds{5});  // the program's input is full: let it read
        } else if (!(written < 0 && errno == EINTR)) {
            return;
        }
    }
}

bool TerminalSession::pump(milliseconds wait) {
    if (master_ < 0) {
        return false;
    }
    pollfd readable{master_, POLLIN, 0};
    // Silence is not the end of the output, so a timeout answers true.
    if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) {
        return true;
    }
    std::array<char, 8192> buffer{};
    for (;;) {
        const ssize_t count = read(master_, buffer.data(), buffer.size());
        // The test's own slave side keeps the terminal alive after the program ends, so the waits
        // learn of that end from reap and not from here.
        if (count <= 0) {
            return count < 0 && (errno == EAGAIN || errno == EINTR);
        }
        const std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
        output_ += chunk;
        screen_.feed(chunk);
        last_output_ = Clock::now();
        readable.revents = 0;
        // Only the first poll waits; from here on the loop takes just what is already there.
        if (poll(&readable, 1, 0) <= 0) {
            return true;
        }
    }
}

bool TerminalSession::reap(bool block) {
    // A process can be collected only once, so the first result is kept and every later call
    // answers from it.
    if (status_) {
        return true;
    }
    int raw = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &raw, block ? 0 : WNOHANG, &usage);
    if (done == pid_) {
        status_ = status_from(raw, usage);
        return true;
    }
    return false;
}

bool TerminalSession::wait_until(const std::function<bool(const VtermScreen&)>& condition,
                                 milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        // Tried before any reading, so a screen that already fits returns at once. It can also see
        // a half-drawn screen, so a condition should name enough to tell a finished one.
        if (condition(screen_)) {
            return true;
        }
        const milliseconds left = left_until(end);
        if (left.count() == 0) {
            return false;
        }
        if (!running() || reap(false)) {
            // The last output may have come between the previous pump and the exit, so it is read
            // before the final answer.
            pump(milliseconds{0});
            return condition(screen_);
        }
        // Short steps, so that the end of a silent program is noticed well before the deadline.
        pump(std::min(left, milliseconds{20}));
    }
}

bool TerminalSession::wait_for_text(int row, std::string_view text, milliseconds deadline) {
    return wait_until(
        [row, text](const VtermScreen& screen) {
            return screen.row_text(row).find(text) != std::string::npos;
        },
        deadline);
}

bool TerminalSession::program_waits_for_input() const {
    int unread = 0;
    // Bytes still in the terminal's input queue mean the program has not taken everything. This is
    // asked on the slave side, where the program reads.
    if (ioctl(slave_, FIONREAD, &unread) != 0 || unread != 0) {
        return false;
    }
    const auto read_so_far = bytes_read_by(pid_);
    if (read_so_far && *read_so_far < input_goal_) {
        return false;  // some input is still on its way through the terminal
    }
    return blocked_waiting(pid_);
}

bool TerminalSession::wait_idle(milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    for (;;) {
        pump(milliseconds{0});
        // A program that has ended counts as idle, since its screen can no longer change.
        if (!running() || reap(false)) {
            pump(milliseconds{0});
            return true;
        }
        if (program_waits_for_input()) {
            // The terminal hands on what the program wrote a little after its
            // write returned, so the program may already wait while some of
            // its output is still on the way. All of it has come once as many
            // bytes arrived as it wrote; when it also wrote to files, only a
            // quiet spell tells.
            const auto written = bytes_written_by(pid_);
            // Before any resize the mark is 0, so a program that has not written a single byte is
            // held here as well.
            if (written && *written <= repainted_after_) {
                // A resize was made but the program has not answered it yet:
                // it may not even have heard of it.
                pump(std::min(left_until(end), milliseconds{1}));
                // The continue below skips the deadline check at the end of the loop, so it is
                // made here.
                if (left_until(end).count() == 0) {
                    return false;
                }
                continue;
            }
            // With 5000 bytes written and 4800 received, 200 are still on the way and the quiet
            // spell below decides.
            if (written && *written <= output_.size()) {
                return true;
            }
            const std::size_t before = output_.size();
            pump(std::min(left_until(end), settle_time));
            // The wait ends early when output comes, so an equal size means the whole spell was
            // quiet. The program must still be waiting, or it may be about to draw.
            if (output_.size() == before && program_waits_for_input()) {
                return true;
            }
            continue;
        }
        const milliseconds left = left_until(end);
        if (left.count() == 0) {
            return false;
        }
        pump(std::min(left, milliseconds{1}));
    }
}

void TerminalSession::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The system tells the program only of a change of size.
    const bool changed = rows != screen_.rows() || columns != screen_.columns();
    // The emulator first, as a real terminal resizes before the program hears of it.
    screen_.resize(rows, columns);
    // Every change is answered with a repaint; until then the program is not
    // idle. Counted before the program can hear of it, so that the answer
    // always lies beyond the count.
    if (changed) {
        // If the program had written 5000 bytes, wait_idle does not answer true for a running
        // program until the count passes 5000.
        repainted_after_ = bytes_written_by(pid_).value_or(0);
    }
    // The kernel stores the new size and sends SIGWINCH to the terminal's foreground process
    // group.
    ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::send_signal(int number) {
    kill(pid_, number);
}

void TerminalSession::hang_up() {
    // Output not yet read is lost with the master side, so it is taken first. The -1 then turns
    // later calls of send and pump into no-ops and keeps the destructor from closing twice.
    pump(milliseconds{0});
    close(master_);
    master_ = -1;
}

std::optional<ExitStatus> TerminalSession::wait_exit(milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (!reap(false)) {
        const milliseconds left = left_until(end);
        if (left.count() == 0) {
            return std::nullopt;
        }
        if (master_ >= 0) {
            // Reading must go on while waiting: a program blocked on a full terminal buffer would
            // never get to its exit.
            pump(std::min(left, milliseconds{10}));
        } else {
            // poll skips a negative descriptor, so after a hang-up this is simply a short sleep.
            pollfd none{-1, 0, 0};
            poll(&none, 1, static_cast<int>(std::min(left, milliseconds{10}).count()));
        }
    }
    pump(milliseconds{0});
    return status_;
}

termios TerminalSession::terminal_mode() const {
    termios mode{};
    // Asked on the slave side, which the test holds open, so the mode outlives the program.
    tcgetattr(slave_, &mode);
    return mode;
}

// Compared field by field, because comparing whole structures would also compare padding bytes.
// Line speeds are not part of the answer.
bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

CapturedRun run_captured(const std::string& program, bool input_is_terminal,
                         bool output_is_terminal, milliseconds deadline) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    std::array<int, 2> out_pipe{};
    std::array<int, 2> err_pipe{};
    if (pipe(out_pipe.data()) != 0 || pipe(err_pipe.data()) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        // Without a terminal the program finds its input at its end at once instead of waiting for
        // someone to type.
        const int null_input = open("/dev/null", O_RDONLY);
        dup2(input_is_terminal ? slave : null_input, STDIN_FILENO);
        dup2(output_is_terminal ? slave : out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        // The pipe ends were made without close-on-exec and have to be closed by hand. A
        // descriptor numbered 0 to 2 is one of the standard streams by now and must stay open.
        for (const int fd :
             {master, slave, null_input, out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            if (fd > STDERR_FILENO) {
                close(fd);
            }
        }
        prepare_child_environment();
        exec_program(program, {});
    }
    // A pipe reports its end only when every writing side is closed, so the parent gives up its
    // copies.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(slave);  // the terminal's output ends when the program's copy closes
    CapturedRun run;
    const auto end = Clock::now() + deadline;
    std::array<pollfd, 3> sources = {pollfd{out_pipe[0], POLLIN, 0}, pollfd{err_pipe[0], POLLIN, 0},
                                     pollfd{master, POLLIN, 0}};
    // Pipe and terminal share one text, so standard output lands in the same place whichever of
    // the two it was given.
    std::array<std::string*, 3> sinks = {&run.standard_output, &run.standard_error,
                                         &run.standard_output};
    int raw = 0;
    rusage usage{};
    bool done = false;
    while (!done) {
        // A program past its deadline is killed, but the loop still runs until wait4 has collected
        // it, so its status shows the signal.
        if (left_until(end).count() == 0) {
            kill(pid, SIGKILL);
        }
        // At most 10 ms, so an exit is noticed even when no stream has anything to say.
        poll(sources.data(), sources.size(), 10);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if ((sources[i].revents & (POLLIN | POLLHUP)) != 0) {
                std::array<char, 4096> buffer{};
                const ssize_t count = read(sources[i].fd, buffer.data(), buffer.size());
                if (count > 0) {
                    sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
                } else {
                    // A closed pipe reads as 0 and a closed terminal as an error; both end up
                    // here, and poll ignores the entry from then on.
                    sources[i].fd = -1;  // that stream is finished
                }
            }
        }
        done = wait4(pid, &raw, WNOHANG, &usage) == pid;
    }
    // What is left once the program has gone.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::array<char, 4096> buffer{};
        ssize_t count = 0;
        // The program may have written just before it ended, after the last round of reading. The
        // zero timeout takes what is there without waiting for more.
        while (sources[i].fd >= 0 && poll(&sources[i], 1, 0) > 0 &&
               (count = read(sources[i].fd, buffer.data(), buffer.size())) > 0) {
            sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    run.status = status_from(raw, usage);
    // Closed through the original variables, since entries in `sources` may have been set to -1.
    for (const int fd : {out_pipe[0], err_pipe[0], master}) {
        close(fd);
    }
    return run;
}

}  // namespace e2e
