/*
 * Counts, in bytes, the output that would turn one terminal screen into another; nothing is sent.
 * The first screen is priced as a clear and a drawing, and a later one as the cheapest of a plain
 * repaint and several scrolls followed by a repaint. Both go through paint, which works row by row
 * and adds up moves, colour changes and glyphs. Candidates run on copies of the shot and the
 * state, and the winner's state is kept for the next call. The calls must therefore follow the
 * order in which the screens are shown, beginning with start.
 */
#include "bench/physical_limit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace bench {

namespace {

using Pen = PhysicalLimit::Pen;
using State = PhysicalLimit::State;

Pen pen_of(const ShotCell& cell) {
    return Pen{cell.foreground, cell.background, cell.blink};
}

// take_shot turns an empty glyph into a space, so a cell without a character counts as blank too.
bool blank(const ShotCell& cell) {
    return cell.glyph == " ";
}

// Holds for values from 0 to 999: 9 gives 1, 10 gives 2, 100 gives 3.
std::size_t digits(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : 3;
}

constexpr std::size_t foreground_length = 2;  // 39, 30-37, 90-97

// The default colour, -1, has a two-digit code of its own; colour 7 costs 2 and colour 8 costs 3.
std::size_t background_length(int colour) {
    return colour < 0 ? 2 : colour < 8 ? 2 : 3;  // 49, 40-47, 100-107
}

// ESC [ parts m, with `;` between the parts.
struct Sgr {
    std::size_t parts = 0;
    std::size_t length = 0;

    void add(std::size_t part) {
        length += part;
        ++parts;
    }
    // The 3 is ESC, [ and m. A reset with a foreground and background 4 has parts of 1, 2 and 2
    // and two separators: 3 + 5 + 2 = 10. Without parts it is ESC [ m, a plain reset.
    std::size_t bytes() const { return 3 + length + (parts > 1 ? parts - 1 : 0); }
};

// Takes the cheaper of a reset with the full colours and a change of just what differs. It leaves
// the state alone, so move_cost can also ask what a pen would cost after a restore it may not
// choose.
std::size_t pen_bytes(bool known, const Pen& from, const Pen& pen) {
    if (known && from == pen) {
        return 0;
    }
    // From scratch: a reset, then what differs from the plain colours.
    Sgr fresh;
    // The 0 has to be written out only when other parts follow it; plain colours need no more than
    // the empty sequence.
    if (pen.foreground >= 0 || pen.background >= 0 || pen.blink) {
        fresh.add(1);
    }
    if (pen.foreground >= 0) {
        fresh.add(foreground_length);
    }
    if (pen.background >= 0) {
        fresh.add(background_length(pen.background));
    }
    if (pen.blink) {
        fresh.add(1);
    }
    std::size_t best = fresh.bytes();
    // A difference needs a known starting pen. Going from background 4 to 1 with the rest equal
    // costs 3 + 2 = 5, against 10 or more from scratch with a foreground set.
    if (known) {
        Sgr change;
        if (pen.foreground != from.foreground) {
            change.add(foreground_length);
        }
        if (pen.background != from.background) {
            change.add(background_length(pen.background));
        }
        if (pen.blink != from.blink) {
            // Blink is switched on by 5 and off by 25.
            change.add(pen.blink ? 1 : 2);
        }
        best = std::min(best, change.bytes());
    }
    return best;
}

// Records the pen as the terminal's own. Call it after move_cost for the same cell, since a
// restore there may replace the pen.
std::size_t pen_cost(State& state, const Pen& pen) {
    const std::size_t cost = pen_bytes(state.pen_known, state.pen, pen);
    state.pen = pen;
    state.pen_known = true;
    return cost;
}

// The count is left out when it is 1: one column costs 3 bytes, twelve cost 5.
std::size_t forward_cost(int columns) {
    return columns == 0 ? 0 : 3 + (columns > 1 ? digits(columns) : 0);
}

// Loses every comparison with a real cost, yet leaves room, where long is wider than int, for
// along_cost to add its carriage return.
constexpr long impossible = std::numeric_limits<int>::max();

// Callers pass a count of at least 1; a move of nothing is dealt with before they get here.
std::size_t relative_cost(int count) {
    return 3 + (count > 1 ? digits(count) : 0);
}

// Sending cells again as a way to move: they must show the colours the
// terminal has.
long resend_cost(const Shot& terminal, bool pen_known, const Pen& pen, int row, int from, int to) {
    // With unknown colours there is no telling whether the cells would look the same when sent
    // again.
    if (!pen_known) {
        return impossible;
    }
    long cost = 0;
    // The cell at `to` is left out, because the cursor must stop there. An empty range costs
    // nothing.
    for (int column = from; column < to; ++column) {
        const ShotCell& cell = terminal.at(row, column);
        if (pen_of(cell) != pen) {
            return impossible;
        }
        cost += static_cast<long>(cell.glyph.size());
    }
    return cost;
}

// A move that keeps the column: a line feed or reverse index where it does
// not scroll, or a relative move that does not cross the region's edge.
long vertical_cost(const State& state, int rows, int from, int to) {
    if (from == to) {
        return 0;
    }
    // Without a region the edges are those of the whole screen, where a line feed or reverse index
    // scrolls as well.
    const int top = state.region ? state.region_top : 0;
    const int bottom = state.region ? state.region_bottom : rows - 1;
    const auto relative = static_cast<long>(relative_cost(std::abs(to - from)));
    if (to > from) {
        if (to == from + 1 && from != bottom) {
            return 1;
        }
        // A relative move that starts inside the region stops at its edge. With the bottom at row
        // 19, going from 10 to 22 would end at 19 and is refused, while 21 to 23 starts below the
        // region and is allowed.
        return from > bottom || to <= bottom ? relative : impossible;
    }
    // A reverse index is the two bytes ESC M; on the top row it would scroll the region down
    // instead of moving.
    if (to == from - 1 && from != top) {
        return 2;
    }
    return from < top || to >= top ? relative : impossible;
}

// Along the row, from a known column (or -1) to `to`: steps, backspaces,
// cells sent again, or a carriage return first.
long along_cost(const Shot& terminal, bool pen_known, const Pen& pen, int row, int from, int to) {
    // A carriage return works from an unknown column too, so this route and the next are the
    // fallback when `from` is -1.
    long best = 1 + static_cast<long>(forward_cost(to));
    best = std::min(best, 1 + resend_cost(terminal, pen_known, pen, row, 0, to));
    if (from == to) {
        return 0;
    }
    if (from >= 0 && to > from) {
        best = std::min(best, static_cast<long>(forward_cost(to - from)));
        best = std::min(best, resend_cost(terminal, pen_known, pen, row, from, to));
    } else if (from >= 0) {
        // Each backspace costs one byte: three columns back cost 3 against 4 for a relative move,
        // five cost 5 against 4.
        best = std::min(best, static_cast<long>(std::min<std::size_t>(
                                  static_cast<std::size_t>(from - to), relative_cost(from - to))));
    }
    return best;
}

// The cheapest way to a cell; `next` is the pen of what follows, which a
// restore's colours may spare or cost.
std::size_t move_cost(const Shot& terminal, State& state, int row, int column,
                      std::optional<Pen> next = std::nullopt) {
    // Both coordinates must be known; after a write in the last column the column is not, and a
    // move is then always paid for.
    if (state.row_known && state.column_known && state.row == row && state.column == column) {
        return 0;
    }
    // An absolute position, counted from 1 on the wire, with trailing ones left out. Home is 3
    // bytes, row 4 column 0 is 4, and row 4 column 9 is ESC [ 5 ; 1 0 H, 7 bytes.
    long best = 3 + (row > 0 || column > 0 ? static_cast<long>(digits(row + 1)) : 0) +
                (column > 0 ? 1 + static_cast<long>(digits(column + 1)) : 0);
    if (state.row_known) {
        // The row is changed first, so the cells that may be sent again are those of the target
        // row.
        const long vertical = vertical_cost(state, terminal.rows, state.row, row);
        if (vertical != impossible) {
            best = std::min(best,
                            vertical + along_cost(terminal, state.pen_known, state.pen, row,
                                                  state.column_known ? state.column : -1, column));
        }
    }
    // A restore is chosen by what it costs with the colours it brings back,
    // and counts its own bytes: the colours are counted when set.
    bool restored = false;
    long bytes = best;
    if (state.saved) {
        const long vertical = vertical_cost(state, terminal.rows, state.saved_row, row);
        if (vertical != impossible) {
            // The 2 is ESC 8. From there the route is priced from the saved place and with the
            // saved colours, not the current ones.
            const long restore = 2 + vertical +
                                 along_cost(terminal, state.saved_pen_known, state.saved_pen, row,
                                            state.saved_column, column);
            long colours = 0;
            if (next) {
                // Negative when the restore saves colour bytes. If the next pen costs 10 from the
                // current colours and 0 from the saved ones, a restore of 9 compares as -1 and
                // beats a position of 7, but 9 is what the move returns.
                colours =
                    static_cast<long>(pen_bytes(state.saved_pen_known, state.saved_pen, *next)) -
                    static_cast<long>(pen_bytes(state.pen_known, state.pen, *next));
            }
            if (restore + colours < best) {
                bytes = restore;
                restored = true;
            }
        }
    }
    // The restore has changed the terminal's colours, so the caller's pen_cost must start from the
    // saved ones.
    if (restored) {
        state.pen = state.saved_pen;
        state.pen_known = state.saved_pen_known;
    }
    state.row = row;
    state.column = column;
    state.row_known = true;
    state.column_known = true;
    return static_cast<std::size_t>(bytes);
}

void put(Shot& terminal, int row, int column, const ShotCell& cell) {
    terminal.cells[static_cast<std::size_t>(row * terminal.columns + column)] = cell;
}

// One row brought to `wanted`, its cells before `end` painted, the rest erased.
std::size_t paint_row(Shot& terminal, State& state, const Shot& wanted, int row, int end) {
    std::size_t cost = 0;
    for (int column = 0; column < end; ++column) {
        const ShotCell& cell = wanted.at(row, column);
        // A cell that is already right costs nothing here, though a later move may still pass over
        // it by sending it again.
        if (terminal.at(row, column) == cell) {
            continue;
        }
        // The move comes before the colours: it may send old cells in the old pen, or bring back
        // another pen.
        cost += move_cost(terminal, state, row, column, pen_of(cell));
        cost += pen_cost(state, pen_of(cell));
        cost += cell.glyph.size();
        put(terminal, row, column, cell);
        if (column + 1 < wanted.columns) {
            state.column = column + 1;
        } else {
            // After the last column a terminal holds the cursor there until the next character
            // wraps it, so the column is not relied on.
            state.column_known = false;
        }
    }
    if (end < wanted.columns) {
        cost += move_cost(terminal, state, row, end, pen_of(wanted.at(row, end)));
        // Erased cells take the current background, so the pen is set first. The caller picks
        // `end` so that the cells from there on are equal, and one pen fits them.
        cost += pen_cost(state, pen_of(wanted.at(row, end)));
        cost += 3;  // ESC [ K
        for (int column = end; column < wanted.columns; ++column) {
            put(terminal, row, column, wanted.at(row, column));
        }
    }
    return cost;
}

// Every row, each painted whole or with its blank end erased, whichever is
// cheaper; then the cursor.
std::size_t paint(Shot& terminal, State& state, const Shot& wanted) {
    std::size_t cost = 0;
    for (int row = 0; row < wanted.rows; ++row) {
        // Becomes the first column of the run of equal blanks that reaches the row's end; it stays
        // at the width when the row ends in something else.
        int tail = wanted.columns;
        const ShotCell& last = wanted.at(row, wanted.columns - 1);
        while (tail > 0 && blank(wanted.at(row, tail - 1)) && wanted.at(row, tail - 1) == last) {
            --tail;
        }
        // Both ways start from the same terminal and state, so that trying one does not disturb
        // the other.
        Shot painted = terminal;
        State painted_state = state;
        const std::size_t whole = paint_row(painted, painted_state, wanted, row, wanted.columns);
        // The largest value stands for a way not tried, which the comparison below then rejects.
        std::size_t erased = std::numeric_limits<std::size_t>::max();
        Shot erased_terminal = terminal;
        State erased_state = state;
        if (tail < wanted.columns) {
            // If the end of the row is right already, an erase would only add bytes.
            bool changes = false;
            for (int column = tail; column < wanted.columns; ++column) {
                changes = changes || terminal.at(row, column) != wanted.at(row, column);
            }
            if (changes) {
                erased = paint_row(erased_terminal, erased_state, wanted, row, tail);
            }
        }
        // On a tie the painted row is kept. The choice is made for this row alone, without
        // weighing what its final pen or position costs the next rows.
        if (erased < whole) {
            terminal = std::move(erased_terminal);
            state = erased_state;
            cost += erased;
        } else {
            terminal = std::move(painted);
            state = painted_state;
            cost += whole;
        }
    }
    // No cell follows this move, so a restore is judged by its own bytes and not by its colours.
    cost += move_cost(terminal, state, wanted.cursor.row, wanted.cursor.column);
    return cost;
}

// The cursor saved where it rests, once it has rested there twice, by a step
// that sends something.
std::size_t rest(State& state, const Shot& after, std::size_t cost) {
    // A step that sent nothing does not count as a rest and leaves the remembered place as it was.
    if (cost == 0) {
        return 0;
    }
    const e2e::CursorPosition at = after.cursor;
    const bool again =
        state.rest_known && state.rest_row == at.row && state.rest_column == at.column;
    std::size_t saving = 0;
    // The place is not saved again while it is the saved one. Resting at the same cell after three
    // paid steps costs 0, then 2, then 0.
    if (again && !(state.saved && state.saved_row == at.row && state.saved_column == at.column)) {
        saving = 2;  // ESC 7
        state.saved = true;
        state.saved_row = at.row;
        state.saved_column = at.column;
        // ESC 7 keeps the colours along with the place, and a later restore is priced with them.
        state.saved_pen = state.pen;
        state.saved_pen_known = state.pen_known;
    }
    state.rest_known = true;
    state.rest_row = at.row;
    state.rest_column = at.column;
    return saving;
}

// Compares glyphs, colours and blink. Both shots must have the same width and hold the given rows.
bool same_row(const Shot& a, int row_a, const Shot& b, int row_b) {
    return std::equal(a.cells.begin() + row_a * a.columns,
                      a.cells.begin() + (row_a + 1) * a.columns,
                      b.cells.begin() + row_b * b.columns);
}

// The cheapest of: no scroll, or a scroll of some region by 1 to 3 lines.
std::size_t cheapest(const Shot& before, State& state, const Shot& after) {
    // The repaint without a scroll is the cost to beat; a scroll has to be strictly cheaper.
    Shot plain_terminal = before;
    State plain_state = state;
    std::size_t best = paint(plain_terminal, plain_state, after);
    State best_state = plain_state;
    // A positive shift moves the content up: row r of after shows row r + shift of before.
    for (int shift : {1, 2, 3, -1, -2, -3}) {
        // The longest run of rows that show a row of before `shift` away.
        int run_start = -1;
        int run_length = 0;
        for (int row = 0; row < after.rows;) {
            int length = 0;
            while (row + length < after.rows && row + length + shift >= 0 &&
                   row + length + shift < after.rows &&
                   same_row(after, row + length, before, row + length + shift)) {
                ++length;
            }
            if (length > run_length) {
                run_start = row;
                run_length = length;
            }
            // A run is skipped whole; the 1 keeps the search moving when the row matches nothing.
            row += std::max(length, 1);
        }
        if (run_length < 2) {
            continue;
        }
        // The region spans where the rows were and where they go. With a shift of 2, rows 5 to 9
        // come from 7 to 11, so it runs from 5 to 11; with -2, rows 7 to 11 come from 5 to 9, and
        // it is the same.
        const int top = shift > 0 ? run_start : run_start + shift;
        const int bottom =
            shift > 0 ? run_start + run_length - 1 + shift : run_start + run_length - 1;
        if (top < 0 || bottom >= after.rows) {
            continue;
        }
        State scrolled = state;
        // The freed rows take the colours the terminal has, or those of some
        // of the blanks they will show: each is tried.
        const int freed_first = shift > 0 ? bottom - shift + 1 : top;
        std::vector<Pen> fills;
        if (scrolled.pen_known) {
            fills.push_back(scrolled.pen);
        }
        // With a shift of 2 and a bottom of 11 the freed rows are 10 and 11.
        for (int row = freed_first; row < freed_first + std::abs(shift); ++row) {
            for (int column = 0; column < after.columns; ++column) {
                const ShotCell& cell = after.at(row, column);
                if (blank(cell) &&
                    std::find(fills.begin(), fills.end(), pen_of(cell)) == fills.end()) {
                    fills.push_back(pen_of(cell));
                }
            }
        }
        if (fills.empty()) {
            fills.push_back(Pen{});
        }
        std::size_t region_cost = 0;
        if (!(scrolled.region && scrolled.region_top == top && scrolled.region_bottom == bottom)) {
            // Rows 5 to 11 are sent as 6 and 12, which makes 4 + 1 + 2 = 7 bytes. Setting a region
            // also sends the cursor home, so its position is known afterwards.
            region_cost = 4 + digits(top + 1) + digits(bottom + 1);  // ESC [ t ; b r, homing
            scrolled.region = true;
            scrolled.region_top = top;
            scrolled.region_bottom = bottom;
            scrolled.row = 0;
            scrolled.column = 0;
            scrolled.row_known = true;
            scrolled.column_known = true;
        }
        for (const Pen& fill : fills) {
            // The scroll happens in any column of its edge row: the cursor's,
            // or the first that row will need painted.
            const int edge = shift > 0 ? bottom : top;
            const ShotCell fill_cell{" ", fill.foreground, fill.background, fill.blink};
            int first = 0;
            while (first < after.columns && after.at(edge, first) == fill_cell) {
                ++first;
            }
            // Painting after the scroll would begin at this column on the edge row, so scrolling
            // from there can spare a second move. A row that is all fill has no such column, and 0
            // serves.
            std::vector<int> columns = {first == after.columns ? 0 : first};
            if (scrolled.row_known && scrolled.column_known) {
                columns.push_back(scrolled.column);
            }
            for (const int column : columns) {
                Shot terminal = before;
                State moved = scrolled;
                std::size_t cost = region_cost + move_cost(terminal, moved, edge, column, fill);
                // The colours go out before the scroll because the freed rows are filled with
                // them.
                cost += pen_cost(moved, fill);
                cost +=
                    (shift > 0 ? 1 : 2) * static_cast<std::size_t>(std::abs(shift));  // LF, ESC M
                // Plays the scroll on the copy: region rows take their source row, or the fill
                // where the source lies outside the region. Reading from `before` makes the order
                // of rows harmless.
                for (int step = 0; step <= bottom - top; ++step) {
                    const int row = shift > 0 ? top + step : bottom - step;
                    const int source = row + shift;
                    for (int at = 0; at < after.columns; ++at) {
                        put(terminal, row, at,
                            source >= top && source <= bottom ? before.at(source, at) : fill_cell);
                    }
                }
                cost += paint(terminal, moved, after);
                if (cost < best) {
                    best = cost;
                    best_state = moved;
                }
            }
        }
    }
    // The winning state alone is handed back; the terminal's content is by now that of `after`.
    state = best_state;
    return best;
}

}  // namespace

// Cells are stored row after row, the order Shot::at counts on.
Shot take_shot(const e2e::VtermScreen& screen) {
    Shot shot;
    shot.rows = screen.rows();
    shot.columns = screen.columns();
    shot.cells.reserve(static_cast<std::size_t>(shot.rows * shot.columns));
    for (int row = 0; row < shot.rows; ++row) {
        for (int column = 0; column < shot.columns; ++column) {
            const e2e::ShownCell cell = screen.cell(row, column);
            shot.cells.push_back(ShotCell{cell.glyph.empty() ? " " : cell.glyph, cell.foreground,
                                          cell.background, cell.blink});
        }
    }
    shot.cursor = screen.cursor();
    return shot;
}

std::size_t PhysicalLimit::start(const Shot& first) {
    std::map<std::pair<std::pair<int, int>, bool>, int> blanks;
    for (const ShotCell& cell : first.cells) {
        if (blank(cell)) {
            ++blanks[{{cell.foreground, cell.background}, cell.blink}];
        }
    }
    Pen fill;
    // Below any count, so the first entry is taken; on a tie the earlier pen in the map's order
    // stays. A screen without blanks keeps the default pen.
    int most = -1;
    for (const auto& [pen, count] : blanks) {
        if (count > most) {
            most = count;
            fill = Pen{pen.first.first, pen.first.second, pen.second};
        }
    }
    // Forgets the earlier screens, so the pen below is priced from scratch and no saved place or
    // region is assumed.
    state_ = State{};
    std::size_t cost = pen_cost(state_, fill) + 7;  // ESC [ H ESC [ 2 J
    state_.row_known = true;
    state_.column_known = true;
    // The copy supplies the size; its cells are then overwritten with what the clear leaves.
    Shot cleared = first;
    std::fill(cleared.cells.begin(), cleared.cells.end(),
              ShotCell{" ", fill.foreground, fill.background, fill.blink});
    cost += paint(cleared, state_, first);
    return cost + rest(state_, first, cost);
}

// `before` must be the shot the previous call ended on, since the kept colours, cursor and region
// describe that screen.
std::size_t PhysicalLimit::step(const Shot& before, const Shot& after) {
    const std::size_t cost = cheapest(before, state_, after);
    return cost + rest(state_, after, cost);
}

}  // namespace bench
