/*
 * Draws text, frames and blank rows on the console's cells, and saves and restores rows that a
 * window covers. Most of the drawing goes through write_text, which cuts at the right edge and
 * settles where the cursor ends up. Widths of UTF-8 text are taken in columns and turned into
 * bytes before a cut, while labels with a marked letter are handled byte by byte. The functions
 * keep no state; KeptRows holds its copy of the screen for as long as it lives.
 */
#include "tracker/screens/screen_writer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tracker/reports/report_columns.h"

#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

constexpr std::uint8_t horizontal = 0xC4;
constexpr std::uint8_t vertical = 0xB3;
constexpr std::uint8_t top_left = 0xDA;
constexpr std::uint8_t top_right = 0xBF;
constexpr std::uint8_t bottom_left = 0xC0;
constexpr std::uint8_t bottom_right = 0xD9;

}  // namespace

// The column limit is turned into a byte count first, as a character may take several bytes and
// cutting at a plain byte position could split one.
std::string_view within_columns(std::string_view text, std::size_t columns) {
    return text.substr(0, bytes_within_width(text, columns));
}

void write_text(console::Console& console, int row, int column, std::string_view text,
                std::uint8_t attribute) {
    // Starting at or past the right edge would leave no room, or a negative count, for the console
    // to fill.
    if (column >= console.columns()) {
        return;
    }
    console.set_cursor(row, column);
    const int used = console.put_text(text, attribute, console.columns() - column);
    // The console returns the cells used, so 5 cells from column 10 leave the cursor at 14. When
    // nothing was written it stays at the start.
    if (used > 0) {
        console.set_cursor(row, column + used - 1);
    }
}

int write_wrapped(console::Console& console, int row, int column, int width, int rows,
                  std::string_view text, std::uint8_t attribute) {
    if (text.empty()) {
        return 0;
    }
    const std::vector<std::string> lines = wrapped(text, static_cast<std::size_t>(width));
    // Lines beyond the rows allowed are dropped without a sign, and the return value counts the
    // written ones.
    const int used = std::min(rows, static_cast<int>(lines.size()));
    for (int i = 0; i < used; ++i) {
        write_text(console, row + i, column, lines[static_cast<std::size_t>(i)], attribute);
    }
    return used;
}

// The size is kept beside the cells because their position is worked out from the column count
// when they are put back. Both `top` and `bottom` are included and must be rows of the screen.
KeptRows::KeptRows(console::Console& console, int top, int bottom)
    : console_(console),
      top_(top),
      rows_(console.rows()),
      columns_(console.columns()),
      cursor_(console.get_cursor()) {
    for (int row = top; row <= bottom; ++row) {
        const console::Cell* cells = console.screen().row_cells(row);
        cells_.insert(cells_.end(), cells, cells + console.columns());
    }
}

KeptRows::~KeptRows() {
    // The saved cells were laid out for the old width, so after a change of size they would land
    // in the wrong places.
    if (console_.rows() != rows_ || console_.columns() != columns_) {
        console_.repaint_windows();
        return;
    }
    const auto columns = static_cast<std::size_t>(console_.columns());
    // The rows lie one after another in a single vector: at 80 columns cell 165 belongs to the
    // third saved row, column 5.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        console_.restore_cell(top_ + static_cast<int>(i / columns), static_cast<int>(i % columns),
                              cells_[i]);
    }
    console_.set_cursor(cursor_.row, cursor_.column);
}

std::string fitted(std::string_view text, std::size_t width) {
    if (text.size() <= width) {
        return std::string(text);
    }
    constexpr std::string_view more = "...";
    // With no room for any text the sign itself is cut, so a width of 2 gives "..".
    if (width <= more.size()) {
        return std::string(more.substr(0, width));
    }
    // Room for the sign is set aside before looking for a space. "Settings saved now" at width 12
    // keeps "Settings ", is cut at the space and becomes "Settings...".
    std::string_view kept = text.substr(0, width - more.size());
    const auto space = kept.rfind(' ');
    // A single long word is cut where it must be; the sign still shows it.
    if (space != std::string_view::npos && space > 0) {
        kept = kept.substr(0, space);
    }
    return std::string(kept) + std::string(more);
}

void clear_row(console::Console& console, int row, std::uint8_t attribute, int column) {
    console.set_cursor(row, column);
    console.put_cell(' ', attribute, console.columns() - column);
}

void draw_window(console::Console& console, int top, int left, int bottom, int right,
                 std::uint8_t attribute, std::string_view title) {
    const int inside = right - left - 1;
    console.set_cursor(top, left);
    console.put_cell(top_left, attribute, 1);
    console.set_cursor(top, left + 1);
    console.put_cell(horizontal, attribute, inside);
    console.set_cursor(top, right);
    console.put_cell(top_right, attribute, 1);
    for (int row = top + 1; row < bottom; ++row) {
        console.set_cursor(row, left);
        console.put_cell(vertical, attribute, 1);
        console.set_cursor(row, left + 1);
        console.put_cell(' ', attribute, inside);
        console.set_cursor(row, right);
        console.put_cell(vertical, attribute, 1);
    }
    console.set_cursor(bottom, left);
    console.put_cell(bottom_left, attribute, 1);
    console.set_cursor(bottom, left + 1);
    console.put_cell(horizontal, attribute, inside);
    console.set_cursor(bottom, right);
    console.put_cell(bottom_right, attribute, 1);
    if (!title.empty()) {
        // The width counts a blank on each side that parts the title from the frame. "Reports"
        // between columns 22 and 57 has width 9 of 34 inside, so the blanks fall on 35 and 43 and
        // the title starts at 36.
        const int width = static_cast<int>(text_width(title)) + 2;
        const int column = left + 1 + (inside - width) / 2;
        write_text(console, top, column, " ", attribute);
        write_text(console, top, column + 1, title, attribute);
        write_text(console, top, column + width - 1, " ", attribute);
    }
}

// The first `&` is swallowed and colours the byte after it. Each byte takes one cell, so labels
// have to be plain ASCII; in "&File" the F is marked and the text takes four cells.
void write_marked(console::Console& console, int row, int column, std::string_view label,
                  std::uint8_t attribute, std::uint8_t letter_attribute) {
    bool marked = false;
    for (const char byte : label) {
        if (byte == '&' && !marked) {
            marked = true;
            continue;
        }
        write_text(console, row, column++, std::string_view(&byte, 1),
                   marked ? letter_attribute : attribute);
        marked = false;
    }
}

std::string_view::size_type marked_length(std::string_view label) {
    return label.find('&') == std::string_view::npos ? label.size() : label.size() - 1;
}

char marked_letter(std::string_view label) {
    const auto mark = label.find('&');
    // A mark at the very end has no letter after it and counts as none.
    if (mark == std::string_view::npos || mark + 1 >= label.size()) {
        return 0;
    }
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(label[mark + 1])));
}

}  // namespace tracker
