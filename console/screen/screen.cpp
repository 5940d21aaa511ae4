#include "console/screen/screen.h"

#include <algorithm>

namespace console {

void Screen::set_cursor(int row, int column) {
    cursor_.row = std::clamp(row, 0, rows - 1);
    cursor_.column = std::clamp(column, 0, columns - 1);
}

void Screen::put_cell(std::uint8_t character, std::uint8_t attribute, int count) {
    // The copies run along the row from the cursor and stop at its end.
    const int last = std::min(columns, cursor_.column + count);
    touched_rows_[static_cast<std::size_t>(cursor_.row)] = true;
    for (int column = cursor_.column; column < last; ++column) {
        cells_[index(cursor_.row, column)] = Cell{character, attribute};
        ++cells_written_;
    }
}

void Screen::teletype(std::uint8_t character) {
    if (character == '\r') {
        cursor_.column = 0;
        return;
    }
    if (character == '\n') {
        line_feed();
        return;
    }
    cells_[index(cursor_.row, cursor_.column)].character = character;
    touched_rows_[static_cast<std::size_t>(cursor_.row)] = true;
    ++cells_written_;
    if (++cursor_.column == columns) {
        cursor_.column = 0;
        line_feed();
    }
}

void Screen::line_feed() {
    if (cursor_.row < rows - 1) {
        ++cursor_.row;
        return;
    }
    // Below the last row the whole screen moves up, the new row taking the
    // attribute of the cell under the cursor, as the PC's teletype output does.
    const std::uint8_t fill = cells_[index(cursor_.row, cursor_.column)].attribute;
    scroll_up(0, 0, rows - 1, columns - 1, 1, fill);
}

void Screen::print_dollar_string(const std::uint8_t* text) {
    for (; *text != '$'; ++text) {
        teletype(*text);
    }
}

void Screen::scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
    scroll(top, left, bottom, right, lines, fill);
}

void Screen::scroll_down(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
    scroll(top, left, bottom, right, -lines, fill);
}

// `lines` > 0 moves the contents up, < 0 down; 0 blanks the whole window.
void Screen::scroll(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
    top = std::clamp(top, 0, rows - 1);
    bottom = std::clamp(bottom, 0, rows - 1);
    left = std::clamp(left, 0, columns - 1);
    right = std::clamp(right, 0, columns - 1);
    if (top > bottom || left > right) {
        return;
    }
    const int height = bottom - top + 1;
    if (lines == 0 || lines >= height || -lines >= height) {
        lines = height;
    }
    const int shift = lines < 0 ? -lines : lines;
    for (int step = 0; step < height; ++step) {
        // Moving up walks the rows downward so that no source row is overwritten
        // before it is copied; moving down walks them upward.
        const int row = lines > 0 ? top + step : bottom - step;
        const int source = lines > 0 ? row + shift : row - shift;
        touched_rows_[static_cast<std::size_t>(row)] = true;
        const int width = right - left + 1;
        if (source >= top && source <= bottom) {
            std::copy_n(&cells_[index(source, left)], width, &cells_[index(row, left)]);
        } else {
            std::fill_n(&cells_[index(row, left)], width, Cell{' ', fill});
        }
        cells_written_ += static_cast<std::uint64_t>(width);
    }
    log_scroll(ScrollRecord{top, left, bottom, right, shift == height ? 0 : lines, fill});
}

void Screen::log_scroll(const ScrollRecord& record) {
    if (scroll_log_size_ == scroll_log_.size()) {
        scroll_log_overflowed_ = true;
        return;
    }
    scroll_log_[scroll_log_size_++] = record;
}

void Screen::clear_scroll_log() {
    scroll_log_size_ = 0;
    scroll_log_overflowed_ = false;
    touched_rows_.reset();
}

}  // namespace console
