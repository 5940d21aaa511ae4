#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vterm_screen.h"

namespace bench {

// One cell as a terminal shows it.
struct ShotCell {
    std::string glyph = " ";
    int foreground = -1;  // palette index, -1 the terminal's default
    int background = -1;
    bool blink = false;

    friend bool operator==(const ShotCell&, const ShotCell&) = default;
};

// What a terminal shows: its cells, row by row, and its cursor.
struct Shot {
    int rows = 0;
    int columns = 0;
    std::vector<ShotCell> cells;
    e2e::CursorPosition cursor;

    const ShotCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * columns + column)];
    }
};

Shot take_shot(const e2e::VtermScreen& screen);

// The fewest bytes that bring a terminal from one shot to the next, on a
// terminal that fills erased cells with the current background: each changed
// cell sent once as UTF-8, the cheapest cursor movement, colours only where
// they change, a scroll region where that pays, and erasing to the row's end
// where that pays. It follows the terminal's colours and cursor from step to
// step, as a program would.
class PhysicalLimit {
public:
    // The first screen, drawn on a terminal whose content is unknown: it is
    // cleared once, in the colours of most of its blanks.
    std::size_t start(const Shot& first);
    std::size_t step(const Shot& before, const Shot& after);

    struct Pen {
        int foreground = -1;
        int background = -1;
        bool blink = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    struct State {
        Pen pen;
        bool pen_known = false;
        int row = 0;
        int column = 0;
        bool row_known = false;
        bool column_known = false;
        bool region = false;
    };

private:
    State state_;
};

}  // namespace bench
