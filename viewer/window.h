#pragma once

#include "viewer/viewer.h"

namespace viewer {

// Blanks the text window in `current_attribute` and draws the banner row.
void window_clear_and_banner(Viewer& viewer);

// Moves the text window's contents one row, blanking the freed row in
// `current_attribute`.
void scroll_window_up_one_line(Viewer& viewer);
void scroll_window_down_one_line(Viewer& viewer);

}  // namespace viewer
