#include "viewer/status_row.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/viewer_harness.h"

namespace {

using test_support::ViewerHarness;

// The status row at the start: the arrows up, down, right and left are the
// code page 437 bytes 0x18 to 0x1B at positions 36 to 42.
const std::string start_status = std::string("Esc=Quit,T=Print,F=Find,C=Cont,Keys=") +
                                 "\x18,\x19,\x1A,\x1B" + ",PgUp,PgDn,Home,End,Row=0001,Col=001 ";

TEST(StatusRow, DrawsTheTemplateInBrightWhiteAndLeavesTheCursorInTheLastCell) {
    ViewerHarness harness("a\n");
    harness.viewer.state.current_attribute = 0x70;  // the status row does not use it
    const std::uint64_t before = harness.screen().cells_written();

    viewer::status_row_draw(harness.viewer);

    EXPECT_EQ(harness.screen().cells_written() - before, 80u);
    ASSERT_EQ(start_status.size(), 80u);
    EXPECT_EQ(harness.row_text(24), start_status);
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(harness.attribute(24, column), 0x0F) << column;
    }
    EXPECT_EQ(harness.screen().get_cursor(), (console::Position{24, 79}));
}

// Row is top_line + 1 in four places, Col column_offset + 1 in three; at 1000
// and above Col takes the row's last position too, and gives it back below.
// One viewer draws them in turn, since the template keeps the last digits.
TEST(StatusRow, FillsInRowAndColumn) {
    struct Case {
        int top_line;
        int column_offset;
        const char* tail;  // positions 63 to 79
    };
    const Case cases[] = {
        {0, 0, "Row=0001,Col=001 "},      {22, 20, "Row=0023,Col=021 "},
        {998, 998, "Row=0999,Col=999 "},  {9998, 999, "Row=9999,Col=1000"},
        {0, 1000, "Row=0001,Col=1001"},   {970, 1020, "Row=0971,Col=1021"},
        {1234, 980, "Row=1235,Col=981 "}, {0, 0, "Row=0001,Col=001 "},
    };
    ViewerHarness harness("a\n");
    for (const Case& c : cases) {
        harness.viewer.state.top_line = static_cast<std::int16_t>(c.top_line);
        harness.viewer.state.column_offset = static_cast<std::int16_t>(c.column_offset);
        viewer::status_row_draw(harness.viewer);
        EXPECT_EQ(harness.row_text(24).substr(63), c.tail) << c.top_line << "/" << c.column_offset;
        EXPECT_EQ(harness.row_text(24).substr(0, 63), start_status.substr(0, 63));
        EXPECT_EQ(harness.attribute(24, 79), 0x0F);
    }
}

}  // namespace
