#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/e2e/vterm_screen.h"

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
// cell sent once as UTF-8, the cheapest cursor movement (a position, CR, LF
// and reverse index where they do not scroll, relative moves that do not
// cross the scroll region's edge, BS, sending cells again, or back to the
// place saved with ESC 7 where the cursor rested after two steps in a row),
// colours only where they change, a scroll region where that pays (kept set
// from step to step, scrolled by a line feed or a reverse index), and erasing
// to the row's end where that pays. It follows the terminal's colours,
// cursor, region and saved cursor from step to step, as a program would.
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
        bool region = false;  // a scroll region other than the whole terminal is set
        int region_top = 0;
        int region_bottom = 0;
        bool saved = false;  // the place and colours that ESC 8 brings back
        int saved_row = 0;
        int saved_column = 0;
        Pen saved_pen;
        bool saved_pen_known = false;
        bool rest_known = false;  // where the cursor rested after the last step
        int rest_row = 0;
        int rest_column = 0;
    };

private:
    State state_;
};

}  // namespace bench
