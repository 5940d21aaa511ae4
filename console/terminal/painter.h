#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen/screen.h"

namespace console {

// The rows of the screen that the terminal shows, from its top row down:
// all of them, or the lower ones on a terminal shorter than the screen.
struct Viewport {
    int first_row = 0;
    int rows = 25;

    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// Builds the bytes that bring a terminal from what it shows to what the
// screen holds. It keeps a copy of what it has sent (cells, cursor, colours)
// and sends only the difference, looking only at the rows the screen says it
// wrote since the last paint; it touches no file descriptor.
//
// Control sequences it emits (ECMA-48 / VT100, as xterm, VTE, kitty, tmux,
// screen, rxvt and the Linux console all understand them):
//   ESC [ 0 m ESC [ H ESC [ 2 J   on a fresh start: plain colours, cursor home, clear all
//   ESC [ 0 ; f ; b m ESC [ H     on a fresh start where erasing fills with the current
//   ESC [ 2 J                     background: cleared in the colours most blanks have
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
//   ESC [ K                       where erasing fills with the current background: the
//                                 blanks that end a row, in their colours
//   ESC [ t ; b r, ESC D, ESC M   a one-line scroll of a row range, replayed from the
//                                 screen's scroll log: set the scroll region, then index
//                                 at its bottom (up) or reverse index at its top (down).
//                                 Where erasing fills with the current background, the
//                                 scroll runs in the fill's colours and the freed row
//                                 needs only its visible cells; elsewhere it is painted
//                                 whole.
//   ESC [ r                       the region reset, once the paint is done
// Text goes out as the UTF-8 form of each cell's character and the zero-width
// characters kept with it; NUL as a blank, and control characters as U+FFFD.
// No byte below 0x20 and no 0x7F is ever sent as text. A wide character's
// two cells go out as the one character.
class TerminalPainter {
public:
    // Whether the terminal fills erased and scrolled-in cells with the
    // current background colour, as most do (terminfo's `bce`). Until told,
    // the painter paints blanks as cells, which shows right everywhere.
    void set_background_erase(bool fills) {
        background_erase_ = fills;
        valid_ = false;
    }

    // The terminal's content is no longer known (start, resize, continue
    // after a stop): the next paint clears it and paints every cell. A
    // screen of another size than the last paint's is painted so anyway.
    void invalidate() { valid_ = false; }

    // Appends to `out` what brings the terminal to the screen's cells in
    // `viewport`, replaying the screen's logged scrolls where that saves
    // bytes, and puts the terminal's cursor on the screen's cursor. The caller
    // clears the scroll log once the bytes are sent.
    void paint(const Screen& screen, Viewport viewport, std::string& out);

    // Plain colours, as the shell expects them back after the program.
    void reset_colours(std::string& out);

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row * columns_ + column);
    }
    bool row_known(int row) const { return row_known_[static_cast<std::size_t>(row)] != 0; }

    void start_fresh(const Screen& screen, std::string& out);
    void replay_scrolls(const Screen& screen, std::string& out);
    int cells_to_send(const Screen& screen, int row, int shown_row) const;
    void shift_shown(const ScrollRecord& scroll);
    void paint_row(const Screen& screen, int row, std::string& out);
    void move_to(int terminal_row, int column, std::string& out);
    int resend_cost(int terminal_row, int from, int to) const;
    int differing(const Cell* cells, const Cell* shown) const;
    void resend(int terminal_row, int from, int to, std::string& out) const;
    void set_colours(std::uint8_t attribute, std::string& out);

    Viewport viewport_{};
    bool valid_ = false;
    bool background_erase_ = false;
    bool region_set_ = false;
    ScreenSize size_{0, 0};  // of the screen last painted
    int columns_ = 0;
    std::vector<Cell> shown_;
    std::vector<std::uint8_t> row_known_;  // rows whose shown cells are sure
    bool cursor_row_known_ = false;        // where the terminal's cursor stands
    bool cursor_column_known_ = false;     // (the row alone after the last column)
    int cursor_row_ = 0;                   // terminal row, 0-based
    int cursor_column_ = 0;
    bool colours_known_ = false;
    std::uint8_t colours_ = 0;
};

// The UTF-8 bytes a code page 437 byte's glyph is shown with.
std::string glyph_utf8(std::uint8_t character);

}  // namespace console
