/*
 * Clears or shifts screen rows 1 to 23 with console scrolls, leaving the status row untouched.
 */
#include "viewer/window.h"

namespace viewer {

void window_clear_and_banner(Viewer& viewer) {
    // A count of 0 blanks the whole window instead of moving it.
    viewer.console.scroll_down(window_top, 0, window_bottom, last_column, 0,
                               viewer.state.current_attribute);
    for (int column = 0; column <= last_column; ++column) {
        viewer.console.set_cursor(banner_row, column);
        viewer.console.put_cell(viewer.banner[static_cast<std::size_t>(column)], bright_attribute,
                                1);
    }
}

void scroll_window_up_one_line(Viewer& viewer) {
    viewer.console.scroll_up(window_top, 0, window_bottom, last_column, 1,
                             viewer.state.current_attribute);
}

// Row 23's old text is lost and row 1 comes free, the reverse of scrolling up.
void scroll_window_down_one_line(Viewer& viewer) {
    viewer.console.scroll_down(window_top, 0, window_bottom, last_column, 1,
                               viewer.state.current_attribute);
}

}  // namespace viewer
