#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace console {

// Another program to run on the program's terminal.
struct ProgramRun {
    // The argument vector; the first names the program, looked up on PATH.
    std::vector<std::string> arguments;
    // Variables set for the program alone, over the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Shown on the terminal once the program has ended, until a key is
    // pressed, so that its last output can be read; empty for none.
    std::string pause_prompt;
};

// How the program ended.
struct ProgramEnd {
    enum class Kind { exited, signalled, not_started };
    Kind kind = Kind::not_started;
    int code = 0;  // the exit status, the signal's number, or why it did not start (errno)

    friend bool operator==(const ProgramEnd&, const ProgramEnd&) = default;
};

// Starts `run` in this process group with the signals' default actions, and
// waits for it to end. Meanwhile Ctrl+C and Ctrl+\ are the program's alone
// (this process ignores SIGINT and SIGQUIT, as system() does), and Ctrl+Z
// stops both together, as one job, for the shell to continue. The caller has
// given the terminal to the program beforehand. `once_ended` runs when the
// program has ended but before those actions are put back: taking the
// terminal again there leaves no moment in which a late Ctrl+C, still a
// signal in the terminal's own mode, could end this process.
ProgramEnd run_child(const ProgramRun& run, const std::function<void()>& once_ended = {});

// "exited with status 3", "ended by signal 2 (Interrupt)", "could not start:
// No such file or directory".
std::string describe(const ProgramEnd& end);

}  // namespace console
