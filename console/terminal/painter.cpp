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

// ESC [ ... m from colours `from` (if known) to `to`: only what changes.
void append_colours(bool known, std::uint8_t from, std::uint8_t to, std::string& out) {
    out += "\x1b[";
    bool first = true;
    const auto add = [&out, &first](int code) {
        if (!first) {
            out += ';';
        }
        append_number(out, code);
        first = false;
    };
    if (!known) {
        add(0);
        add(foreground_code(to));
        add(background_code(to));
        if (blinks(to)) {
            add(5);
        }
    } else {
        if (foreground_code(to) != foreground_code(from)) {
            add(foreground_code(to));
        }
        if (background_code(to) != background_code(from)) {
            add(background_code(to));
        }
        if (blinks(to) != blinks(from)) {
            add(blinks(to) ? 5 : 25);
        }
    }
    out += 'm';
}

// The length of what append_colours sends, or 0 for no change.
int colours_cost(bool known, std::uint8_t from, std::uint8_t to) {
    if (known && from == to) {
        return 0;
    }
    if (!known) {
        return 10 + (blinks(to) ? 2 : 0);  // ESC [ 0 ; f f ; b b [; 5] m
    }
    int parts = 0;
    int length = 3;  // ESC [ and m
    const auto add = [&parts, &length](int digits_of_part) {
        length += digits_of_part + (parts > 0 ? 1 : 0);
        ++parts;
    };
    if (foreground_code(to) != foreground_code(from)) {
        add(2);
    }
    if (background_code(to) != background_code(from)) {
        add(2);
    }
    if (blinks(to) != blinks(from)) {
        add(blinks(to) ? 1 : 2);
    }
    return length;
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

void TerminalPainter::paint(const Screen& screen, Viewport viewport, bool keep_region,
                            std::string& out) {
    const std::size_t before = out.size();
    const bool fresh = !valid_ || viewport != viewport_ || screen.size() != size_;
    if (fresh) {
        release_region(out);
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
    if (!keep_region) {
        release_region(out);
    }
    const Position cursor = screen.get_cursor();
    const int terminal_row = std::clamp(cursor.row - viewport_.first_row, 0, viewport_.rows - 1);
    move_to(terminal_row, cursor.column, std::nullopt, out);
    if (out.size() > before) {  // a screen that did not change sends nothing
        rest_cursor(terminal_row, cursor.column, out);
    }
}

void TerminalPainter::release_region(std::string& out) {
    if (region_set_) {
        out += "\x1b[r";
        region_set_ = false;
        cursor_row_known_ = false;  // the reset homes the cursor on some terminals
    }
}

// The cursor is saved where it rests between keys, once it has rested there
// twice: the way back there then costs two bytes, wherever a paint left it.
void TerminalPainter::rest_cursor(int terminal_row, int column, std::string& out) {
    const bool again = rest_known_ && rest_row_ == terminal_row && rest_column_ == column;
    if (cursor_saving_ && again &&
        !(saved_.known && saved_.row == terminal_row && saved_.column == column)) {
        out +=
            "\x1b"
            "7";
        saved_ = Saved{true, terminal_row, column, colours_known_, colours_};
    }
    rest_known_ = true;
    rest_row_ = terminal_row;
    rest_column_ = column;
}

void TerminalPainter::reset_colours(std::string& out) {
    out += "\x1b[0m";
    colours_known_ = false;
}

void TerminalPainter::start_fresh(const Screen& screen, std::string& out) {
    colours_known_ = false;
    saved_.known = false;
    rest_known_ = false;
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
            if (!skip_short(terminal_row, column, cells[column].attribute, out)) {
                move_to(terminal_row, column, cells[column].attribute, out);
            }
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
        move_to(terminal_row, end, tail_attribute, out);
        set_colours(tail_attribute, out);
        out += "\x1b[K";
        std::fill(shown + end, shown + columns_, Cell{U' ', tail_attribute});
    }
    row_known_[static_cast<std::size_t>(row)] = 1;
}

int TerminalPainter::resend_cost(int terminal_row, int from, int to, bool colours_known,
                                 std::uint8_t colours) const {
    // Longer stretches never beat a cursor move.
    constexpr int longest = 8;
    const int row = terminal_row + viewport_.first_row;
    if (!colours_known || to - from > longest || !row_known(row)) {
        return -1;
    }
    int cost = 0;
    for (int column = from; column < to; ++column) {
        const Cell& cell = shown_[index(row, column)];
        if (cell.attribute != colours || !plain_cell(cell) ||
            wide(&shown_[index(row, 0)], column, columns_)) {
            return -1;
        }
        cost += utf8_size(cell.character);
    }
    return cost;
}

// A few unchanged cells on along the row, in the colours that follow, are
// sent again without weighing other ways: none costs less than three bytes
// there, but the saved place's when the cursor was saved right there.
bool TerminalPainter::skip_short(int terminal_row, int column, std::uint8_t next_colours,
                                 std::string& out) {
    constexpr int shortest_other = 3;
    if (!cursor_row_known_ || !cursor_column_known_ || cursor_row_ != terminal_row ||
        column <= cursor_column_ || column - cursor_column_ > shortest_other || !colours_known_ ||
        colours_ != next_colours ||
        (saved_.known && saved_.row == terminal_row && saved_.column == column)) {
        return false;
    }
    const int cost = resend_cost(terminal_row, cursor_column_, column, true, colours_);
    if (cost < 0 || cost > shortest_other) {
        return false;
    }
    resend(terminal_row, cursor_column_, column, out);
    cursor_column_ = column;
    return true;
}

void TerminalPainter::resend(int terminal_row, int from, int to, std::string& out) const {
    const int row = terminal_row + viewport_.first_row;
    for (int column = from; column < to; ++column) {
        append_glyph(out, shown_[index(row, column)]);
    }
}

// A move that keeps the column, into `move`; false where none is sure: a
// line feed or reverse index at the scroll region's edge scrolls, and
// terminals differ on whether a relative move stops at the edge.
bool TerminalPainter::vertical_move(int from, int to, Move& move) const {
    move.rows = std::abs(to - from);
    if (from == to) {
        move.vertical = Vertical::none;
        return true;
    }
    const int top = region_set_ ? region_top_ : 0;
    const int bottom = region_set_ ? region_bottom_ : viewport_.rows - 1;
    const int relative = 3 + (move.rows > 1 ? digits(move.rows) : 0);
    if (to > from) {
        if (to == from + 1 && from != bottom) {
            move.vertical = Vertical::line_feed;
            move.cost += 1;
            return true;
        }
        move.vertical = Vertical::down;
        move.cost += relative;
        return from > bottom || to <= bottom;
    }
    if (to == from - 1 && from != top) {
        move.vertical = Vertical::reverse_index;
        move.cost += 2;
        return true;
    }
    move.vertical = Vertical::up;
    move.cost += relative;
    return from < top || to >= top;
}

// The cheapest way along the row to `to` added to `move`: from its column
// if known (from_column >= 0) or from the row's start, in the colours the
// cursor has by then.
void TerminalPainter::along_move(int terminal_row, int to, bool colours_known, std::uint8_t colours,
                                 Move& move) const {
    const int from = move.from_column;
    bool line_start = true;
    Along along = Along::step;
    int cost = 1 + forward_cost(to);
    const auto consider = [&](bool start, Along way, int way_cost) {
        if (way_cost >= 0 && way_cost < cost) {
            line_start = start;
            along = way;
            cost = way_cost;
        }
    };
    if (from == to) {
        consider(false, Along::none, 0);
    } else if (from >= 0 && to > from) {
        consider(false, Along::step, forward_cost(to - from));
        consider(false, Along::resend, resend_cost(terminal_row, from, to, colours_known, colours));
    } else if (from >= 0) {
        const int columns = from - to;
        consider(false, Along::backspaces, columns);
        consider(false, Along::back, 3 + (columns > 1 ? digits(columns) : 0));
    }
    if (cost > 1) {
        const int from_start = resend_cost(terminal_row, 0, to, colours_known, colours);
        consider(true, Along::resend, from_start < 0 ? -1 : 1 + from_start);
    }
    move.line_start = line_start;
    move.along = along;
    move.cost += cost;
}

// Takes the cheapest way there: a cursor position, or relative moves from
// where the cursor stands or from its saved place, or sending unchanged cells
// again. `next_colours` are those of what follows, which a restore's colours
// may spare or cost.
TerminalPainter::Move TerminalPainter::plan_move(int terminal_row, int column,
                                                 std::optional<std::uint8_t> next_colours) const {
    Move best;
    if (cursor_row_known_ && cursor_column_known_ && cursor_row_ == terminal_row &&
        cursor_column_ == column) {
        return best;
    }
    best.position = true;
    best.cost = 3 + (terminal_row > 0 || column > 0 ? digits(terminal_row + 1) : 0) +
                (column > 0 ? 1 + digits(column + 1) : 0);
    const auto consider = [&](bool restore, int row, int from_column, bool colours_known,
                              std::uint8_t colours, int cost) {
        Move move;
        move.restore = restore;
        move.cost = cost;
        move.from_column = from_column;
        if (!vertical_move(row, terminal_row, move) || move.cost >= best.cost) {
            return;
        }
        along_move(terminal_row, column, colours_known, colours, move);
        if (move.cost < best.cost) {
            best = move;
        }
    };
    if (cursor_row_known_) {
        consider(false, cursor_row_, cursor_column_known_ ? cursor_column_ : -1, colours_known_,
                 colours_, 0);
    }
    if (!saved_.known) {
        return best;
    }
    // ESC 8 is two bytes, a move from there at least a line feed to the next
    // row or a relative move further and a byte along the row, and its
    // colours spare at most what the next colours would cost from here.
    const int spared = next_colours ? colours_cost(colours_known_, colours_, *next_colours) : 0;
    const int rows = std::abs(saved_.row - terminal_row);
    const int least = 2 - spared +
                      (rows == 0   ? 0
                       : rows == 1 ? 1
                                   : 3) +
                      (saved_.column != column ? 1 : 0);
    if (best.cost > least) {
        int cost = 2 - spared;
        if (next_colours) {
            cost += colours_cost(saved_.colours_known, saved_.colours, *next_colours);
        }
        consider(true, saved_.row, saved_.column, saved_.colours_known, saved_.colours, cost);
    }
    return best;
}

void TerminalPainter::move_to(int terminal_row, int column,
                              std::optional<std::uint8_t> next_colours, std::string& out) {
    const Move best = plan_move(terminal_row, column, next_colours);
    if (best.position) {
        out += "\x1b[";
        if (terminal_row > 0 || column > 0) {
            append_number(out, terminal_row + 1);
        }
        if (column > 0) {
            out += ';';
            append_number(out, column + 1);
        }
        out += 'H';
    } else {
        if (best.restore) {
            out +=
                "\x1b"
                "8";
            colours_known_ = saved_.colours_known;
            colours_ = saved_.colours;
        }
        // The carriage return first: it also ends the wait for a wrap after
        // the last column.
        if (best.line_start) {
            out += '\r';
        }
        switch (best.vertical) {
            case Vertical::none:
                break;
            case Vertical::line_feed:
                out += '\n';
                break;
            case Vertical::reverse_index:
                out +=
                    "\x1b"
                    "M";
                break;
            case Vertical::down:
            case Vertical::up:
                out += "\x1b[";
                if (best.rows > 1) {
                    append_number(out, best.rows);
                }
                out += best.vertical == Vertical::down ? 'B' : 'A';
                break;
        }
        const int from = best.line_start ? 0 : best.from_column;
        switch (best.along) {
            case Along::none:
                break;
            case Along::step:
                forward(column - from, out);
                break;
            case Along::back:
                out += "\x1b[";
                if (from - column > 1) {
                    append_number(out, from - column);
                }
                out += 'D';
                break;
            case Along::backspaces:
                out.append(static_cast<std::size_t>(from - column), '\b');
                break;
            case Along::resend:
                resend(terminal_row, from, column, out);
                break;
        }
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
    append_colours(colours_known_, colours_, attribute, out);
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

// Any column will do for a scroll. The row it happens on is freed and painted
// next, from its first cell that the fill does not show: the column the
// cursor has or that cell, whichever costs less on the way there (the freed
// blanks, in the colours of the scroll, may be sent again as a move).
int TerminalPainter::scroll_column(const Screen& screen, int edge,
                                   std::optional<std::uint8_t> fill) const {
    int first = 0;
    if (fill) {
        const Cell* cells = screen.row_cells(edge + viewport_.first_row);
        while (first < columns_ && shows(Cell{U' ', *fill}, cells[first])) {
            ++first;
        }
    }
    if (!cursor_row_known_ || !cursor_column_known_ || first == columns_) {
        return first == columns_ ? 0 : first;
    }
    const int here = cursor_column_;
    constexpr int longest_resend = 8;
    int along = 1 + (fill && first <= longest_resend ? first : forward_cost(first));
    if (first > here) {
        along =
            std::min(along, fill && first - here <= longest_resend ? first - here
                                                                   : forward_cost(first - here));
    } else if (first < here) {
        along = std::min(along, std::min(here - first, 3 + digits(here - first)));
    } else {
        along = 0;
    }
    return plan_move(edge, here, fill).cost + along < plan_move(edge, first, fill).cost ? here
                                                                                        : first;
}

void TerminalPainter::replay_scrolls(const Screen& screen, std::string& out) {
    if (screen.scroll_log_overflowed()) {
        return;
    }
    for (std::size_t entry = 0; entry < screen.scroll_log_size(); ++entry) {
        const ScrollRecord& scroll = screen.scroll_log()[entry];
        const int height = scroll.bottom - scroll.top + 1;
        if (scroll.left != 0 || scroll.right != columns_ - 1 || scroll.lines == 0 ||
            std::abs(scroll.lines) >= height || scroll.top < viewport_.first_row ||
            scroll.bottom >= viewport_.first_row + viewport_.rows) {
            continue;
        }
        const int top = scroll.top - viewport_.first_row;
        const int bottom = scroll.bottom - viewport_.first_row;
        const bool same_region = region_set_ && region_top_ == top && region_bottom_ == bottom;
        // The region, about four bytes of moves, and the scroll itself: a
        // scroll that saves fewer cells than that is left to the difference.
        int with_scroll = (same_region ? 0 : 4 + digits(top + 1) + digits(bottom + 1)) + 4 +
                          2 * std::abs(scroll.lines);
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
        if (!same_region) {
            out += "\x1b[";
            append_number(out, top + 1);
            out += ';';
            append_number(out, bottom + 1);
            out += 'r';
            region_set_ = true;
            region_top_ = top;
            region_bottom_ = bottom;
            cursor_row_known_ = false;  // setting the region homes the cursor on some terminals
        }
        const bool up = scroll.lines > 0;
        std::optional<std::uint8_t> fill;
        if (background_erase_) {
            fill = scroll.fill;
        }
        const int edge = up ? bottom : top;
        move_to(edge, scroll_column(screen, edge, fill), fill, out);
        if (fill) {
            set_colours(*fill, out);  // the freed rows take the current background
        }
        for (int line = 0; line < std::abs(scroll.lines); ++line) {
            out += up ? "\n"
                      : "\x1b"
                        "M";
        }
        shift_shown(scroll);
    }
}

}  // namespace console
