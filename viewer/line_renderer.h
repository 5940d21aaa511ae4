#pragma once

#include <cstdint>

#include "viewer/viewer.h"

namespace viewer {

// If the bytes at `p` are two hexadecimal digits, sets `current_attribute`
// from them and returns the position after them; otherwise returns `p`.
const std::uint8_t* parse_colour_escape(ViewerState& state, const std::uint8_t* p);

// Draws the line from `p` on row `render_row`, at most 80 cells, following
// its markup. Cells right of the line's end keep what they held.
void render_line(Viewer& viewer, const std::uint8_t* p);

// Draws line `line` on row `render_row` with the first `column_offset` raw
// bytes skipped; a line that ends among them leaves the row alone.
void draw_window_line(Viewer& viewer, int line);

// Draws lines `top_line` onward into the text window; rows past the last
// line stay as they are.
void page_draw(Viewer& viewer);

}  // namespace viewer
