/*
 * Checks console::Screen as a grid of cells, each a character with an attribute, that writes,
 * cursor moves and scrolls change. Each test builds its own Screen, drives it through public calls
 * and reads back cells, cursor or counters, so no test depends on another. The wrap and window
 * tests first run label_rows, so that column 0 tells afterwards where each row went.
 */
#include "console/screen/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using console::Cell;
using console::Position;
using console::Screen;

// Both ends are included, so 5 to 6 gives two characters. The cast keeps one byte, so this suits
// cells that hold plain ASCII and not a glyph such as U+263A.
std::string row_text(const Screen& screen, int row, int from = 0, int to = 79) {
    std::string text;
    for (int column = from; column <= to; ++column) {
        text += static_cast<char>(screen.cell(row, column).character);
    }
    return text;
}

// Puts a letter naming its row in the first cell of every row.
void label_rows(Screen& screen) {
    for (int row = 0; row < console::ScreenSize{}.rows; ++row) {
        // put_cell leaves the cursor in place, so each row needs its own move. Row 24 gets 'Y',
        // and the cursor is left at (24, 0).
        screen.set_cursor(row, 0);
        screen.put_cell(static_cast<std::uint8_t>('A' + row), 0x1E, 1);
    }
}

TEST(Screen, StartsBlankInLightGreyWithTheCursorHome) {
    const Screen screen;
    EXPECT_EQ(screen.get_cursor(), (Position{0, 0}));
    EXPECT_EQ(screen.cell(24, 79), (Cell{' ', 0x07}));
}

TEST(Screen, PutCellWritesCopiesAlongTheRowWithoutMovingTheCursor) {
    Screen screen;
    screen.set_cursor(5, 76);
    screen.put_cell(0x01, 0x70, 10);  // its glyph, clipped at the row's end
    // Columns 76 to 79 have room for four of the ten copies; the other six are dropped, not
    // carried on to row 6.
    EXPECT_EQ(screen.get_cursor(), (Position{5, 76}));
    EXPECT_EQ(screen.cell(5, 75), (Cell{' ', 0x07}));
    for (int column = 76; column < 80; ++column) {
        EXPECT_EQ(screen.cell(5, column), (Cell{U'\u263a', 0x70}));
    }
    EXPECT_EQ(screen.cell(6, 0), (Cell{' ', 0x07}));
    EXPECT_EQ(screen.cells_written(), 4u);
}

TEST(Screen, TeletypeKeepsTheCellsAttributeAndHandlesCarriageReturn) {
    Screen screen;
    screen.set_cursor(24, 0);
    // Gives the row an attribute other than the default 0x07, so the 'A' below shows that teletype
    // keeps what the cell had.
    screen.put_cell('x', 0x0F, 80);
    screen.set_cursor(24, 70);
    screen.teletype('\r');
    EXPECT_EQ(screen.get_cursor(), (Position{24, 0}));
    screen.teletype('A');
    EXPECT_EQ(screen.cell(24, 0), (Cell{'A', 0x0F}));
    EXPECT_EQ(screen.get_cursor(), (Position{24, 1}));
}

TEST(Screen, TeletypePastTheLastColumnWrapsAndScrollsOnTheLastRow) {
    Screen screen;
    label_rows(screen);
    screen.set_cursor(3, 79);
    screen.teletype('z');
    EXPECT_EQ(screen.get_cursor(), (Position{4, 0}));
    screen.set_cursor(24, 79);
    // The letter lands at (24, 79) before the scroll, so it ends at (23, 79) while the 'B' of row
    // 1 moves to row 0.
    screen.teletype('y');
    // The whole screen moved up one row; the cursor stays on the last row.
    EXPECT_EQ(screen.get_cursor(), (Position{24, 0}));
    EXPECT_EQ(screen.cell(0, 0).character, 'B');
    EXPECT_EQ(screen.cell(23, 79).character, 'y');
    EXPECT_EQ(screen.cell(24, 0).character, ' ');
}

TEST(Screen, PrintDollarStringStopsAtTheDollarAndFollowsLineEnds) {
    Screen screen;
    screen.set_cursor(2, 5);
    // "ab" fills columns 5 and 6, the carriage return and line feed lead to (3, 0), and "cd" ends
    // at column 2. A line feed alone keeps the column, so two of them lead to (5, 2) and "ef" ends
    // at (5, 4).
    const std::uint8_t text[] = "ab\r\ncd\n\nef$gh";
    screen.print_dollar_string(text);
    EXPECT_EQ(row_text(screen, 2, 5, 6), "ab");
    EXPECT_EQ(row_text(screen, 3, 0, 1), "cd");
    EXPECT_EQ(row_text(screen, 5, 2, 5), "ef  ");
    EXPECT_EQ(screen.get_cursor(), (Position{5, 4}));
}

struct ScrollCase {
    const char* name;
    bool up;
    // Zero, or more than the window's five rows, blanks the whole window.
    int lines;
    const char* first_cells;  // column 0 of rows 0 to 6 afterwards
};

void PrintTo(const ScrollCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class ScrollTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollTest, MovesOnlyTheWindowAndFillsTheFreedRows) {
    const ScrollCase& c = GetParam();
    Screen screen;
    label_rows(screen);
    screen.set_cursor(3, 1);
    screen.put_cell('!', 0x1E, 1);  // outside the window's columns
    if (c.up) {
        // The window is rows 1 to 5 of column 0, ends included. Up by one turns ABCDEFG into
        // "ACDEF G": B is lost, row 5 is freed, and A and G lie outside.
        screen.scroll_up(1, 0, 5, 0, c.lines, 0x40);
    } else {
        screen.scroll_down(1, 0, 5, 0, c.lines, 0x40);
    }
    std::string first;
    for (int row = 0; row <= 6; ++row) {
        first += static_cast<char>(screen.cell(row, 0).character);
    }
    EXPECT_EQ(first, c.first_cells);
    EXPECT_EQ(screen.cell(3, 1).character, '!');
    for (int row = 1; row <= 5; ++row) {
        if (screen.cell(row, 0).character == ' ') {
            EXPECT_EQ(screen.cell(row, 0).attribute, 0x40) << "row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, ScrollTest,
                         ::testing::Values(ScrollCase{"up_one", true, 1, "ACDEF G"},
                                           ScrollCase{"up_two", true, 2, "ADEF  G"},
                                           ScrollCase{"down_one", false, 1, "A BCDEG"},
                                           ScrollCase{"blank_with_zero", false, 0, "A     G"},
                                           ScrollCase{"blank_when_too_many", true, 9, "A     G"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Screen, LogsScrollsForTheBackendUntilCleared) {
    Screen screen;
    screen.scroll_up(1, 0, 23, 79, 1, 0x07);
    screen.scroll_down(1, 0, 23, 79, 0, 0x70);
    ASSERT_EQ(screen.scroll_log_size(), 2u);
    EXPECT_EQ(screen.scroll_log()[0].lines, 1);
    EXPECT_EQ(screen.scroll_log()[1].lines, 0);
    EXPECT_EQ(screen.scroll_log()[1].fill, 0x70);
    // With the two above these make twelve scrolls, more than the log holds; the flag then stays
    // up until the log is cleared.
    for (int i = 0; i < 10; ++i) {
        screen.scroll_up(1, 0, 23, 79, 1, 0x07);
    }
    EXPECT_TRUE(screen.scroll_log_overflowed());
    screen.clear_scroll_log();
    EXPECT_EQ(screen.scroll_log_size(), 0u);
    EXPECT_FALSE(screen.scroll_log_overflowed());
}

}  // namespace
