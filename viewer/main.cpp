// The program entry: the viewer on the terminal it was started in.

#include <unistd.h>
#include <cstdio>
#include <span>
#include <string>

#include "console/console.h"
#include "console/files/posix_files.h"
#include "console/process/die_by_signal.h"
#include "console/terminal/terminal_backend.h"
#include "project_version.h"
#include "viewer/command_line.h"
#include "viewer/document/image.h"
#include "viewer/main_loop.h"
#include "viewer/screen_terms.h"
#include "viewer/viewer.h"

namespace {

// --help and --version answer on stdout; a failed write (a full disk) is
// reported rather than passed over with status 0.
bool print(const std::string& text) {
    // Output to stdout may be buffered, so a full disk can show only at the flush; checking fputs
    // alone would miss it.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror(VIEWER_PROGRAM_NAME ": cannot write to standard output");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto command_line = viewer::read_command_line(
        std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)),
        VIEWER_PROGRAM_NAME, project::version);
    if (command_line.action == viewer::CommandLine::Action::print) {
        // The command line's own status counts only once its text has been written.
        return print(command_line.text) ? command_line.status : 1;
    }
    if (command_line.action == viewer::CommandLine::Action::refuse) {
        std::fputs(command_line.text.c_str(), stderr);
        return command_line.status;
    }
    // Tested before the backend is created, so redirected input or output ends with a message and
    // the terminal's mode untouched.
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::fputs(VIEWER_PROGRAM_NAME ": standard input and output must be a terminal\n", stderr);
        return 1;
    }
    // Declared outside the block because it must outlive the backend it is read from.
    int ending_signal = 0;
    {
        // The block destroys the console, the files and the backend, in that order, before
        // die_by_signal is called, as a process killed by a signal runs no destructors.
        console::TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO, viewer::screen_terms);
        if (!backend.ok()) {
            std::fputs(VIEWER_PROGRAM_NAME ": cannot set the terminal's mode\n", stderr);
            return 1;
        }
        console::PosixFiles files;
        console::Console console(backend, files);
        viewer::Viewer viewer{console, document::shipped_image(), document::shipped_banner()};
        viewer::run_viewer(viewer);
        backend.restore();
        ending_signal = backend.ending_signal();
    }
    // Zero means that no signal ended the session, and the program exits with status 0.
    if (ending_signal != 0) {
        console::die_by_signal(ending_signal);
    }
    return 0;
}
