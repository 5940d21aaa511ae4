#include "physical_limit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

namespace bench {

namespace {

using Pen = PhysicalLimit::Pen;
using State = PhysicalLimit::State;

Pen pen_of(const ShotCell& cell) {
    return Pen{cell.foreground, cell.background, cell.blink};
}

bool blank(const ShotCell& cell) {
    return cell.glyph == " ";
}

std::size_t digits(int value) {
    return value < 10 ? 1 : value < 100 ? 2 : 3;
}

constexpr std::size_t foreground_length = 2;  // 39, 30-37, 90-97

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
    std::size_t bytes() const { return 3 + length + (parts > 1 ? parts - 1 : 0); }
};

std::size_t pen_cost(State& state, const Pen& pen) {
    if (state.pen_known && state.pen == pen) {
        return 0;
    }
    // From scratch: a reset, then what differs from the plain colours.
    Sgr fresh;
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
    if (state.pen_known) {
        Sgr change;
        if (pen.foreground != state.pen.foreground) {
            change.add(foreground_length);
        }
        if (pen.background != state.pen.background) {
            change.add(background_length(pen.background));
        }
        if (pen.blink != state.pen.blink) {
            change.add(pen.blink ? 1 : 2);
        }
        best = std::min(best, change.bytes());
    }
    state.pen = pen;
    state.pen_known = true;
    return best;
}

std::size_t forward_cost(int columns) {
    return columns == 0 ? 0 : 3 + (columns > 1 ? digits(columns) : 0);
}

// Sending cells again as a way to move: they must show the current colours.
std::size_t resend_cost(const Shot& terminal, const State& state, int row, int from, int to) {
    if (!state.pen_known) {
        return std::numeric_limits<std::size_t>::max();
    }
    std::size_t cost = 0;
    for (int column = from; column < to; ++column) {
        const ShotCell& cell = terminal.at(row, column);
        if (pen_of(cell) != state.pen) {
            return std::numeric_limits<std::size_t>::max();
        }
        cost += cell.glyph.size();
    }
    return cost;
}

std::size_t move_cost(const Shot& terminal, State& state, int row, int column) {
    if (state.row_known && state.column_known && state.row == row && state.column == column) {
        return 0;
    }
    std::size_t best = 3 + (row > 0 || column > 0 ? digits(row + 1) : 0) +
                       (column > 0 ? 1 + digits(column + 1) : 0);
    const bool same_row = state.row_known && state.row == row;
    const bool next_row = state.row_known && !state.region && state.row + 1 == row;
    if (same_row && state.column_known && column > state.column) {
        best = std::min(best, forward_cost(column - state.column));
        best = std::min(best, resend_cost(terminal, state, row, state.column, column));
    }
    if (same_row || next_row) {
        const std::size_t start = same_row ? 1 : 2;
        best = std::min(best, start + forward_cost(column));
        const std::size_t cells = resend_cost(terminal, state, row, 0, column);
        if (cells != std::numeric_limits<std::size_t>::max()) {
            best = std::min(best, start + cells);
        }
    }
    state.row = row;
    state.column = column;
    state.row_known = true;
    state.column_known = true;
    return best;
}

void put(Shot& terminal, int row, int column, const ShotCell& cell) {
    terminal.cells[static_cast<std::size_t>(row * terminal.columns + column)] = cell;
}

// One row brought to `wanted`, its cells before `end` painted, the rest erased.
std::size_t paint_row(Shot& terminal, State& state, const Shot& wanted, int row, int end) {
    std::size_t cost = 0;
    for (int column = 0; column < end; ++column) {
        const ShotCell& cell = wanted.at(row, column);
        if (terminal.at(row, column) == cell) {
            continue;
        }
        cost += move_cost(terminal, state, row, column);
        cost += pen_cost(state, pen_of(cell));
        cost += cell.glyph.size();
        put(terminal, row, column, cell);
        if (column + 1 < wanted.columns) {
            state.column = column + 1;
        } else {
            state.column_known = false;
        }
    }
    if (end < wanted.columns) {
        cost += move_cost(terminal, state, row, end);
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
        int tail = wanted.columns;
        const ShotCell& last = wanted.at(row, wanted.columns - 1);
        while (tail > 0 && blank(wanted.at(row, tail - 1)) && wanted.at(row, tail - 1) == last) {
            --tail;
        }
        Shot painted = terminal;
        State painted_state = state;
        const std::size_t whole = paint_row(painted, painted_state, wanted, row, wanted.columns);
        std::size_t erased = std::numeric_limits<std::size_t>::max();
        Shot erased_terminal = terminal;
        State erased_state = state;
        if (tail < wanted.columns) {
            bool changes = false;
            for (int column = tail; column < wanted.columns; ++column) {
                changes = changes || terminal.at(row, column) != wanted.at(row, column);
            }
            if (changes) {
                erased = paint_row(erased_terminal, erased_state, wanted, row, tail);
            }
        }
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
    if (state.region) {
        cost += 3;  // ESC [ r homes the cursor
        state.region = false;
        state.row = 0;
        state.column = 0;
        state.row_known = true;
        state.column_known = true;
    }
    cost += move_cost(terminal, state, wanted.cursor.row, wanted.cursor.column);
    return cost;
}

bool same_row(const Shot& a, int row_a, const Shot& b, int row_b) {
    return std::equal(a.cells.begin() + row_a * a.columns,
                      a.cells.begin() + (row_a + 1) * a.columns,
                      b.cells.begin() + row_b * b.columns);
}

// The cheapest of: no scroll, or a scroll of some region by 1 to 3 lines.
std::size_t cheapest(const Shot& before, State& state, const Shot& after) {
    Shot plain_terminal = before;
    State plain_state = state;
    std::size_t best = paint(plain_terminal, plain_state, after);
    State best_state = plain_state;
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
            row += std::max(length, 1);
        }
        if (run_length < 2) {
            continue;
        }
        const int top = shift > 0 ? run_start : run_start + shift;
        const int bottom =
            shift > 0 ? run_start + run_length - 1 + shift : run_start + run_length - 1;
        if (top < 0 || bottom >= after.rows) {
            continue;
        }
        Shot terminal = before;
        State scrolled = state;
        // The freed rows take the colours of the blanks they will mostly show.
        const int freed_first = shift > 0 ? bottom - shift + 1 : top;
        std::map<std::pair<std::pair<int, int>, bool>, int> blanks;
        for (int row = freed_first; row < freed_first + std::abs(shift); ++row) {
            for (int column = 0; column < after.columns; ++column) {
                const ShotCell& cell = after.at(row, column);
                if (blank(cell)) {
                    ++blanks[{{cell.foreground, cell.background}, cell.blink}];
                }
            }
        }
        Pen fill = scrolled.pen;
        int most = -1;
        for (const auto& [pen, count] : blanks) {
            if (count > most) {
                most = count;
                fill = Pen{pen.first.first, pen.first.second, pen.second};
            }
        }
        std::size_t cost = pen_cost(scrolled, fill);
        cost += 4 + digits(top + 1) + digits(bottom + 1);  // ESC [ t ; b r
        scrolled.region = true;
        scrolled.row = 0;
        scrolled.column = 0;
        scrolled.row_known = true;
        scrolled.column_known = true;
        cost += move_cost(terminal, scrolled, shift > 0 ? bottom : top, 0);
        cost += 2 * static_cast<std::size_t>(std::abs(shift));
        for (int step = 0; step <= bottom - top; ++step) {
            const int row = shift > 0 ? top + step : bottom - step;
            const int source = row + shift;
            for (int column = 0; column < after.columns; ++column) {
                if (source >= top && source <= bottom) {
                    put(terminal, row, column, before.at(source, column));
                } else {
                    put(terminal, row, column,
                        ShotCell{" ", fill.foreground, fill.background, fill.blink});
                }
            }
        }
        cost += paint(terminal, scrolled, after);
        if (cost < best) {
            best = cost;
            best_state = scrolled;
        }
    }
    state = best_state;
    return best;
}

}  // namespace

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
    int most = -1;
    for (const auto& [pen, count] : blanks) {
        if (count > most) {
            most = count;
            fill = Pen{pen.first.first, pen.first.second, pen.second};
        }
    }
    state_ = State{};
    std::size_t cost = pen_cost(state_, fill) + 7;  // ESC [ H ESC [ 2 J
    state_.row_known = true;
    state_.column_known = true;
    Shot cleared = first;
    std::fill(cleared.cells.begin(), cleared.cells.end(),
              ShotCell{" ", fill.foreground, fill.background, fill.blink});
    return cost + paint(cleared, state_, first);
}

std::size_t PhysicalLimit::step(const Shot& before, const Shot& after) {
    return cheapest(before, state_, after);
}

}  // namespace bench
