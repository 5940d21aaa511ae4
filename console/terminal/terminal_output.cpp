#include "console/terminal/terminal_output.h"

#include <cstdlib>

#include "console/text/code_page_437.h"
#include "console/text/utf8.h"

namespace console {

namespace {

// A NUL shows as a blank: both are kept as a blank, so that neither is
// repainted as the other.
Cell shown_form(Cell cell) {
    if (cell.character == 0) {
        cell.character = ' ';
    }
    return cell;
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) onto
// the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> ansi_colour = {0, 4, 2, 6, 1, 5, 3, 7};

int foreground_code(std::uint8_t attribute) {
    const int colour = ansi_colour[attribute & 0x07u];
    return ((attribute & 0x08u) != 0 ? 90 : 30) + colour;
}

int background_code(std::uint8_t attribute) {
    return 40 + ansi_colour[(attribute >> 4) & 0x07u];
}

bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80u) != 0;
}

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

}  // namespace

std::string glyph_utf8(std::uint8_t character) {
    std::string out;
    append_utf8(out, character == 0 ? U' ' : code_page_437_glyphs[character]);
    return out;
}

void TerminalPainter::paint(const Screen& screen, Viewport viewport, std::string& out) {
    if (!valid_ || viewport != viewport_) {
        viewport_ = viewport;
        start_fresh(out);
    } else {
        replay_scrolls(screen, out);
    }
    for (int row = viewport_.first_row; row < viewport_.first_row + viewport_.rows; ++row) {
        paint_row(screen, row, out);
    }
    const Position cursor = screen.get_cursor();
    int terminal_row = cursor.row - viewport_.first_row;
    if (terminal_row < 0) {
        terminal_row = 0;
    } else if (terminal_row >= viewport_.rows) {
        terminal_row = viewport_.rows - 1;
    }
    move_to(terminal_row, cursor.column, out);
}

void TerminalPainter::reset_colours(std::string& out) {
    out += "\x1b[0m";
    colours_known_ = false;
}

void TerminalPainter::start_fresh(std::string& out) {
    // Plain colours first, so that the cleared terminal keeps none of ours.
    out += "\x1b[0m\x1b[H\x1b[2J";
    known_.reset();
    colours_known_ = false;
    row_known_ = true;
    column_known_ = true;
    cursor_row_ = 0;
    cursor_column_ = 0;
    valid_ = true;
}

void TerminalPainter::paint_row(const Screen& screen, int row, std::string& out) {
    const int terminal_row = row - viewport_.first_row;
    for (int column = 0; column < Screen::columns; ++column) {
        const std::size_t at = index(row, column);
        const Cell cell = shown_form(screen.cell(row, column));
        if (known_[at] && shown_[at] == cell) {
            continue;
        }
        move_to(terminal_row, column, out);
        set_colours(cell.attribute, out);
        out += glyph_utf8(cell.character);
        shown_[at] = cell;
        known_[at] = true;
        // After the last column terminals differ on where the cursor stands
        // (some hold it there until the next character): only its row is sure.
        if (column + 1 < Screen::columns) {
            cursor_column_ = column + 1;
        } else {
            column_known_ = false;
        }
    }
}

std::optional<std::string> TerminalPainter::unchanged_cells(int terminal_row, int from,
                                                            int to) const {
    // Longer stretches never beat a cursor move.
    constexpr int longest = 8;
    if (!colours_known_ || to - from > longest) {
        return std::nullopt;
    }
    std::string cells;
    for (int column = from; column < to; ++column) {
        const std::size_t at = index(terminal_row + viewport_.first_row, column);
        if (!known_[at] || shown_[at].attribute != colours_) {
            return std::nullopt;
        }
        cells += glyph_utf8(shown_[at].character);
    }
    return cells;
}

// Takes the cheapest way there: a cursor position, a step forward along the
// row, a carriage return (with a line feed for the next row), or sending
// unchanged cells again.
void TerminalPainter::move_to(int terminal_row, int column, std::string& out) {
    if (row_known_ && column_known_ && cursor_row_ == terminal_row && cursor_column_ == column) {
        return;
    }
    std::string best = "\x1b[";
    if (terminal_row > 0 || column > 0) {
        append_number(best, terminal_row + 1);
    }
    if (column > 0) {
        best += ';';
        append_number(best, column + 1);
    }
    best += 'H';
    const auto consider = [&best](const std::string& candidate) {
        if (candidate.size() < best.size()) {
            best = candidate;
        }
    };
    const auto forward = [](int columns) {
        std::string step;
        if (columns > 0) {
            step = "\x1b[";
            if (columns > 1) {
                append_number(step, columns);
            }
            step += 'C';
        }
        return step;
    };
    // A line feed from a row above the last one only moves down: no scroll
    // region is ever left set.
    const bool same_row = row_known_ && cursor_row_ == terminal_row;
    const bool next_row = row_known_ && cursor_row_ + 1 == terminal_row;
    if (same_row && column_known_ && column > cursor_column_) {
        consider(forward(column - cursor_column_));
        if (const auto cells = unchanged_cells(terminal_row, cursor_column_, column)) {
            consider(*cells);
        }
    }
    if (same_row || next_row) {
        const std::string start = same_row ? "\r" : "\r\n";
        consider(start + forward(column));
        if (const auto cells = unchanged_cells(terminal_row, 0, column)) {
            consider(start + *cells);
        }
    }
    out += best;
    row_known_ = true;
    column_known_ = true;
    cursor_row_ = terminal_row;
    cursor_column_ = column;
}

void TerminalPainter::set_colours(std::uint8_t attribute, std::string& out) {
    if (colours_known_ && colours_ == attribute) {
        return;
    }
    std::string parts;
    const auto add = [&parts](int code) {
        if (!parts.empty()) {
            parts += ';';
        }
        append_number(parts, code);
    };
    if (!colours_known_) {
        add(0);
        add(foreground_code(attribute));
        add(background_code(attribute));
        if (blinks(attribute)) {
            add(5);
        }
    } else {
        if (foreground_code(attribute) != foreground_code(colours_)) {
            add(foreground_code(attribute));
        }
        if (background_code(attribute) != background_code(colours_)) {
            add(background_code(attribute));
        }
        if (blinks(attribute) != blinks(colours_)) {
            add(blinks(attribute) ? 5 : 25);
        }
    }
    out += "\x1b[";
    out += parts;
    out += 'm';
    colours_known_ = true;
    colours_ = attribute;
}

bool TerminalPainter::replayable(const ScrollRecord& scroll) const {
    const int height = scroll.bottom - scroll.top + 1;
    return scroll.left == 0 && scroll.right == Screen::columns - 1 && scroll.lines != 0 &&
           std::abs(scroll.lines) < height && scroll.top >= viewport_.first_row &&
           scroll.bottom < viewport_.first_row + viewport_.rows;
}

void TerminalPainter::scroll_shown(const ScrollRecord& scroll, Shown& shown, Known& known) const {
    const int shift = std::abs(scroll.lines);
    const bool up = scroll.lines > 0;
    for (int step = 0; step <= scroll.bottom - scroll.top; ++step) {
        const int row = up ? scroll.top + step : scroll.bottom - step;
        const int source = up ? row + shift : row - shift;
        const bool inside = source >= scroll.top && source <= scroll.bottom;
        for (int column = 0; column < Screen::columns; ++column) {
            const std::size_t to = index(row, column);
            if (inside) {
                shown[to] = shown[index(source, column)];
                known[to] = known[index(source, column)];
            } else {
                // What a terminal fills the freed row with varies: the row
                // is painted from the screen.
                known[to] = false;
            }
        }
    }
}

int TerminalPainter::differing_cells(const Screen& screen, const Shown& shown,
                                     const Known& known) const {
    int count = 0;
    for (int row = viewport_.first_row; row < viewport_.first_row + viewport_.rows; ++row) {
        for (int column = 0; column < Screen::columns; ++column) {
            const std::size_t at = index(row, column);
            if (!known[at] || shown[at] != shown_form(screen.cell(row, column))) {
                ++count;
            }
        }
    }
    return count;
}

void TerminalPainter::replay_scrolls(const Screen& screen, std::string& out) {
    if (screen.scroll_log_overflowed()) {
        return;
    }
    // The sequences of one scroll cost about 20 bytes; a scroll that saves
    // fewer cells than that is left to the difference.
    constexpr int scroll_cost = 20;
    for (std::size_t entry = 0; entry < screen.scroll_log_size(); ++entry) {
        const ScrollRecord& scroll = screen.scroll_log()[entry];
        if (!replayable(scroll)) {
            continue;
        }
        Shown shown = shown_;
        Known known = known_;
        scroll_shown(scroll, shown, known);
        if (differing_cells(screen, shown, known) + scroll_cost >=
            differing_cells(screen, shown_, known_)) {
            continue;
        }
        const int top = scroll.top - viewport_.first_row;
        const int bottom = scroll.bottom - viewport_.first_row;
        out += "\x1b[";
        append_number(out, top + 1);
        out += ';';
        append_number(out, bottom + 1);
        out += 'r';
        row_known_ = false;  // setting the region homes the cursor on some terminals
        const bool up = scroll.lines > 0;
        move_to(up ? bottom : top, 0, out);
        for (int line = 0; line < std::abs(scroll.lines); ++line) {
            out += up ? "\x1b"
                        "D"
                      : "\x1b"
                        "M";
        }
        out += "\x1b[r";
        row_known_ = false;
        shown_ = shown;
        known_ = known;
    }
}

}  // namespace console
