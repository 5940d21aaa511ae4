// The program entry: the viewer on the terminal it was started in.

#include <unistd.h>
#include <cstdio>

#include "console/files/posix_files.h"
#include "console/screen/console.h"
#include "console/terminal/die_by_signal.h"
#include "console/terminal/terminal_backend.h"
#include "document/image.h"
#include "main_loop.h"
#include "viewer.h"

int main() {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::fputs("viewer: standard input and output must be a terminal\n", stderr);
        return 1;
    }
    int ending_signal = 0;
    {
        console::TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO);
        if (!backend.ok()) {
            std::fputs("viewer: cannot set the terminal's mode\n", stderr);
            return 1;
        }
        console::PosixFiles files;
        console::Console console(backend, files);
        viewer::Viewer viewer{console, document::shipped_image(), document::shipped_banner()};
        viewer::run_viewer(viewer);
        backend.restore();
        ending_signal = backend.ending_signal();
    }
    if (ending_signal != 0) {
        console::die_by_signal(ending_signal);
    }
    return 0;
}
