#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "console/screen/screen.h"

namespace console {

// The rows of the screen that the terminal shows, from its top row down:
// all 25, or 24 of them on a terminal of 24 rows.
struct Viewport {
    int first_row = 0;
    int rows = Screen::rows;

    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// Builds the bytes that bring a terminal from what it shows to what the
// screen holds. It keeps a copy of what it has sent (cells, cursor, colours)
// and sends only the difference; it touches no file descriptor.
//
// Control sequences it emits (ECMA-48 / VT100, as xterm, VTE, kitty, tmux,
// screen, rxvt and the Linux console all understand them):
//   ESC [ 0 m ESC [ H ESC [ 2 J   on a fresh start: plain colours, cursor home, clear all
//   ESC [ r ; c H                 cursor to a cell (row and column 1-based; parts left out
//                                 when 1), only where the next changed cell is not where
//                                 the cursor already stands
//   ESC [ n C                     cursor n columns right, over a stretch of unchanged cells
//   CR, CR LF                     cursor to column 1 of its row, or of the next row (never
//                                 from the last row, and never with a scroll region set)
// Short stretches of unchanged cells in the current colours may be sent again
// where that costs less than moving over them.
//   ESC [ ... m                   colours, only where they change: 30-37 and 90-97 for the
//                                 foreground (bright as 90-97), 40-47 background, 5 and 25
//                                 blink on and off, a leading 0 when the current colours
//                                 are not known
//   ESC [ t ; b r, ESC D, ESC M,  a one-line scroll of a row range, replayed from the
//   ESC [ r                       screen's scroll log: set the scroll region, index at its
//                                 bottom (up) or reverse index at its top (down), reset the
//                                 region. The freed row is then painted like any other.
// Text goes out as the UTF-8 form of each cell's code page 437 glyph; NUL as a
// blank. No byte below 0x20 and no 0x7F is ever sent as text.
class TerminalPainter {
public:
    // The terminal's content is no longer known (start, resize, continue
    // after a stop): the next paint clears it and paints every cell.
    void invalidate() { valid_ = false; }

    // Appends to `out` what brings the terminal to the screen's cells in
    // `viewport`, replaying the screen's logged scrolls where that saves
    // bytes, and puts the terminal's cursor on the screen's cursor. The caller
    // clears the scroll log once the bytes are sent.
    void paint(const Screen& screen, Viewport viewport, std::string& out);

    // Plain colours, as the shell expects them back after the program.
    void reset_colours(std::string& out);

private:
    static constexpr std::size_t cell_count = Screen::rows * Screen::columns;
    using Shown = std::array<Cell, cell_count>;
    using Known = std::bitset<cell_count>;

    static std::size_t index(int row, int column) {
        return static_cast<std::size_t>(row * Screen::columns + column);
    }

    void start_fresh(std::string& out);
    void replay_scrolls(const Screen& screen, std::string& out);
    void paint_row(const Screen& screen, int row, std::string& out);
    void move_to(int terminal_row, int column, std::string& out);
    std::optional<std::string> unchanged_cells(int terminal_row, int from, int to) const;
    void set_colours(std::uint8_t attribute, std::string& out);
    int differing_cells(const Screen& screen, const Shown& shown, const Known& known) const;
    void scroll_shown(const ScrollRecord& scroll, Shown& shown, Known& known) const;
    bool replayable(const ScrollRecord& scroll) const;

    Viewport viewport_{};
    bool valid_ = false;
    Shown shown_{};
    Known known_{};
    bool row_known_ = false;     // where the terminal's cursor stands
    bool column_known_ = false;  // (the row alone after the last column)
    int cursor_row_ = 0;         // terminal row, 0-based
    int cursor_column_ = 0;
    bool colours_known_ = false;
    std::uint8_t colours_ = 0;
};

// The UTF-8 bytes a cell's character is shown with.
std::string glyph_utf8(std::uint8_t character);

}  // namespace console
