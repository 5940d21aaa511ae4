/*
 * Moves the window over the document by changing top_line and column_offset, and tells the main
 * loop through the returned ReEntry how much to redraw. Page and sideways moves leave the drawing
 * to the loop, while single-line moves scroll the screen and draw just the uncovered row. The
 * clamp keeps the last line on the bottom row at the furthest, though go_to_line and searches can
 * set a top line beyond that.
 */
#include "viewer/navigation.h"

#include "viewer/line_renderer.h"
#include "viewer/window.h"

namespace viewer {

namespace {

// The highest top line that still fills the window; negative for documents
// shorter than the window.
int top_line_ceiling(const Viewer& viewer) {
    return viewer.image.lines() - window_rows;
}

bool shorter_than_window(const Viewer& viewer) {
    return top_line_ceiling(viewer) < 0;
}

void set_top_line(Viewer& viewer, int line) {
    viewer.state.top_line = static_cast<std::int16_t>(line);
}

// The top line clamp, worked in full width so that a step past the 16-bit
// range cannot wrap around before it is clamped.
void set_top_line_clamped(Viewer& viewer, int line) {
    // A short document has a negative ceiling, so it is held at 0 before the ceiling is used.
    if (line < 0 || shorter_than_window(viewer)) {
        line = 0;
    } else if (line > top_line_ceiling(viewer)) {
        line = top_line_ceiling(viewer);
    }
    set_top_line(viewer, line);
}

}  // namespace

ReEntry shift_left(Viewer& viewer) {
    const int offset = viewer.state.column_offset - column_step;
    viewer.state.column_offset = static_cast<std::int16_t>(offset < 0 ? 0 : offset);
    return ReEntry::full_redraw;
}

ReEntry shift_right(Viewer& viewer) {
    const int offset = viewer.state.column_offset + column_step;
    // Offsets need not be multiples of 20, as section_jump sets its own: 1010 would go to 1030 and
    // is held at 1020.
    viewer.state.column_offset =
        static_cast<std::int16_t>(offset >= column_ceiling ? column_ceiling : offset);
    return ReEntry::full_redraw;
}

ReEntry go_home(Viewer& viewer) {
    viewer.state.column_offset = 0;
    viewer.state.top_line = 0;
    return ReEntry::recolour_and_redraw;
}

ReEntry go_end(Viewer& viewer) {
    viewer.state.column_offset = 0;
    set_top_line_clamped(viewer, top_line_ceiling(viewer));
    return ReEntry::full_redraw;
}

ReEntry page_up(Viewer& viewer) {
    if (viewer.state.top_line == 0) {
        return ReEntry::key_only;
    }
    set_top_line_clamped(viewer, viewer.state.top_line - page_step);
    return ReEntry::full_redraw;
}

ReEntry page_down(Viewer& viewer) {
    set_top_line_clamped(viewer, viewer.state.top_line + page_step);
    return ReEntry::full_redraw;
}

ReEntry line_up(Viewer& viewer) {
    if (viewer.state.top_line == 0) {
        return ReEntry::key_only;
    }
    --viewer.state.top_line;
    scroll_window_down_one_line(viewer);
    viewer.state.render_row = window_top;
    draw_window_line(viewer, viewer.state.top_line);
    return ReEntry::status_only;
}

ReEntry line_down(Viewer& viewer) {
    // `>=` also covers a top line that go_to_line or a search put past the ceiling.
    if (shorter_than_window(viewer) || viewer.state.top_line >= top_line_ceiling(viewer)) {
        return ReEntry::status_only;
    }
    ++viewer.state.top_line;
    scroll_window_up_one_line(viewer);
    viewer.state.render_row = window_bottom;
    // top_line is at most the ceiling here, so this is at most lines() - 1, the last line.
    draw_window_line(viewer, viewer.state.top_line + window_rows - 1);
    return ReEntry::status_only;
}

}  // namespace viewer
