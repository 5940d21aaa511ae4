#include "console/terminal/painter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/text/code_page_437.h"
#include "console/text/utf8.h"

namespace console {

namespace {

// Each code page 437 glyph's UTF-8 bytes, worked out once: a program's cells
// hold those glyphs, and the inner loops only copy their bytes.
struct Glyph {
    std::array<char, 3> bytes{};
    std::uint8_t size = 0;
};

// Built before main: the code page's table is a constant, ready before any
// code runs.
const std::array<Glyph, 256> glyph_table = [] {
    std::array<Glyph, 256> all{};
    for (std::size_t value = 0; value < all.size(); ++value) {
        std::string bytes;
        append_utf8(bytes, value == 0 ? U' ' : code_page_437_glyphs[value]);
        std::copy(bytes.begin(), bytes.end(), all[value].bytes.begin());
        all[value].size = static_cast<std::uint8_t>(bytes.size());
    }
    return all;
}();

constexpr char32_t replacement = 0xFFFD;

bool is_control(char32_t character) {
    return (character > 0 && character < 0x20) || (character >= 0x7F && character < 0xA0);
}

// What a character goes out as: a blank for NUL, a replacement sign for a
// control character, which the terminal would act on instead of showing.
char32_t sent_form(char32_t character) {
    if (character == 0) {
        return U' ';
    }
    return is_control(character) ? replacement : character;
}

void append_character(std::string& out, char32_t character) {
    if (character >= 0x20 && character < 0x7F) {
        out += static_cast<char>(character);
        return;
    }
    append_utf8(out, sent_form(character));
}

void append_glyph(std::string& out, const Cell& cell) {
    if (cell.character == Cell::wide_tail) {
        return;  // sent with its left half
    }
    append_character(out, cell.character);
    for (const char32_t mark : cell.marks) {
        if (mark == 0) {
            break;
        }
        append_utf8(out, mark);
    }
}

int utf8_size(char32_t character) {
    character = sent_form(character);
    return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

bool plain_cell(const Cell& cell) {
    return cell.marks[0] == 0 && cell.character != Cell::wide_tail;
}

bool blank(const Cell& cell) {
    return (cell.character == ' ' || cell.character == 0) && cell.marks[0] == 0;
}

bool wide(const Cell* cells, int column, int columns) {
    return column + 1 < columns && cells[column + 1].character == Cell::wide_tail;
}

// A NUL shows as a blank: the terminal's copy keeps it as one, so that
// neither is repainted as the other.
Cell shown_form(Cell cell) {
    if (cell.character == 0) {
        cell.character = ' ';
    }
    return cell;
}

bool same(const Cell& a, const Cell& b) {
    return std::memcmp(&a, &b, sizeof(Cell)) == 0;
}

bool shows(const Cell& shown, const Cell& cell) {
    if (same(shown, cell)) {
        return true;
    }
    return cell.character == 0 && shown.character == U' ' && shown.attribute == cell.attribute &&
           shown.marks == cell.marks;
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

int digits(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
}

void append_number(std::string& out, int value) {
    std::array<char, 8> reversed{};
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) {
        out += reversed[--count];
    }
}

// ESC [ n C, or nothing for no step.
int forward_cost(int columns) {
    return columns == 0 ? 0 : 3 + (columns > 1 ? digits(columns) : 0);
}

void forward(int columns, std::string& out) {
    if (columns > 0) {
        out += "\x1b[";
        if (columns > 1) {
            append_number(out, columns);
        }
        out += 'C';
    }
}

// A row the terminal shows as the screen holds it: mostly the very same
// cells, compared at once.
bool row_shows(const Cell* shown, const Cell* cells, int columns) {
    return std::memcmp(shown, cells, sizeof(Cell) * static_cast<std::size_t>(columns)) == 0 ||
           std::equal(cells, cells + columns, shown, [](const Cell& cell, const Cell& on_terminal) {
               return shows(on_terminal, cell);
           });
}

// Sending a row's blank end as an erase pays from about this many changed
// cells on: ESC [ K costs three bytes.
constexpr int erase_pays_from = 4;

}  // namespace

int TerminalPainter::differing(const Cell* cells, const Cell* shown) const {
    if (row_shows(shown, cells, columns_)) {
        return 0;
    }
    int count = 0;
    for (int column = 0; column < columns_; ++column) {
        count += shows(shown[column], cells[column]) ? 0 : 1;
    }
    return count;
}

std::string glyph_utf8(std::uint8_t character) {
    const Glyph& glyph = glyph_table[character];
    return std::string(glyph.bytes.data(), glyph.size);
}

void TerminalPainter::paint(const Screen& screen, Viewport viewport, std::string& out) {
    const bool fresh = !valid_ || viewport != viewport_ || screen.size() != size_;
    if (fresh) {
        viewport_ = viewport;
        size_ = screen.size();
        columns_ = size_.columns;
        shown_.assign(static_cast<std::size_t>(size_.rows * size_.columns), Cell{});
        row_known_.assign(static_cast<std::size_t>(size_.rows), 0);
        start_fresh(screen, out);
    } else {
        replay_scrolls(screen, out);
    }
    for (int row = viewport_.first_row; row < viewport_.first_row + viewport_.rows; ++row) {
        if (fresh || screen.row_touched(row) || !row_known(row)) {
            paint_row(screen, row, out);
        }
    }
    if (region_set_) {
        out += "\x1b[r";
        region_set_ = false;
        cursor_row_known_ = false;  // the reset homes the cursor on some terminals
    }
    const Position cursor = screen.get_cursor();
    const int terminal_row = std::clamp(cursor.row - viewport_.first_row, 0, viewport_.rows - 1);
    move_to(terminal_row, cursor.column, out);
}

void TerminalPainter::reset_colours(std::string& out) {
    out += "\x1b[0m";
    colours_known_ = false;
}

void TerminalPainter::start_fresh(const Screen& screen, std::string& out) {
    colours_known_ = false;
    std::fill(row_known_.begin(), row_known_.end(), std::uint8_t{0});
    if (background_erase_) {
        // Cleared in the colours most blanks have, which then need no paint.
        std::array<int, 256> blanks{};
        for (int row = viewport_.first_row; row < viewport_.first_row + viewport_.rows; ++row) {
            const Cell* cells = screen.row_cells(row);
            for (int column = 0; column < columns_; ++column) {
                if (blank(cells[column])) {
                    ++blanks[cells[column].attribute];
                }
            }
        }
        const auto most = std::max_element(blanks.begin(), blanks.end());
        const auto attribute = static_cast<std::uint8_t>(most - blanks.begin());
        set_colours(*most > 0 ? attribute : std::uint8_t{0x07}, out);
        out += "\x1b[H\x1b[2J";
        std::fill(shown_.begin(), shown_.end(), Cell{U' ', colours_});
        std::fill(row_known_.begin(), row_known_.end(), std::uint8_t{1});
    } else {
        // Plain colours first, so that the cleared terminal keeps none of ours.
        out += "\x1b[0m\x1b[H\x1b[2J";
    }
    cursor_row_known_ = true;
    cursor_column_known_ = true;
    cursor_row_ = 0;
    cursor_column_ = 0;
    valid_ = true;
}

void TerminalPainter::paint_row(const Screen& screen, int row, std::string& out) {
    const Cell* cells = screen.row_cells(row);
    Cell* shown = &shown_[index(row, 0)];
    const bool known = row_known(row);
    if (known && row_shows(shown, cells, columns_)) {
        return;
    }
    const int terminal_row = row - viewport_.first_row;
    // The blanks that end the row, in one colour, may go as one erase.
    int end = columns_;
    const std::uint8_t tail_attribute = cells[columns_ - 1].attribute;
    if (background_erase_) {
        int tail = columns_;
        int changed = 0;
        while (tail > 0 && blank(cells[tail - 1]) && cells[tail - 1].attribute == tail_attribute) {
            --tail;
            changed += known && shows(shown[tail], cells[tail]) ? 0 : 1;
        }
        if (changed >= erase_pays_from) {
            end = tail;
        }
    }
    for (int column = 0; column < end; ++column) {
        // A wide character's two cells go together; a right half without its
        // left one (never left so by the screen) goes as a blank.
        const int span = wide(cells, column, columns_) ? 2 : 1;
        if (known && shows(shown[column], cells[column]) &&
            (span == 1 || shows(shown[column + 1], cells[column + 1]))) {
            column += span - 1;
            continue;
        }
        if (!cursor_column_known_ || cursor_column_ != column || cursor_row_ != terminal_row ||
            !cursor_row_known_) {
            move_to(terminal_row, column, out);
        }
        if (!colours_known_ || colours_ != cells[column].attribute) {
            set_colours(cells[column].attribute, out);
        }
        if (cells[column].character == Cell::wide_tail) {
            out += ' ';
            shown[column] = Cell{U' ', cells[column].attribute};
        } else {
            append_glyph(out, cells[column]);
            shown[column] = shown_form(cells[column]);
        }
        if (span == 2) {
            shown[column + 1] = cells[column + 1];
        }
        column += span - 1;
        // After the last column terminals differ on where the cursor stands
        // (some hold it there until the next character): only its row is sure.
        if (column + 1 < columns_) {
            cursor_column_ = column + 1;
        } else {
            cursor_column_known_ = false;
        }
    }
    if (end < columns_) {
        move_to(terminal_row, end, out);
        set_colours(tail_attribute, out);
        out += "\x1b[K";
        std::fill(shown + end, shown + columns_, Cell{U' ', tail_attribute});
    }
    row_known_[static_cast<std::size_t>(row)] = 1;
}

int TerminalPainter::resend_cost(int terminal_row, int from, int to) const {
    // Longer stretches never beat a cursor move.
    constexpr int longest = 8;
    const int row = terminal_row + viewport_.first_row;
    if (!colours_known_ || to - from > longest || !row_known(row)) {
        return -1;
    }
    int cost = 0;
    for (int column = from; column < to; ++column) {
        const Cell& cell = shown_[index(row, column)];
        if (cell.attribute != colours_ || !plain_cell(cell) ||
            wide(&shown_[index(row, 0)], column, columns_)) {
            return -1;
        }
        cost += utf8_size(cell.character);
    }
    return cost;
}

void TerminalPainter::resend(int terminal_row, int from, int to, std::string& out) const {
    const int row = terminal_row + viewport_.first_row;
    for (int column = from; column < to; ++column) {
        append_glyph(out, shown_[index(row, column)]);
    }
}

// Takes the cheapest way there: a cursor position, a step forward along the
// row, a carriage return (with a line feed for the next row), or sending
// unchanged cells again.
void TerminalPainter::move_to(int terminal_row, int column, std::string& out) {
    if (cursor_row_known_ && cursor_column_known_ && cursor_row_ == terminal_row &&
        cursor_column_ == column) {
        return;
    }
    enum class Way { position, step, resend, line_start_step, line_start_resend };
    Way way = Way::position;
    int best = 3 + (terminal_row > 0 || column > 0 ? digits(terminal_row + 1) : 0) +
               (column > 0 ? 1 + digits(column + 1) : 0);
    const auto consider = [&way, &best](Way candidate, int cost) {
        if (cost < best) {
            way = candidate;
            best = cost;
        }
    };
    const bool same_row = cursor_row_known_ && cursor_row_ == terminal_row;
    // A line feed never scrolls: it is not sent from the last row nor while
    // a scroll region is set.
    const bool next_row = cursor_row_known_ && !region_set_ && cursor_row_ + 1 == terminal_row;
    if (same_row && cursor_column_known_ && column > cursor_column_) {
        consider(Way::step, forward_cost(column - cursor_column_));
        const int cost = resend_cost(terminal_row, cursor_column_, column);
        if (cost >= 0) {
            consider(Way::resend, cost);
        }
    }
    const int line_start = same_row ? 1 : 2;
    if (same_row || next_row) {
        consider(Way::line_start_step, line_start + forward_cost(column));
        const int cost = resend_cost(terminal_row, 0, column);
        if (cost >= 0) {
            consider(Way::line_start_resend, line_start + cost);
        }
    }
    switch (way) {
        case Way::position:
            out += "\x1b[";
            if (terminal_row > 0 || column > 0) {
                append_number(out, terminal_row + 1);
            }
            if (column > 0) {
                out += ';';
                append_number(out, column + 1);
            }
            out += 'H';
            break;
        case Way::step:
            forward(column - cursor_column_, out);
            break;
        case Way::resend:
            resend(terminal_row, cursor_column_, column, out);
            break;
        case Way::line_start_step:
        case Way::line_start_resend:
            out += same_row ? "\r" : "\r\n";
            if (way == Way::line_start_step) {
                forward(column, out);
            } else {
                resend(terminal_row, 0, column, out);
            }
            break;
    }
    cursor_row_known_ = true;
    cursor_column_known_ = true;
    cursor_row_ = terminal_row;
    cursor_column_ = column;
}

void TerminalPainter::set_colours(std::uint8_t attribute, std::string& out) {
    if (colours_known_ && colours_ == attribute) {
        return;
    }
    out += "\x1b[";
    bool first = true;
    const auto add = [&out, &first](int code) {
        if (!first) {
            out += ';';
        }
        append_number(out, code);
        first = false;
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
    out += 'm';
    colours_known_ = true;
    colours_ = attribute;
}

// What a row would cost to bring to the screen's if the terminal showed
// `shown_row` there: its differing cells, all 80 if that row is not known.
int TerminalPainter::cells_to_send(const Screen& screen, int row, int shown_row) const {
    if (!row_known(shown_row)) {
        return columns_;
    }
    return differing(screen.row_cells(row), &shown_[index(shown_row, 0)]);
}

// The terminal's copy follows a replayed scroll: rows move, and the freed
// rows hold blanks in the fill's colours where erasing fills with the
// current background, and are unknown elsewhere.
void TerminalPainter::shift_shown(const ScrollRecord& scroll) {
    const int shift = std::abs(scroll.lines);
    const bool up = scroll.lines > 0;
    for (int step = 0; step <= scroll.bottom - scroll.top; ++step) {
        const int row = up ? scroll.top + step : scroll.bottom - step;
        const int source = up ? row + shift : row - shift;
        const auto to = static_cast<std::size_t>(row);
        if (source >= scroll.top && source <= scroll.bottom) {
            std::copy_n(&shown_[index(source, 0)], columns_, &shown_[index(row, 0)]);
            row_known_[to] = row_known_[static_cast<std::size_t>(source)];
        } else if (background_erase_) {
            std::fill_n(&shown_[index(row, 0)], columns_, Cell{U' ', scroll.fill});
            row_known_[to] = 1;
        } else {
            row_known_[to] = 0;
        }
    }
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
        const int height = scroll.bottom - scroll.top + 1;
        if (scroll.left != 0 || scroll.right != columns_ - 1 || scroll.lines == 0 ||
            std::abs(scroll.lines) >= height || scroll.top < viewport_.first_row ||
            scroll.bottom >= viewport_.first_row + viewport_.rows) {
            continue;
        }
        int with_scroll = scroll_cost;
        for (int row = scroll.top; row <= scroll.bottom; ++row) {
            const int source = row + scroll.lines;
            if (source >= scroll.top && source <= scroll.bottom) {
                with_scroll += cells_to_send(screen, row, source);
            } else if (background_erase_) {
                const Cell* cells = screen.row_cells(row);
                with_scroll += static_cast<int>(
                    std::count_if(cells, cells + columns_, [&scroll](const Cell& cell) {
                        return !shows(Cell{U' ', scroll.fill}, cell);
                    }));
            } else {
                with_scroll += columns_;
            }
        }
        int without = 0;
        for (int row = scroll.top; row <= scroll.bottom && without <= with_scroll; ++row) {
            without += cells_to_send(screen, row, row);
        }
        if (with_scroll >= without) {
            continue;
        }
        if (background_erase_) {
            set_colours(scroll.fill, out);  // the freed rows take the current background
        }
        const int top = scroll.top - viewport_.first_row;
        const int bottom = scroll.bottom - viewport_.first_row;
        out += "\x1b[";
        append_number(out, top + 1);
        out += ';';
        append_number(out, bottom + 1);
        out += 'r';
        region_set_ = true;
        cursor_row_known_ = false;  // setting the region homes the cursor on some terminals
        const bool up = scroll.lines > 0;
        move_to(up ? bottom : top, 0, out);
        for (int line = 0; line < std::abs(scroll.lines); ++line) {
            out += up ? "\x1b"
                        "D"
                      : "\x1b"
                        "M";
        }
        shift_shown(scroll);
    }
}

}  // namespace console
