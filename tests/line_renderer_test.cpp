#include "viewer/line_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/viewer_harness.h"
#include "viewer/window.h"

namespace {

using test_support::ViewerHarness;

// Runs of cells in one attribute: (cells, attribute).
using Runs = std::vector<std::pair<int, std::uint8_t>>;

struct LineCase {
    const char* name;
    std::string line;  // prepared text of line 0, without its line end
    int column_offset;
    std::uint8_t attribute_before;
    std::string shown;  // the cells drawn, from column 0
    Runs runs;
    std::uint8_t attribute_after;
};

void PrintTo(const LineCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class LineRenderer : public testing::TestWithParam<LineCase> {};

// Draws line 0 on row 1 as the page draw does. A second line follows it in
// the document, so a renderer that read past the line end would show it.
TEST_P(LineRenderer, DrawsTheLine) {
    const LineCase& c = GetParam();
    ViewerHarness harness(c.line + "\nNEXT LINE\n");
    viewer::ViewerState& state = harness.viewer.state;
    state.current_attribute = c.attribute_before;
    state.column_offset = static_cast<std::int16_t>(c.column_offset);
    viewer::window_clear_and_banner(harness.viewer);  // the window blank in attribute_before
    state.render_row = 1;
    const std::uint64_t before = harness.screen().cells_written();

    viewer::draw_window_line(harness.viewer, 0);

    EXPECT_EQ(harness.screen().cells_written() - before, c.shown.size());
    const std::string row = harness.row_text(1);
    EXPECT_EQ(row.substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(row.substr(c.shown.size()), std::string(80 - c.shown.size(), ' '));
    int column = 0;
    for (const auto& [cells, attribute] : c.runs) {
        for (int i = 0; i < cells; ++i, ++column) {
            EXPECT_EQ(harness.attribute(1, column), attribute) << "column " << column;
        }
    }
    EXPECT_EQ(column, static_cast<int>(c.shown.size())) << "runs do not cover the cells";
    for (; column < 80; ++column) {
        EXPECT_EQ(harness.attribute(1, column), c.attribute_before) << "column " << column;
    }
    EXPECT_EQ(state.current_attribute, c.attribute_after);
    EXPECT_EQ(harness.row_text(2), std::string(80, ' '));
}

const std::string digits_85 = [] {
    std::string s;
    for (int i = 0; i < 85; ++i) {
        s += static_cast<char>('0' + i % 10);
    }
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Markup, LineRenderer,
    testing::Values(
        LineCase{"PlainText", "Hello", 0, 0x07, "Hello", {{5, 0x07}}, 0x07},
        LineCase{"MarkerAlone", "~#1", 0, 0x07, "", {}, 0x07},
        LineCase{"MarkerThenText", "~#2Heading", 0, 0x07, "Heading", {{7, 0x07}}, 0x07},
        LineCase{"MarkerInside", "ab~#3cd", 0, 0x07, "abcd", {{4, 0x07}}, 0x07},
        // The marker's character is taken whatever it is, a tilde included.
        LineCase{"MarkerCharacterIsATilde", "~#~x", 0, 0x07, "x", {{1, 0x07}}, 0x07},
        LineCase{"MarkerNumberSignAtLineEnd", "ab~#", 0, 0x07, "ab", {{2, 0x07}}, 0x07},
        LineCase{"EscapedTilde", "~~", 0, 0x07, "~", {{1, 0x07}}, 0x07},
        LineCase{"EscapedTildeThenDigits", "~~41", 0, 0x07, "~41", {{3, 0x07}}, 0x07},
        LineCase{"TildeOneDigitBlank", "~4 x", 0, 0x07, "4 x", {{3, 0x07}}, 0x07},
        LineCase{"TildeOneDigitAtLineEnd", "ab~A", 0, 0x07, "abA", {{3, 0x07}}, 0x07},
        LineCase{"TildeLetterBeyondF", "~G", 0, 0x07, "~G", {{2, 0x07}}, 0x07},
        LineCase{"TildeBlank", "~ x", 0, 0x07, "~ x", {{3, 0x07}}, 0x07},
        LineCase{"TildeAtLineEnd", "ab~", 0, 0x07, "ab~", {{3, 0x07}}, 0x07},
        LineCase{"LowerCaseEscape", "~0fX", 0, 0x07, "X", {{1, 0x0F}}, 0x0F},
        LineCase{"UpperCaseEscape", "~0FX", 0, 0x07, "X", {{1, 0x0F}}, 0x0F},
        LineCase{"MixedCaseEscape", "~aBz", 0, 0x07, "z", {{1, 0xAB}}, 0xAB},
        LineCase{"ColourSetAndReset", "~70 on ~07off", 0, 0x07, " on off",
                 Runs{{4, 0x70}, {3, 0x07}}, 0x07},
        LineCase{"EscapeAtLineEndTakesEffect", "ab~1E", 0, 0x07, "ab", {{2, 0x07}}, 0x1E},
        LineCase{"EscapedTildeThenEscape", "~~~70x", 0, 0x07, "~x", Runs{{1, 0x07}, {1, 0x70}},
                 0x70},
        // The attribute that the line starts in is whatever the last line left.
        LineCase{"AttributeCarriesIn", "abc", 0, 0x70, "abc", {{3, 0x70}}, 0x70},
        LineCase{"ControlGlyphIsDrawnAsItsByte", "\u263Ax", 0, 0x07, "\x01x", {{2, 0x07}}, 0x07},
        LineCase{"EightyCellsThenEscapeNotApplied",
                 std::string(80, 'a') + "~70",
                 0,
                 0x07,
                 std::string(80, 'a'),
                 {{80, 0x07}},
                 0x07},
        LineCase{"EscapeBeforeTheEightiethCell", std::string(79, 'a') + "~70bc", 0, 0x07,
                 std::string(79, 'a') + "b", Runs{{79, 0x07}, {1, 0x70}}, 0x70},
        LineCase{"EightyFiveShowsTheFirstEighty",
                 digits_85,
                 0,
                 0x07,
                 digits_85.substr(0, 80),
                 {{80, 0x07}},
                 0x07},
        LineCase{"EightyFiveShiftedByTwenty",
                 digits_85,
                 20,
                 0x07,
                 digits_85.substr(20),
                 {{65, 0x07}},
                 0x07},
        // Skipped bytes are raw: an escape among them has no effect, and one
        // cut by the skip shows its remaining bytes as text.
        LineCase{"OffsetOneShowsTheEscapeDigits", "~70abc", 1, 0x1E, "70abc", {{5, 0x1E}}, 0x1E},
        LineCase{"OffsetTwoShowsTheSecondDigit", "~70abc", 2, 0x1E, "0abc", {{4, 0x1E}}, 0x1E},
        LineCase{"OffsetPastTheEscape", "~70abc", 3, 0x1E, "abc", {{3, 0x1E}}, 0x1E},
        LineCase{"OffsetOneShowsTheMarker", "~#1abc", 1, 0x07, "#1abc", {{5, 0x07}}, 0x07},
        LineCase{"OffsetEqualToTheLength", "abc", 3, 0x07, "", {}, 0x07},
        LineCase{"OffsetOneOverTheLength", "abc", 4, 0x07, "", {}, 0x07},
        LineCase{"OffsetFarBeyondTheLength", "abc", 20, 0x07, "", {}, 0x07},
        LineCase{"EmptyLine", "", 0, 0x07, "", {}, 0x07}),
    [](const testing::TestParamInfo<LineCase>& param_info) {
        return std::string(param_info.param.name);
    });

// The colour escape parser on its own: both bytes must be digits.
TEST(ColourEscapeParser, SetsTheAttributeOnlyFromTwoDigits) {
    struct Case {
        const char* bytes;
        std::uint8_t attribute;
        long moved;
    };
    const Case cases[] = {
        {"07", 0x07, 2}, {"8F", 0x8F, 2}, {"8f", 0x8F, 2},  {"a0", 0xA0, 2}, {"FF", 0xFF, 2},
        {"0G", 0x55, 0}, {"G0", 0x55, 0}, {"7\r", 0x55, 0}, {"~7", 0x55, 0}, {"/0", 0x55, 0},
        {":0", 0x55, 0}, {"@0", 0x55, 0}, {"`0", 0x55, 0},  {"g0", 0x55, 0},
    };
    for (const Case& c : cases) {
        viewer::ViewerState state;
        state.current_attribute = 0x55;
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.bytes);
        EXPECT_EQ(viewer::parse_colour_escape(state, p) - p, c.moved) << c.bytes;
        EXPECT_EQ(state.current_attribute, c.attribute) << c.bytes;
    }
}

// The rows of the text window as text, with trailing blanks dropped.
std::vector<std::string> window_rows(const ViewerHarness& harness) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 23; ++row) {
        std::string text = harness.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> numbered(int first, int last, int blank_rows_after) {
    std::vector<std::string> rows;
    for (int i = first; i <= last; ++i) {
        rows.push_back("line " + std::to_string(i));
    }
    rows.insert(rows.end(), static_cast<std::size_t>(blank_rows_after), "");
    return rows;
}

void full_page(ViewerHarness& harness, int top_line, int column_offset = 0) {
    harness.viewer.state.top_line = static_cast<std::int16_t>(top_line);
    harness.viewer.state.column_offset = static_cast<std::int16_t>(column_offset);
    viewer::window_clear_and_banner(harness.viewer);
    viewer::page_draw(harness.viewer);
}

TEST(PageDraw, DrawsTwentyThreeLinesFromTheTopLine) {
    struct Case {
        int lines;
        int top_line;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {30, 0, numbered(0, 22, 0)},
        {30, 5, numbered(5, 27, 0)},
        // A document of 993 lines at its top line ceiling, 970: the last line on row 23.
        {993, 970, numbered(970, 992, 0)},
        // A jump may leave the top line above the ceiling: the rows below the
        // last line stay blank.
        {993, 985, numbered(985, 992, 15)},
        {993, 992, numbered(992, 992, 22)},
        // A short document is drawn whole from its first line.
        {3, 0, numbered(0, 2, 20)},
    };
    for (const Case& c : cases) {
        ViewerHarness harness(test_support::numbered_lines(c.lines));
        full_page(harness, c.top_line);
        EXPECT_EQ(window_rows(harness), c.rows) << c.lines << " lines from " << c.top_line;
    }
}

TEST(PageDraw, WritesOnlyTheCellsOfItsLines) {
    ViewerHarness harness(test_support::numbered_lines(3));  // 6 cells each
    viewer::window_clear_and_banner(harness.viewer);
    const std::uint64_t before = harness.screen().cells_written();
    viewer::page_draw(harness.viewer);
    EXPECT_EQ(harness.screen().cells_written() - before, 18u);
}

// With Col 21 each line loses its first 20 raw bytes; lines of 20 bytes or
// fewer leave their rows blank, and escapes among the skipped bytes do nothing.
TEST(PageDraw, ColumnOffsetSkipsRawBytesOnEveryLine) {
    const std::string text =
        "\n"                              // empty
        "short\n"                         // 5 bytes
        "twenty bytes exactly\n"          // 20 bytes
        "twenty-one bytes, yes\n"         // 21 bytes: one cell
        "~70 escape skipped: ~1Eshown\n"  // the first escape is skipped, the second drawn
        "after\n";
    ViewerHarness harness(text);
    viewer::window_clear_and_banner(harness.viewer);
    const std::uint64_t before = harness.screen().cells_written();
    harness.viewer.state.column_offset = 20;
    viewer::page_draw(harness.viewer);

    const std::vector<std::string> expected = {"", "", "", "s", "shown", ""};
    const std::vector<std::string> rows = window_rows(harness);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6), expected);
    EXPECT_EQ(harness.screen().cells_written() - before, 6u);
    EXPECT_EQ(harness.attribute(4, 0), 0x07);
    EXPECT_EQ(harness.attribute(5, 0), 0x1E);
    EXPECT_EQ(harness.attribute(5, 5), 0x07);  // beyond the line: still as the clear left it
    EXPECT_EQ(harness.viewer.state.current_attribute, 0x1E);
}

// The attribute runs on from one draw to the next: the next full redraw
// blanks the window in it, and the first line shows in it up to its escape.
TEST(PageDraw, TheAttributeCarriesIntoTheNextRedraw) {
    ViewerHarness harness("first ~07rest\n~70tail\n");
    full_page(harness, 0);
    EXPECT_EQ(harness.attribute(1, 0), 0x07);
    EXPECT_EQ(harness.attribute(2, 0), 0x70);
    EXPECT_EQ(harness.attribute(10, 0), 0x07);  // blanked before any escape was drawn
    ASSERT_EQ(harness.viewer.state.current_attribute, 0x70);

    full_page(harness, 0);
    EXPECT_EQ(harness.attribute(1, 0), 0x70);  // "first " in the carried attribute
    EXPECT_EQ(harness.attribute(1, 5), 0x70);
    EXPECT_EQ(harness.attribute(1, 6), 0x07);  // "rest"
    EXPECT_EQ(harness.attribute(2, 0), 0x70);
    for (int row = 3; row <= 23; ++row) {
        EXPECT_EQ(harness.attribute(row, 0), 0x70) << row;
        EXPECT_EQ(harness.attribute(row, 79), 0x70) << row;
    }
    EXPECT_EQ(harness.attribute(0, 0), 0x0F);  // the banner row keeps its own
}

}  // namespace
