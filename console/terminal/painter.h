#pragma once

#include <cstdint>
#include <optional>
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
// The cursor goes where the next changed cell is, unless it stands there, by
// the cheapest of:
//   ESC [ r ; c H                 a cell (row and column 1-based; parts left out when 1)
//   ESC 8                         the place saved with ESC 7, and its colours
//   CR                            column 1 of its row
//   LF, ESC M                     one row down or up, never where that would scroll
//   ESC [ n B, ESC [ n A          n rows down or up, never across the scroll region's
//                                 edge, where terminals differ
//   ESC [ n C, ESC [ n D, BS      n columns right or left
// or by sending unchanged cells in the current colours again, where that costs
// less.
//   ESC 7                         where the cursor rested after two paints in a row
//                                 (unless told not to): cursor and colours saved, to
//                                 come back with ESC 8
//   ESC [ ... m                   colours, only where they change: 30-37 and 90-97 for the
//                                 foreground (bright as 90-97), 40-47 background, 5 and 25
//                                 blink on and off, a leading 0 when the current colours
//                                 are not known
//   ESC [ K                       where erasing fills with the current background: the
//                                 blanks that end a row, in their colours
//   ESC [ t ; b r, LF, ESC M      a one-line scroll of a row range, replayed from the
//                                 screen's scroll log: the scroll region (set once and
//                                 kept between paints), then a line feed at its bottom
//                                 (up) or a reverse index at its top (down). Where
//                                 erasing fills with the current background, the
//                                 scroll runs in the fill's colours and the freed row
//                                 needs only its visible cells; elsewhere it is painted
//                                 whole.
//   ESC [ r                       the region reset: before a fresh start, on the last
//                                 paint, and when asked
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
    void invalidate() {
        valid_ = false;
        saved_.known = false;  // whatever ran meanwhile may have saved its own
    }

    // Whether the painter may save the cursor with ESC 7. Not on the alternate
    // screen: leaving it restores the cursor saved on entering, and some
    // terminals keep only one saved cursor for both screens.
    void set_cursor_saving(bool allowed) {
        cursor_saving_ = allowed;
        saved_.known = false;
    }

    // Appends to `out` what brings the terminal to the screen's cells in
    // `viewport`, replaying the screen's logged scrolls where that saves
    // bytes, and puts the terminal's cursor on the screen's cursor. The caller
    // clears the scroll log once the bytes are sent.
    void paint(const Screen& screen, Viewport viewport, std::string& out) {
        paint(screen, viewport, true, out);
    }

    // The paint before the terminal goes back to the shell: as `paint`, but
    // with no scroll region left set, and plain colours after it.
    void paint_last(const Screen& screen, Viewport viewport, std::string& out) {
        paint(screen, viewport, false, out);
        reset_colours(out);
    }

    // The whole terminal back as the scroll region, if a paint left one set,
    // before bytes that are not the painter's go out.
    void release_region(std::string& out);

    // Plain colours, as the shell expects them back after the program.
    void reset_colours(std::string& out);

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row * columns_ + column);
    }
    bool row_known(int row) const { return row_known_[static_cast<std::size_t>(row)] != 0; }

    // How the cursor gets from one place to another, parts in this order:
    // back to the saved place, to the row's start, up or down, along the row.
    enum class Vertical { none, line_feed, reverse_index, down, up };
    enum class Along { none, step, back, backspaces, resend };
    struct Move {
        int cost = 0;
        bool position = false;  // a cursor position, none of the rest
        bool restore = false;
        bool line_start = false;
        Vertical vertical = Vertical::none;
        int rows = 0;
        Along along = Along::none;
        int from_column = 0;
    };
    struct Saved {
        bool known = false;
        int row = 0;
        int column = 0;
        bool colours_known = false;
        std::uint8_t colours = 0;
    };

    void paint(const Screen& screen, Viewport viewport, bool keep_region, std::string& out);
    void start_fresh(const Screen& screen, std::string& out);
    void replay_scrolls(const Screen& screen, std::string& out);
    int cells_to_send(const Screen& screen, int row, int shown_row) const;
    int scroll_column(const Screen& screen, int edge, std::optional<std::uint8_t> fill) const;
    void shift_shown(const ScrollRecord& scroll);
    void paint_row(const Screen& screen, int row, std::string& out);
    Move plan_move(int terminal_row, int column, std::optional<std::uint8_t> next_colours) const;
    void move_to(int terminal_row, int column, std::optional<std::uint8_t> next_colours,
                 std::string& out);
    bool vertical_move(int from, int to, Move& move) const;
    void along_move(int terminal_row, int to, bool colours_known, std::uint8_t colours,
                    Move& move) const;
    void rest_cursor(int terminal_row, int column, std::string& out);
    int resend_cost(int terminal_row, int from, int to, bool colours_known,
                    std::uint8_t colours) const;
    int differing(const Cell* cells, const Cell* shown) const;
    bool skip_short(int terminal_row, int column, std::uint8_t next_colours, std::string& out);
    void resend(int terminal_row, int from, int to, std::string& out) const;
    void set_colours(std::uint8_t attribute, std::string& out);

    Viewport viewport_{};
    bool valid_ = false;
    bool background_erase_ = false;
    bool region_set_ = false;  // the terminal's region may be other than the whole
    int region_top_ = 0;       // the region set, in terminal rows
    int region_bottom_ = 0;
    bool cursor_saving_ = true;
    Saved saved_;              // what ESC 8 brings back
    bool rest_known_ = false;  // where the cursor rested after the last paint
    int rest_row_ = 0;
    int rest_column_ = 0;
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
