#include "viewer/status_row.h"

namespace viewer {

namespace {

// Writes the lowest `places` digits of `value` at `first` onward, leading zeros included.
void fill_digits(StatusTemplate& status, int first, int places, int value) {
    for (int position = first + places - 1; position >= first; --position) {
        status[static_cast<std::size_t>(position)] = static_cast<std::uint8_t>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

void status_row_draw(Viewer& viewer) {
    ViewerState& state = viewer.state;
    StatusTemplate& status = state.status_template;
    fill_digits(status, row_digits_position, 4, state.top_line + 1);
    // Right reaches Col 1001 and 1021: a fourth digit takes the row's last
    // cell rather than being dropped. (A section jump can go further still;
    // such a Col keeps its lower four digits.)
    const int column = state.column_offset + 1;
    if (column > 999) {
        fill_digits(status, column_digits_position, 4, column);
    } else {
        fill_digits(status, column_digits_position, 3, column);
        status[column_digits_position + 3] = ' ';
    }
    for (int position = 0; position <= last_column; ++position) {
        viewer.console.set_cursor(status_row, position);
        viewer.console.put_cell(status[static_cast<std::size_t>(position)], bright_attribute, 1);
    }
}

}  // namespace viewer

namespace viewer {

void status_notice_draw(Viewer& viewer, std::string_view notice) {
    for (int position = 0; position <= last_column; ++position) {
        const auto index = static_cast<std::size_t>(position);
        const char shown = index < notice.size() ? notice[index] : ' ';
        viewer.console.set_cursor(status_row, position);
        viewer.console.put_cell(static_cast<std::uint8_t>(shown), bright_attribute, 1);
    }
}

}  // namespace viewer
