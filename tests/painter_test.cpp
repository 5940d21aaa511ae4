/*
 * Feeds the painter's bytes to a terminal emulator and compares the cells and cursor it shows with
 * the Screen they were made from. Tests draw into a Screen and call Mirror::paint, which collects
 * the bytes, clears the scroll log and feeds the terminal; mirrors() then does the comparison. The
 * painter sends differences from its earlier paints, so painter and terminal have to stay in step,
 * and bytes fed to the terminal behind the painter's back call for invalidate(). Where the picture
 * alone cannot tell a good paint from a wasteful one, the tests also check byte counts and escape
 * sequences.
 */
#include "console/terminal/painter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "console/text/code_page_437.h"
#include "console/text/text_width.h"
#include "console/text/utf8.h"
#include "tests/e2e/vterm_screen.h"

namespace {

using console::Screen;
using console::TerminalPainter;
using console::Viewport;

// A painter whose bytes go into a real emulator, as they would on a terminal.
// libvterm fills erased cells with the current background, as `bce` says.
struct Mirror {
    // The terminal is as tall as the view, not the screen, so its row 0 shows screen row
    // view.first_row. The flag changes only what the painter assumes about erased cells; the
    // emulator behaves the same with either value.
    explicit Mirror(Viewport view = {}, bool background_erase = false)
        : viewport(view), terminal(view.rows, 80) {
        painter.set_background_erase(background_erase);
    }

    // Sends what the painter makes of the screen; returns the bytes.
    std::string paint(Screen& screen) {
        std::string out;
        // The painter needs the scroll log to replay scrolls, so the log is cleared only after
        // this call. A record left in it would still be there for the next paint, although the
        // terminal has already moved those rows.
        painter.paint(screen, viewport, out);
        screen.clear_scroll_log();
        terminal.feed(out);
        return out;
    }

    // Tests may change this between paints to move the view; the terminal keeps the height it was
    // built with, so the number of rows must stay the same.
    Viewport viewport;
    // Remembers across paints what the terminal shows, which is why it lives exactly as long as
    // the terminal beside it.
    TerminalPainter painter;
    e2e::VtermScreen terminal;
};

std::string expected_glyph(char32_t character) {
    // A NUL cell looks like a blank, so both count as the same glyph.
    return character == 0 ? " " : e2e::utf8(character);
}

// Every cell of the viewport shows the screen's glyph in the screen's colours,
// and the cursor stands where the screen's does.
::testing::AssertionResult mirrors(const Mirror& mirror, const Screen& screen) {
    const Viewport view = mirror.viewport;
    for (int row = view.first_row; row < view.first_row + view.rows; ++row) {
        for (int column = 0; column < console::ScreenSize{}.columns; ++column) {
            const console::Cell want = screen.cell(row, column);
            // With a view of {1, 24}, screen row 24 is terminal row 23.
            const e2e::ShownCell got = mirror.terminal.cell(row - view.first_row, column);
            if (got.glyph != expected_glyph(want.character) ||
                got.pc_attribute() != want.attribute) {
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << column << " shows '" << got.glyph << "' in "
                       << got.foreground << "/" << got.background << " for 0x" << std::hex
                       << static_cast<std::uint32_t>(want.character) << " in 0x"
                       << int{want.attribute} << std::dec << "\n"
                       << mirror.terminal.dump();
            }
        }
    }
    const console::Position cursor = screen.get_cursor();
    const e2e::CursorPosition shown = mirror.terminal.cursor();
    // The cursor is shifted like the cells. One above the view would give a negative row and never
    // match, so callers keep it inside.
    if (shown != e2e::CursorPosition{cursor.row - view.first_row, cursor.column}) {
        return ::testing::AssertionFailure() << "cursor at " << shown.row << "," << shown.column;
    }
    return ::testing::AssertionSuccess();
}

// Text on every row: the row's letter, then the row's number in its colours.
void fill_rows(Screen& screen) {
    // Neighbouring rows differ in their letter and in their digits, so a row that lands one too
    // high or too low is noticed. Columns 60 to 79 are left untouched, and some tests rely on
    // blanks there.
    for (int row = 0; row < console::ScreenSize{}.rows; ++row) {
        screen.set_cursor(row, 0);
        screen.put_cell(static_cast<std::uint8_t>('A' + row), 0x1E, 1);
        for (int column = 1; column < 60; ++column) {
            screen.set_cursor(row, column);
            // Row 5, column 10 holds (5 + 10) % 10 = '5', which the ColourOnly case counts on.
            screen.put_cell(static_cast<std::uint8_t>('0' + (row + column) % 10), 0x07, 1);
        }
    }
}

void write_text(Screen& screen, int row, std::string_view text, std::uint8_t attribute) {
    // Each byte goes into one cell as a character code, not as UTF-8, starting at column 0.
    // Nothing is clipped, so the text must be no longer than 80 bytes. The cursor is left moved,
    // and tests that care about it set it again.
    for (std::size_t i = 0; i < text.size(); ++i) {
        screen.set_cursor(row, static_cast<int>(i));
        screen.put_cell(static_cast<std::uint8_t>(text[i]), attribute, 1);
    }
}

// A row of the screen as the terminal's text of it.
std::string screen_row_text(const Screen& screen, int row) {
    std::string text;
    // The blanks at the end of the row are kept, so the result is comparable with the terminal's
    // row only at full width.
    for (int column = 0; column < console::ScreenSize{}.columns; ++column) {
        text += expected_glyph(screen.cell(row, column).character);
    }
    return text;
}

TEST(TerminalPainter, FirstPaintShowsEveryGlyphAndColourWithoutControlBytesAsText) {
    Screen screen;
    // The 2000 cells run through all 256 character codes more than seven times. The colour moves
    // at another pace, so a code comes back in a new one: cell 0 has attribute 0, while cell 256,
    // with the same code, has 256 * 7 / 3 = 597, cut to 0x55.
    for (int i = 0; i < console::ScreenSize{}.rows * console::ScreenSize{}.columns; ++i) {
        screen.set_cursor(i / console::ScreenSize{}.columns, i % console::ScreenSize{}.columns);
        screen.put_cell(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7 / 3), 1);
    }
    screen.set_cursor(24, 79);
    Mirror mirror;
    // The first paint cannot assume an empty terminal; these leftovers must be gone afterwards.
    mirror.terminal.feed("shell output left behind\r\n$ ");
    const std::string bytes = mirror.paint(screen);
    EXPECT_TRUE(mirrors(mirror, screen));
    for (const char byte : bytes) {
        // Plain char may be signed, which would make the UTF-8 bytes from 0x80 up negative and
        // fail the comparison below.
        const auto value = static_cast<unsigned char>(byte);
        // The screen holds the codes 0x00 to 0x1F and 0x7F as well, and these have to arrive as
        // printable glyphs. The only control bytes allowed are those the painter needs for escapes
        // and for moving the cursor.
        EXPECT_TRUE(value >= 0x20 || value == 0x1B || value == '\r' || value == '\n') << int{value};
        EXPECT_NE(value, 0x7F);
    }
}

TEST(TerminalPainter, AScreenThatDidNotChangeSendsNothing) {
    Screen screen;
    fill_rows(screen);
    Mirror mirror;
    mirror.paint(screen);
    // Empty means that not even a cursor move or a colour change is sent.
    EXPECT_EQ(mirror.paint(screen), "");
    // Rewriting cells with what they hold, or a NUL over a blank, is no change.
    const console::Position cursor = screen.get_cursor();
    // Row 3 starts with 'A' + 3 = 'D' in 0x1E, exactly what is written again here. The five NULs
    // go to columns 70 to 74, which fill_rows leaves blank.
    screen.set_cursor(3, 0);
    screen.put_cell('D', 0x1E, 1);
    screen.set_cursor(3, 70);
    screen.put_cell(0, 0x07, 5);
    // A moved cursor alone is a change that sends bytes, so it has to go back to where the last
    // paint left it.
    screen.set_cursor(cursor.row, cursor.column);
    EXPECT_EQ(mirror.paint(screen), "");
}

struct ChangeCase {
    const char* name;
    // A plain function pointer; the lambdas in the table convert to it because they capture
    // nothing.
    void (*change)(Screen&);
    std::size_t at_most;  // bytes
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class SmallChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SmallChange, SendsOnlyTheDifference) {
    Screen screen;
    fill_rows(screen);
    Mirror mirror;
    // This whole first paint is thrown away, so that only the bytes caused by the change are
    // measured.
    mirror.paint(screen);
    GetParam().change(screen);
    const std::string bytes = mirror.paint(screen);
    EXPECT_TRUE(mirrors(mirror, screen));
    // Guards against a bound that holds only because nothing was sent; even a bare cursor move
    // needs some bytes.
    EXPECT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), GetParam().at_most);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SmallChange,
    ::testing::Values(ChangeCase{"CursorOnly", [](Screen& s) { s.set_cursor(23, 0); }, 8},
                      ChangeCase{"OneCell",
                                 [](Screen& s) {
                                     s.set_cursor(12, 40);
                                     s.put_cell('x', 0x07, 1);
                                 },
                                 24},
                      ChangeCase{"ColourOnly",
                                 [](Screen& s) {
                                     // The cell already holds '5' in 0x07, so the glyph stays and
                                     // only its attribute differs.
                                     s.set_cursor(5, 10);
                                     s.put_cell('5', 0x70, 1);
                                 },
                                 24},
                      ChangeCase{"TwoCellsCloseTogether",
                                 [](Screen& s) {
                                     // Both writes fall into one paint, so the '2' is never sent,
                                     // only the final "Row=0003". Column 6 already held (24 + 6) %
                                     // 10 = '0' in the same colour, which leaves a single
                                     // unchanged cell between the changed ones.
                                     write_text(s, 24, "Row=0002", 0x07);
                                     s.set_cursor(24, 7);
                                     s.put_cell('3', 0x07, 1);
                                 },
                                 24},
                      ChangeCase{"LastCellOfTheScreen",
                                 [](Screen& s) {
                                     // A glyph in the bottom right corner can leave a terminal
                                     // about to wrap, which would scroll the whole picture at the
                                     // next character. The cursor then goes to the opposite
                                     // corner, which must still come out right.
                                     s.set_cursor(24, 79);
                                     s.put_cell(0xDB, 0x4C, 1);
                                     s.set_cursor(0, 0);
                                 },
                                 32}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) { return param.param.name; });

struct ColourCase {
    std::uint8_t attribute;
    // The PC's colour bits are blue 1, green 2, red 4; the terminal's are red 1, green 2, blue 4,
    // and 8 means bright in both. For 0x1E the foreground 14 = 8 + 4 + 2 becomes 8 + 1 + 2 = 11,
    // and the background 1 becomes 4.
    int foreground;  // terminal palette index
    int background;
    // Bit 7 of the attribute. It is not part of the background: 0x8F blinks on background 0, not
    // on a bright one.
    bool blink;
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << "attribute " << int{c.attribute};
}

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, PcColoursMapOntoTheTerminalsSixteen) {
    const ColourCase& c = GetParam();
    Screen screen;
    // Come from another colour, so that only the changes are sent.
    write_text(screen, 2, "ab", 0xF1);
    // Only the 'b' is recoloured. The 'a' before it keeps 0xF1, so the painter has to switch off
    // blinking and change both colours in the middle of the row, as far as the case differs from
    // 0xF1.
    screen.set_cursor(2, 1);
    screen.put_cell('b', c.attribute, 1);
    Mirror mirror;
    mirror.paint(screen);
    const e2e::ShownCell cell = mirror.terminal.cell(2, 1);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(cell.blink, c.blink);
    // Bright foregrounds have to arrive as palette entries 8 to 15, not as bold text, which would
    // look different from the PC's colours.
    EXPECT_FALSE(cell.bold);
    EXPECT_TRUE(mirrors(mirror, screen));
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, Colours,
    ::testing::Values(ColourCase{0x07, 7, 0, false}, ColourCase{0x0F, 15, 0, false},
                      ColourCase{0x70, 0, 7, false}, ColourCase{0x1E, 11, 4, false},
                      ColourCase{0x4C, 9, 1, false}, ColourCase{0x36, 3, 6, false},
                      ColourCase{0x25, 5, 2, false}, ColourCase{0x8F, 15, 0, true},
                      ColourCase{0xF1, 4, 7, true}, ColourCase{0x58, 8, 5, false}));

struct ScrollCase {
    const char* name;
    // The direction the rows move, not the key: true frees row 23 at the bottom, false frees row 1
    // at the top.
    bool up;
    std::uint8_t fill;
    bool background_erase;
};

void PrintTo(const ScrollCase& c, std::ostream* out) {
    *out << c.name;
}

class OneLineScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(OneLineScroll, IsReplayedAsARegionScrollAndTheFreedRowPaintedFromTheScreen) {
    Screen screen;
    fill_rows(screen);
    Mirror mirror({}, GetParam().background_erase);
    // The size of a full paint, kept as the yardstick for the scroll below.
    const std::size_t repaint = mirror.paint(screen).size();
    // What Down and Up do: scroll rows 1 to 23, draw the new line, rewrite
    // the status row's digits.
    if (GetParam().up) {
        // Top, left, bottom, right, the number of lines and the fill attribute. Rows 0 and 24 lie
        // outside the rectangle and must not move.
        screen.scroll_up(1, 0, 23, 79, 1, GetParam().fill);
        write_text(screen, 23, "the line that came into view", GetParam().fill);
    } else {
        screen.scroll_down(1, 0, 23, 79, 1, GetParam().fill);
        write_text(screen, 1, "the line that came into view", GetParam().fill);
    }
    write_text(screen, 24, "Row=0002", 0x0F);
    screen.set_cursor(24, 79);
    const std::string bytes = mirror.paint(screen);
    EXPECT_TRUE(mirrors(mirror, screen));
    EXPECT_LE(bytes.size(), 200u);
    // The fixed bound limits one scroll; this one also demands that it costs less than an eighth
    // of painting everything.
    EXPECT_LT(bytes.size() * 8, repaint);
    if (GetParam().background_erase) {
        // The scroll brought the freed row's blanks in: only the text is sent.
        EXPECT_EQ(bytes.find("      "), std::string::npos) << bytes;
    }
    // The region was put back: a later paint of the status row lands there.
    write_text(screen, 24, "Row=0003", 0x0F);
    mirror.paint(screen);
    EXPECT_TRUE(mirrors(mirror, screen));
}

INSTANTIATE_TEST_SUITE_P(Scrolls, OneLineScroll,
                         ::testing::Values(ScrollCase{"UpInGrey", true, 0x07, false},
                                           ScrollCase{"DownInGrey", false, 0x07, false},
                                           ScrollCase{"UpInInverse", true, 0x70, false},
                                           ScrollCase{"DownInBlue", false, 0x1F, false},
                                           ScrollCase{"UpInGreyErasing", true, 0x07, true},
                                           ScrollCase{"DownInBlueErasing", false, 0x1F, true}),
                         [](const ::testing::TestParamInfo<ScrollCase>& param) {
                             return param.param.name;
                         });

// The scroll region stays set from one scroll to the next, and is given up
// wherever a line feed must not scroll: before painting anew (the terminal
// still has it after a stop or another program) and with the last paint.
TEST(TerminalPainter, TheScrollRegionIsKeptBetweenScrollsAndGivenUpWhereItWouldMisplaceLines) {
    for (const bool erase : {false, true}) {
        Screen screen;
        fill_rows(screen);
        Mirror mirror({}, erase);
        mirror.paint(screen);
        std::vector<std::string> scrolls;
        // The same scroll twice, so that the second can show whether the region set by the first
        // is still relied on.
        for (const char* line : {"first line in", "second line in"}) {
            screen.scroll_up(1, 0, 23, 79, 1, 0x07);
            write_text(screen, 23, line, 0x07);
            write_text(screen, 24, line, 0x0F);
            screen.set_cursor(24, 79);
            scrolls.push_back(mirror.paint(screen));
            ASSERT_TRUE(mirrors(mirror, screen)) << erase;
        }
        // The sequence counts rows from 1: 2 to 24 are the screen's rows 1 to 23. Only the first
        // scroll may send it.
        EXPECT_NE(scrolls[0].find("\x1b[2;24r"), std::string::npos) << erase;
        EXPECT_EQ(scrolls[1].find("\x1b[2;24r"), std::string::npos) << erase;
        // The terminal still has the region at this point, while the painter has to start over. If
        // it painted without giving the region up, line feeds could scroll and rows would end up
        // in the wrong place.
        mirror.painter.invalidate();
        mirror.paint(screen);
        ASSERT_TRUE(mirrors(mirror, screen)) << erase;
        // This scroll has the region set once more, so paint_last has something to give up.
        screen.scroll_down(1, 0, 23, 79, 1, 0x07);
        screen.set_cursor(23, 0);
        std::string last;
        // This goes past Mirror::paint, so the log is cleared and the terminal fed by hand.
        mirror.painter.paint_last(screen, mirror.viewport, last);
        screen.clear_scroll_log();
        mirror.terminal.feed(last + "\r\nprompt");
        // The cursor was left on row 23, the bottom row of the region. With the region still set,
        // the line feed would scroll and stay there; without it, the cursor moves to row 24 and
        // the six letters take it to column 6.
        EXPECT_EQ(mirror.terminal.cursor(), (e2e::CursorPosition{24, 6})) << erase;
        EXPECT_EQ(mirror.terminal.row_text(0), screen_row_text(screen, 0)) << erase;
        // Row 23 would have moved up had the line feed scrolled the region, and row 0 would have
        // changed had the whole terminal scrolled.
        EXPECT_EQ(mirror.terminal.row_text(23), screen_row_text(screen, 23)) << erase;
    }
}

TEST(TerminalPainter, ScrollsThatSaveNothingAreLeftToTheDifference) {
    Screen screen;
    fill_rows(screen);
    Mirror mirror;
    mirror.paint(screen);
    // A scroll, then the window blanked and redrawn: replaying the scroll
    // would only cost bytes.
    screen.scroll_up(1, 0, 23, 79, 1, 0x07);
    // A scroll by 0 lines moves nothing and blanks the whole rectangle, so the rows that the first
    // scroll moved are gone before they are ever painted.
    screen.scroll_down(1, 0, 23, 79, 0, 0x07);
    write_text(screen, 1, "new page", 0x07);
    const std::string bytes = mirror.paint(screen);
    EXPECT_TRUE(mirrors(mirror, screen));
    // The picture would be right with a replay too; only the absent region sequence shows that the
    // scroll was dropped.
    EXPECT_EQ(bytes.find("\x1b[2;24r"), std::string::npos);
}

TEST(TerminalPainter, TwentyFourRowsShowRowsOneToTwentyFourUntilTheViewMoves) {
    Screen screen;
    fill_rows(screen);
    Mirror mirror(Viewport{1, 24});
    mirror.terminal.feed("left behind");
    // The last screen row is the terminal's row 23 in this view, so the cursor has a place there.
    screen.set_cursor(24, 79);
    mirror.paint(screen);
    EXPECT_TRUE(mirrors(mirror, screen));
    screen.scroll_up(1, 0, 23, 79, 1, 0x07);
    write_text(screen, 23, "scrolled in", 0x07);
    // In this view the scrolled window starts at the terminal's first row, and the scroll must
    // still be as cheap as with 25 rows.
    EXPECT_LE(mirror.paint(screen).size(), 200u);
    EXPECT_TRUE(mirrors(mirror, screen));
    // The banner row comes into view: everything is painted again.
    mirror.viewport = Viewport{0, 24};
    // Screen row 24 has just left the view, so the cursor must move to a row that is still shown.
    screen.set_cursor(0, 5);
    mirror.paint(screen);
    EXPECT_TRUE(mirrors(mirror, screen));
}

TEST(TerminalPainter, InvalidatedTerminalIsClearedAndPaintedWhole) {
    Screen screen;
    fill_rows(screen);
    Mirror mirror;
    const std::size_t first = mirror.paint(screen).size();
    // Fed directly to the terminal, so the painter does not know that its picture is gone until
    // invalidate() tells it.
    mirror.terminal.feed("\x1b[2J\x1b[Hgarbage from a resize");
    mirror.painter.invalidate();
    // The same number of bytes as the first paint: nothing of the earlier picture is taken as
    // still being there.
    EXPECT_EQ(mirror.paint(screen).size(), first);
    EXPECT_TRUE(mirrors(mirror, screen));
}

TEST(TerminalPainter, ResetColoursLeavesPlainColoursForTheShell) {
    Screen screen;
    write_text(screen, 0, "status", 0x4E);
    screen.set_cursor(0, 6);
    Mirror mirror;
    mirror.paint(screen);
    std::string out;
    mirror.painter.reset_colours(out);
    // An absolute move, so the text lands on the old "status" cells wherever the cursor was, and
    // takes whatever colours are now in force.
    out += "\x1b[1;1Hprompt";
    mirror.terminal.feed(out);
    const e2e::ShownCell cell = mirror.terminal.cell(0, 1);
    EXPECT_EQ(cell.glyph, "r");
    // -1 is no palette entry but the terminal's default. Left in the colours of 0x4E, the cell
    // would show 11 on 1.
    EXPECT_EQ(cell.foreground, -1);
    EXPECT_EQ(cell.background, -1);
}

// A page of text lines whose ends are blanks, as the viewer draws them.
void draw_page(Screen& screen, int first_line) {
    for (int row = 1; row < 24; ++row) {
        const int line = first_line + row;
        const std::string text =
            "line " + std::to_string(line) + std::string(static_cast<std::size_t>(line % 37), '-');
        write_text(screen, row, text, 0x07);
        screen.set_cursor(row, static_cast<int>(text.size()));
        // Asks for 80 blanks, more than the row has left after any text, so the rest of the row is
        // covered whatever the text's length.
        screen.put_cell(' ', 0x07, console::ScreenSize{}.columns);
    }
    // A blank row in another colour than the window, so erasing it needs a different background.
    write_text(screen, 0, std::string(80, ' '), 0x70);
    write_text(screen, 24, "Row=" + std::to_string(first_line), 0x70);
}

struct EraseCase {
    const char* name;
    bool background_erase;
};

void PrintTo(const EraseCase& c, std::ostream* out) {
    *out << c.name;
}

class Blanks : public ::testing::TestWithParam<EraseCase> {};

// Where the terminal fills erased cells with the current background, blanks
// go as erases; elsewhere every blank is painted. Either way the screen shows
// the same.
TEST_P(Blanks, AreErasedOnlyWhereTheTerminalFillsWithTheBackground) {
    const bool erase = GetParam().background_erase;
    Screen screen;
    draw_page(screen, 0);
    Mirror mirror({}, erase);
    const std::string start = mirror.paint(screen);
    ASSERT_TRUE(mirrors(mirror, screen));
    // Every row gets another line, with no scroll in the log, so the painter has only the
    // difference to work from.
    draw_page(screen, 22);
    const std::string page_turn = mirror.paint(screen);
    ASSERT_TRUE(mirrors(mirror, screen));
    // The longest line on either page has 43 characters, so each text row ends in at least 37
    // blanks. Painting them cell by cell would be sure to give a run of 12.
    const std::string long_blank(12, ' ');
    if (erase) {
        // Grey on black is set before the clear because the erased cells take on the current
        // background. They then already count as blanks in 0x07.
        EXPECT_EQ(start.find("\x1b[0;37;40m\x1b[H\x1b[2J"), 0u) << start;
        EXPECT_EQ(start.find(long_blank), std::string::npos);
        // Erases from the cursor to the end of the row, which is how rows that got shorter lose
        // their old tails.
        EXPECT_NE(page_turn.find("\x1b[K"), std::string::npos);
        EXPECT_EQ(page_turn.find(long_blank), std::string::npos);
    } else {
        // Here the colours are reset first, so the clear leaves default cells whichever way the
        // terminal fills them, and blanks in 0x07 still have to be painted.
        EXPECT_EQ(start.find("\x1b[0m\x1b[H\x1b[2J"), 0u) << start;
        EXPECT_NE(start.find(long_blank), std::string::npos);
        EXPECT_EQ(start.find("\x1b[K"), std::string::npos);
        EXPECT_EQ(page_turn.find("\x1b[K"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Blanks,
                         ::testing::Values(EraseCase{"FillsWithBackground", true},
                                           EraseCase{"FillsWithDefault", false}),
                         [](const ::testing::TestParamInfo<EraseCase>& param) {
                             return param.param.name;
                         });

// A terminal that fills erased cells with its default colours shows what the
// painter meant only if nothing but the fresh start's clear erases.
bool erases_only_when_clearing_in_plain_colours(const std::string& bytes) {
    // The emulator fills with the current background even when the painter is told otherwise, so a
    // wrongly used erase would look right in mirrors(). Only the bytes can give it away.
    if (bytes.find("\x1b[K") != std::string::npos) {
        return false;
    }
    const std::string clear = "\x1b[0m\x1b[H\x1b[2J";
    // Every clear is checked, not just the first, by comparing the bytes that end with it.
    for (std::size_t at = bytes.find("\x1b[2J"); at != std::string::npos;
         at = bytes.find("\x1b[2J", at + 1)) {
        // The clear is 4 bytes and the full sequence 11, so a match begins 7 bytes before the
        // clear. Too near the start of the string, that subtraction would wrap round to a huge
        // position, so this test has to come first.
        if (at + 4 < clear.size() ||
            bytes.compare(at + 4 - clear.size(), clear.size(), clear) != 0) {
            return false;
        }
    }
    return true;
}

class RandomOperations : public ::testing::TestWithParam<EraseCase> {};

// Whatever the viewer does to the screen, the terminal ends up showing it.
TEST_P(RandomOperations, AreAlwaysMirrored) {
    const bool erase = GetParam().background_erase;
    // A fixed seed, so that a failing round comes up again in the next run.
    std::mt19937 random(20260101);
    // Both ends are included: pick(0, 3) == 0 is true in one case out of four.
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (const Viewport view : {Viewport{0, 25}, Viewport{1, 24}}) {
        Screen screen;
        Mirror mirror(view, erase);
        // Screen and painter carry on from round to round, so a mistake in what the painter
        // remembers can also show in a later round.
        for (int round = 0; round < 1500; ++round) {
            const int operations = pick(1, 12);
            // Few colours, so that blanks in one colour end many rows.
            const auto attribute = static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : 0x07);
            for (int op = 0; op < operations; ++op) {
                // At least a third are spaces, so that long blank runs, the candidates for
                // erasing, turn up often.
                const auto byte = static_cast<std::uint8_t>(pick(0, 2) == 0 ? ' ' : pick(0, 255));
                switch (pick(0, 5)) {
                    case 0:
                    case 1:
                        screen.set_cursor(pick(0, 24), pick(0, 79));
                        // Up to 90 repeats, more than a row holds, so counts that reach past the
                        // right edge are covered.
                        screen.put_cell(byte, attribute, pick(1, 90));
                        break;
                    case 2:
                        // The rectangle may take in the top and bottom rows, and a count of 0
                        // blanks it.
                        screen.scroll_up(pick(0, 3), 0, pick(20, 24), 79, pick(0, 3), attribute);
                        break;
                    case 3:
                        // Half of these start at column 40. A scroll region of whole rows cannot
                        // replay that, so such a scroll has to reach the terminal some other way.
                        // Top and bottom may also both be row 12.
                        screen.scroll_down(pick(1, 12), pick(0, 1) * 40, pick(12, 23), 79,
                                           pick(0, 2), attribute);
                        break;
                    case 4:
                        screen.set_cursor(pick(0, 24), pick(0, 79));
                        // The byte can be any value, control codes included, and is written
                        // wherever the cursor happens to stand.
                        screen.teletype(byte);
                        break;
                    default:
                        screen.set_cursor(pick(view.first_row, view.first_row + view.rows - 1),
                                          pick(0, 79));
                        break;
                }
            }
            // A row above the view has no place on the terminal, and mirrors() could not match it.
            // Below needs no such care, as both views reach down to row 24.
            if (screen.get_cursor().row < view.first_row) {
                screen.set_cursor(view.first_row, 0);
            }
            // About one round in a hundred starts over, so full paints get mixed in with
            // differences.
            if (pick(0, 99) == 0) {
                mirror.painter.invalidate();
            }
            const std::string bytes = mirror.paint(screen);
            ASSERT_TRUE(mirrors(mirror, screen)) << "round " << round;
            // With background erase the painter may erase in any colour, so the byte check applies
            // only without it.
            if (!erase) {
                ASSERT_TRUE(erases_only_when_clearing_in_plain_colours(bytes)) << "round " << round;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RandomOperations,
                         ::testing::Values(EraseCase{"FillsWithBackground", true},
                                           EraseCase{"FillsWithDefault", false}),
                         [](const ::testing::TestParamInfo<EraseCase>& param) {
                             return param.param.name;
                         });

}  // namespace

namespace {

// A character as typed into the screen, the cells it takes there, and what
// the terminal's first cell shows of it.
struct CharacterCase {
    const char* name;
    std::string text;  // UTF-8
    // Terminal cells, not bytes or code points: the two Japanese characters are 6 bytes and take 4
    // cells, the letter with its combining accent is 3 bytes and takes 1.
    int cells;
};

void PrintTo(const CharacterCase& c, std::ostream* out) {
    *out << c.name;
}

class UnicodeCells : public ::testing::TestWithParam<CharacterCase> {};

// Written between two letters, read back from the screen model and from a
// real emulator fed with the painter's bytes: the letters after it stand
// where its width puts them on both.
TEST_P(UnicodeCells, TakeTheirWidthOnTheScreenAndOnTheTerminal) {
    const CharacterCase& c = GetParam();
    Screen screen;
    screen.set_cursor(2, 10);
    const std::string text = "<" + c.text + ">";
    // The two brackets take a cell each. The limit of 20 is well above the widest case, so nothing
    // is cut here.
    EXPECT_EQ(screen.put_text(text, 0x1E, 20), c.cells + 2);
    EXPECT_EQ(console::text_width(text), c.cells + 2);
    // '<' stands in column 10 and the character starts in 11, so a case of 4 cells puts '>' in
    // column 15.
    EXPECT_EQ(screen.cell(2, 11 + c.cells).character, U'>');
    std::string back;
    for (int column = 11; column < 11 + c.cells; ++column) {
        const console::Cell& cell = screen.cell(2, column);
        // The second cell of a wide character holds only a marker. Skipping it keeps the text from
        // getting an extra character for each wide one.
        if (cell.character == console::Cell::wide_tail) {
            continue;
        }
        console::append_utf8(back, cell.character);
        // Combining marks are kept in the cell of their base character, with 0 for an unused
        // place. They follow the base here, as they did in the input.
        for (const char32_t mark : cell.marks) {
            if (mark != 0) {
                console::append_utf8(back, mark);
            }
        }
    }
    EXPECT_EQ(back, c.text);

    Mirror mirror;
    mirror.paint(screen);
    EXPECT_EQ(mirror.terminal.cell(2, 10).glyph, "<");
    EXPECT_EQ(mirror.terminal.cell(2, 11 + c.cells).glyph, ">") << mirror.terminal.dump();
    std::string shown;
    for (int column = 11; column < 11 + c.cells; ++column) {
        // The terminal's second cell of a wide character has to add nothing, or the joined text
        // would differ from the input.
        shown += mirror.terminal.cell(2, column).glyph;
    }
    EXPECT_EQ(shown, c.text) << mirror.terminal.dump();
    EXPECT_EQ(mirror.terminal.cell(2, 11).pc_attribute(), 0x1E);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, UnicodeCells,
    ::testing::Values(CharacterCase{"EAcute", "\xc3\xa9", 1},
                      CharacterCase{"Euro", "\xe2\x82\xac", 1},
                      CharacterCase{"CheckMark", "\xe2\x9c\x93", 1},
                      CharacterCase{"SharpS", "\xc3\x9f", 1},
                      CharacterCase{"Japanese", "\xe6\x97\xa5\xe6\x9c\xac", 4},
                      // Unicode gives emoji shown as pictures the East Asian width W.
                      CharacterCase{"Emoji", "\xf0\x9f\x98\x80", 2},
                      CharacterCase{"CombiningAccent", "e\xcc\x81", 1},
                      CharacterCase{"FullWidthLetter", "\xef\xbc\xa1", 2}),
    [](const ::testing::TestParamInfo<CharacterCase>& param) { return param.param.name; });

// A wide character overwritten by half leaves a blank in the other half, on
// the screen and on the terminal; one that does not fit the room left leaves
// a blank too.
TEST(UnicodeCells, AWideCharacterCutInHalfLeavesABlank) {
    Screen screen;
    Mirror mirror;
    screen.set_cursor(0, 0);
    // The characters take columns 0 to 1 and 2 to 3.
    screen.put_text("\xe6\x97\xa5\xe6\x9c\xac", 0x07, 10);
    mirror.paint(screen);
    screen.set_cursor(0, 1);
    // Hits the second half of the first character. The first half cannot stand alone and turns
    // blank, while the neighbour from column 2 on is untouched.
    screen.put_text("x", 0x07, 1);
    EXPECT_EQ(screen.cell(0, 0).character, U' ');
    EXPECT_EQ(screen.cell(0, 2).character, U'\u672c');
    // Column 0 was not written directly, yet it has to be sent as well, or the terminal could go
    // on showing the old character there.
    mirror.paint(screen);
    EXPECT_EQ(mirror.terminal.row_text(0).substr(0, 2), " x");
    EXPECT_EQ(mirror.terminal.cell(0, 2).glyph, "\xe6\x9c\xac");
    screen.set_cursor(1, 0);
    // The 'a' leaves one cell of the two, too few for a wide character. The cell is blanked and
    // still counted, so the result is 2.
    EXPECT_EQ(screen.put_text("a\xe6\x97\xa5", 0x07, 2), 2);
    EXPECT_EQ(screen.cell(1, 1).character, U' ');
}

}  // namespace
