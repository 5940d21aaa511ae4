/*
 * Returns ReEntry::quit, on which run_viewer leaves its loop and then terminates the console.
 */
#include "viewer/quit_command.h"

namespace viewer {

ReEntry quit_command(Viewer& viewer) {
    viewer.console.scroll_down(status_row, 0, status_row, last_column, 0, normal_attribute);
    viewer.console.set_cursor(window_bottom, 0);
    return ReEntry::quit;
}

}  // namespace viewer
