/*
 * Keeps the screen as one array of cells, row after row, and turns drawing calls into cell writes
 * at the cursor or inside a window. Characters go in through store, while scrolls and restored
 * cells are copied straight into place. Whatever writes cells also marks their rows as touched,
 * and scrolls are logged besides, so that a backend can replay the scrolls and then compare the
 * touched rows alone. clear_scroll_log empties both records together and so starts the next round.
 */
#include "console/screen/screen.h"

#include <algorithm>

#include "console/text/code_page_437.h"
#include "console/text/text_width.h"
#include "console/text/utf8.h"

namespace console {

namespace {

constexpr char32_t replacement = 0xFFFD;

}  // namespace

Screen::Screen(ScreenSize size)
    : size_(size),
      cells_(static_cast<std::size_t>(size.rows * size.columns)),
      touched_rows_(static_cast<std::size_t>(size.rows), 1) {}

void Screen::resize(ScreenSize size) {
    if (size == size_) {
        return;
    }
    std::vector<Cell> cells(static_cast<std::size_t>(size.rows * size.columns));
    const int rows = std::min(size.rows, size_.rows);
    const int columns = std::min(size.columns, size_.columns);
    for (int row = 0; row < rows; ++row) {
        const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 0));
        const auto to = cells.begin() + static_cast<std::ptrdiff_t>(row * size.columns);
        std::copy_n(from, columns, to);
        // A wide character cut in half by the new right edge leaves a blank.
        Cell& last = to[columns - 1];
        // The width test comes first because from[columns] lies within the old row only if that
        // row was longer. Going from 80 columns to 40, a right half in old column 40 means that
        // column 39 holds its left half.
        if (columns < size_.columns && from[columns].character == Cell::wide_tail) {
            last = Cell{U' ', last.attribute};
        }
    }
    // The size changes only after the copying, because index() finds the old rows by the old
    // width.
    size_ = size;
    cells_ = std::move(cells);
    touched_rows_.assign(static_cast<std::size_t>(size.rows), 1);
    scroll_log_overflowed_ = true;  // the logged scrolls were of the old size
    set_cursor(cursor_.row, cursor_.column);
}

void Screen::set_cursor(int row, int column) {
    cursor_.row = std::clamp(row, 0, size_.rows - 1);
    cursor_.column = std::clamp(column, 0, size_.columns - 1);
}

// Leaves the cursor and the touched rows alone: the callers mark the row. Only the target counts
// as written, not a neighbour blanked on the way.
void Screen::store(int row, int column, const Cell& cell) {
    Cell& target = cells_[index(row, column)];
    // Overwriting a right half leaves its left half without a partner, so that one becomes a blank
    // in its own colours.
    if (target.character == Cell::wide_tail && column > 0) {
        Cell& head = cells_[index(row, column - 1)];
        head = Cell{U' ', head.attribute};
    }
    if (column + 1 < size_.columns && target.character != Cell::wide_tail) {
        Cell& next = cells_[index(row, column + 1)];
        if (next.character == Cell::wide_tail && cell.character != Cell::wide_tail) {
            next = Cell{U' ', next.attribute};
        }
    }
    target = cell;
    ++cells_written_;
}

void Screen::put_cell(std::uint8_t character, std::uint8_t attribute, int count) {
    // The copies run along the row from the cursor and stop at its end.
    const int last = std::min(size_.columns, cursor_.column + count);
    // The row counts as touched even when a count of zero or less writes nothing.
    touch(cursor_.row);
    const Cell cell{code_page_437_glyphs[character], attribute};
    for (int column = cursor_.column; column < last; ++column) {
        store(cursor_.row, column, cell);
    }
}

void Screen::put_character(char32_t character, std::uint8_t attribute, int count) {
    const int width = character_width(character);
    touch(cursor_.row);
    if (width == 0) {
        if (count > 0 && cursor_.column > 0) {
            add_mark(cursor_.row, cursor_.column - 1, character);
        }
        return;
    }
    int column = cursor_.column;
    for (int copy = 0; copy < count && column < size_.columns; ++copy) {
        // With 80 columns and the cursor in column 77, two copies of a wide character fill 77 and
        // 78, then leave a blank in 79, where only one cell remains.
        if (width == 2 && column + 1 < size_.columns) {
            store(cursor_.row, column, Cell{character, attribute});
            store(cursor_.row, column + 1, Cell{Cell::wide_tail, attribute});
        } else {
            store(cursor_.row, column, Cell{width == 2 ? U' ' : character, attribute});
        }
        column += width;
    }
}

void Screen::add_mark(int row, int column, char32_t mark) {
    Cell* cell = &cells_[index(row, column)];
    // Marks are kept with the left half, the cell that holds the character.
    if (cell->character == Cell::wide_tail && column > 0) {
        cell = &cells_[index(row, column - 1)];
    }
    const auto free = std::find(cell->marks.begin(), cell->marks.end(), char32_t{0});
    if (free != cell->marks.end()) {
        *free = mark;  // further marks on one character are left out
        ++cells_written_;
    }
}

int Screen::put_text(std::string_view text, std::uint8_t attribute, int width) {
    touch(cursor_.row);
    // A negative width counts as 0, so nothing is drawn and 0 is returned.
    const int end = std::min(size_.columns, cursor_.column + std::max(width, 0));
    int column = cursor_.column;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t character = 0;
        const std::size_t length = decode_utf8(text, pos, character);
        // A length of 0 means no character could be decoded: one byte is passed over, which keeps
        // the loop moving, and shows as one replacement sign.
        pos += length == 0 ? 1 : length;
        if (length == 0) {
            character = replacement;
        }
        const int cells = character_width(character);
        // Tested before the room left, so a mark still joins a character that filled the last
        // cell. A mark with nothing drawn before it in this call is dropped, as the cell to its
        // left belongs to other text.
        if (cells == 0) {
            if (column > cursor_.column) {
                add_mark(cursor_.row, column - 1, character);
            }
            continue;
        }
        // In a width of 5, a third wide character would need cells 4 and 5: cell 4 gets a blank
        // and the result is 5. A narrow character gets here only when no cell is left.
        if (column + cells > end) {
            if (column < end) {
                store(cursor_.row, column++, Cell{U' ', attribute});
            }
            break;
        }
        store(cursor_.row, column, Cell{character, attribute});
        if (cells == 2) {
            store(cursor_.row, column + 1, Cell{Cell::wide_tail, attribute});
        }
        column += cells;
    }
    return column - cursor_.column;
}

// Goes around store, which would blank a right half already put back when its left half follows.
// The caller restores both halves of a wide character itself.
void Screen::restore_cell(int row, int column, const Cell& cell) {
    touch(row);
    cells_[index(row, column)] = cell;
    ++cells_written_;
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
    // Starts from the cell already there to keep its attribute, since teletype output brings no
    // colours of its own.
    Cell cell = cells_[index(cursor_.row, cursor_.column)];
    cell.character = code_page_437_glyphs[character];
    cell.marks = {};
    store(cursor_.row, cursor_.column, cell);
    touch(cursor_.row);
    if (++cursor_.column == size_.columns) {
        // The column goes back first, so a scroll in line_feed takes its fill from column 0 of the
        // last row.
        cursor_.column = 0;
        line_feed();
    }
}

void Screen::line_feed() {
    if (cursor_.row < size_.rows - 1) {
        ++cursor_.row;
        return;
    }
    // Below the last row the whole screen moves up, the new row taking the
    // attribute of the cell under the cursor, as the PC's teletype output does.
    const std::uint8_t fill = cells_[index(cursor_.row, cursor_.column)].attribute;
    scroll_up(0, 0, size_.rows - 1, size_.columns - 1, 1, fill);
}

// The text must hold a '$', the only thing that ends the loop; the '$' itself is not shown.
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
    top = std::clamp(top, 0, size_.rows - 1);
    bottom = std::clamp(bottom, 0, size_.rows - 1);
    left = std::clamp(left, 0, size_.columns - 1);
    right = std::clamp(right, 0, size_.columns - 1);
    // A window turned inside out changes nothing and is not logged.
    if (top > bottom || left > right) {
        return;
    }
    const int height = bottom - top + 1;
    // A shift of the full height puts every source row outside the window, so all its rows are
    // blanked.
    if (lines == 0 || lines >= height || -lines >= height) {
        lines = height;
    }
    const int shift = lines < 0 ? -lines : lines;
    for (int step = 0; step < height; ++step) {
        // Moving up walks the rows downward so that no source row is overwritten
        // before it is copied; moving down walks them upward.
        const int row = lines > 0 ? top + step : bottom - step;
        // Moving rows 2 to 5 up by one copies 3, 4 and 5 into 2, 3 and 4; row 5 would come from
        // row 6, outside the window, and is filled.
        const int source = lines > 0 ? row + shift : row - shift;
        touch(row);
        const int width = right - left + 1;
        if (source >= top && source <= bottom) {
            std::copy_n(&cells_[index(source, left)], width, &cells_[index(row, left)]);
        } else {
            std::fill_n(&cells_[index(row, left)], width, Cell{U' ', fill});
        }
        cells_written_ += static_cast<std::uint64_t>(width);
    }
    // The window is logged as clamped, and a full blanking as 0 lines, which the terminal painter
    // does not replay.
    log_scroll(ScrollRecord{top, left, bottom, right, shift == height ? 0 : lines, fill});
}

// Once the log is full, further scrolls are only flagged. Replaying just the first ones would not
// lead to the present screen, so the painter then replays none and relies on the touched rows.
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
    std::fill(touched_rows_.begin(), touched_rows_.end(), std::uint8_t{0});
}

}  // namespace console
