// The viewer inside tmux, a second terminal emulator independent of libvterm,
// started from an interactive shell with job control, as a user starts it.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tests/e2e/viewer_reference.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program and returns what it wrote to stdout.
std::string output_of(const std::vector<std::string>& argv) {
    // If no pipe can be made, the caller gets the empty string, the same answer as from a program
    // that printed nothing.
    int out[2];
    if (pipe(out) != 0) {
        return "";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard error is left alone, so the program's messages still appear in the test's own
        // output.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output the
        // child copied from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    // The parent has to drop its write end before it reads: read reports the end only once every
    // write end is closed, so the loop below would otherwise never finish.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(out[0]);
    int status = 0;
    // Comes after the reading, because a child with more output than the pipe holds would block in
    // write while the parent waited here. The status is not passed on.
    waitpid(pid, &status, 0);
    return text;
}

// A missing file and an empty one both give the empty string.
std::string read_file(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A tmux server of its own, with one 80 by 25 window running an interactive shell.
class Tmux {
public:
    // The process id in the name gives test processes running side by side separate servers and
    // scratch directories.
    Tmux() : socket_("viewer-smoke-" + std::to_string(getpid())) {
        directory_ = fs::temp_directory_path() / socket_;
        fs::create_directories(directory_);
        // Set before the first tmux call, since the client, the server it starts and the shell
        // inside inherit them. tmux takes from the locale whether text is UTF-8.
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // No tmux configuration, no shell startup files and a fixed prompt make the rows
        // predictable. The -i gives bash the job control that stopping the viewer and fg need.
        tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "smoke",
              "env PS1='$ ' bash --norc --noprofile -i"});
        // The status line would take a row from the pane, and the viewer needs all 25.
        tmux({"set-option", "-g", "status", "off"});
    }
    ~Tmux() {
        // The server is a daemon that outlives the client which started it, so it is ended here,
        // also when a failed ASSERT leaves the test early.
        tmux({"kill-server"});
        fs::remove_all(directory_);
    }
    // A copy would kill the server and remove the directory a second time.
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string tmux(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"tmux", "-L", socket_});
        return output_of(arguments);
    }
    void type_line(const std::string& line) const {
        // With -l the text is typed literally and never looked up as a key name. Enter has to be a
        // key, so it goes in a call of its own.
        tmux({"send-keys", "-t", "smoke", "-l", line});
        tmux({"send-keys", "-t", "smoke", "Enter"});
    }
    void keys(const std::string& names) const { tmux({"send-keys", "-t", "smoke", names}); }

    // The pane's rows, as tmux shows them (trailing blanks dropped).
    std::vector<std::string> rows() const {
        std::vector<std::string> lines;
        std::stringstream text(tmux({"capture-pane", "-p", "-t", "smoke"}));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        // Pads a short or failed capture, so that indexing row 24 stays in bounds.
        lines.resize(25);
        return lines;
    }
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& condition) const {
        const auto end = Clock::now() + e2e::default_deadline;
        while (Clock::now() < end) {
            if (condition(rows())) {
                return true;
            }
            poll(nullptr, 0, 20);  // tmux has no way to wait for a change
        }
        return false;
    }
    bool wait_for_row(int row, const std::string& text) const {
        return wait_until([&](const std::vector<std::string>& lines) {
            return lines[static_cast<std::size_t>(row)].find(text) != std::string::npos;
        });
    }
    std::string dump() const {
        std::string text;
        for (const std::string& line : rows()) {
            text += line + "\n";
        }
        return text;
    }
    const fs::path& directory() const { return directory_; }

    // The process the shell runs in the foreground.
    pid_t shell_child() const {
        const std::string shell = tmux({"display-message", "-p", "-t", "smoke", "#{pane_pid}"});
        // The trip through stoi drops the newline tmux prints after the number, which would spoil
        // the path.
        const std::string pid = std::to_string(std::stoi(shell));
        std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
        // Stays -1 when the shell has no child. The caller must check for that before kill, which
        // takes -1 as every process it may signal.
        pid_t child = -1;
        children >> child;
        return child;
    }

private:
    std::string socket_;
    fs::path directory_;
};

// A row of the viewer's screen as tmux prints it.
std::string row_as_text(const console::Screen& screen, int row) {
    std::string text;
    for (int column = 0; column < console::ScreenSize{}.columns; ++column) {
        text += e2e::glyph(screen.cell(row, column).character);
    }
    // capture-pane drops trailing blanks, so the model's row has to lose them too before the two
    // can be equal.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

::testing::AssertionResult shows_text(const Tmux& tmux, const console::Screen& screen,
                                      int last_row) {
    const std::vector<std::string> rows = tmux.rows();
    for (int row = 0; row <= last_row; ++row) {
        if (rows[static_cast<std::size_t>(row)] != row_as_text(screen, row)) {
            return ::testing::AssertionFailure() << "row " << row << " shows\n"
                                                 << rows[static_cast<std::size_t>(row)] << "\nnot\n"
                                                 << row_as_text(screen, row);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ViewerInTmux, PagesStopsContinuesAndQuitsBackToTheShell) {
    Tmux tmux;
    ASSERT_TRUE(tmux.wait_for_row(0, "$")) << tmux.dump();
    const fs::path before = tmux.directory() / "before";
    const fs::path after = tmux.directory() / "after";
    tmux.type_line("stty -g > " + before.string() + "; " + VIEWER_BINARY);
    ASSERT_TRUE(tmux.wait_for_row(24, "Row=0001,Col=001")) << tmux.dump();
    EXPECT_TRUE(shows_text(tmux, e2e::Reference({}).screen(), 24));

    tmux.keys("NPage");
    tmux.keys("Down");
    // PgDn moves the top line from 0 to 22 and Down to 23, which the status row counts from one as
    // 24.
    ASSERT_TRUE(tmux.wait_for_row(24, "Row=0024")) << tmux.dump();
    const std::vector<console::Key> keys = {{console::scan::page_down, 0},
                                            {console::scan::down, 0}};
    EXPECT_TRUE(shows_text(tmux, e2e::Reference(keys).screen(), 24));

    // Stopped, the shell takes the terminal; continued, the viewer paints
    // its screen again over whatever the shell left.
    const pid_t viewer = tmux.shell_child();
    ASSERT_GT(viewer, 0);
    kill(viewer, SIGTSTP);
    ASSERT_TRUE(tmux.wait_until([](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
            if (row.find("Stopped") != std::string::npos) {
                return true;
            }
        }
        return false;
    })) << tmux.dump();
    tmux.type_line("clear; fg");
    ASSERT_TRUE(tmux.wait_for_row(24, "Row=0024")) << tmux.dump();
    // The status row alone does not prove that the other rows are painted, so the whole screen is
    // polled for. The lambda ignores its argument because shows_text takes a capture itself.
    ASSERT_TRUE(tmux.wait_until([&](const std::vector<std::string>&) {
        return static_cast<bool>(shows_text(tmux, e2e::Reference(keys).screen(), 24));
    })) << tmux.dump();

    // Escape leaves the page on the screen, its last line too, and the
    // shell's prompt on the blank status row.
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.wait_until([](const std::vector<std::string>& rows) {
        return rows[24].rfind("$", 0) == 0;
    })) << tmux.dump();
    EXPECT_TRUE(shows_text(tmux, e2e::Reference(keys, true).screen(), 23));

    // The echo comes first, while $? still holds the viewer's exit code.
    tmux.type_line("echo status=$?; stty -g > " + after.string());
    ASSERT_TRUE(tmux.wait_until([&](const std::vector<std::string>& rows) {
        // The typed command line starts with the prompt as well, so the prompt alone proves
        // nothing; text in the file shows that stty has run.
        return rows[24].rfind("$", 0) == 0 && fs::exists(after) && !read_file(after).empty();
    })) << tmux.dump();
    // Output on the bottom row scrolls the screen: the command ends on row 22, its output on row
    // 23 and the new prompt on row 24.
    EXPECT_EQ(tmux.rows()[23], "status=0");
    EXPECT_EQ(read_file(after), read_file(before));
}

}  // namespace
