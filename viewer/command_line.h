#pragma once

#include <span>
#include <string>
#include <string_view>

namespace viewer {

// What the program does with its command line. The viewer takes no arguments:
// with none it runs; --help and --version print and end; anything else is
// refused rather than ignored.
struct CommandLine {
    enum class Action { run, print, refuse };
    Action action = Action::run;
    std::string text;  // for print, to stdout; for refuse, the line for stderr
    int status = 0;    // the exit status when it does not run
};

// `arguments` leaves out the program's own name (argv[0]); `program` is the
// name the viewer is installed under.
CommandLine read_command_line(std::span<const char* const> arguments, std::string_view program,
                              std::string_view version);

}  // namespace viewer
