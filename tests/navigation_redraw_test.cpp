#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/viewer_harness.h"
#include "viewer/navigation.h"

namespace {

using test_support::ViewerHarness;
using viewer::ReEntry;

constexpr std::uint64_t window_cells = 23 * 80;  // what a scroll or a clear of the window moves
constexpr std::uint64_t status_cells = 80;

// Line i reads "line i"; odd lines run on past 80 cells so that a shift
// still shows something of them.
std::string plain_line(int i) {
    std::string line = "line " + std::to_string(i);
    if (i % 2 == 1) {
        line += ' ';
        line += std::string(90, static_cast<char>('a' + i % 26));
    }
    return line;
}

std::string plain_document(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += plain_line(i) + "\n";
    }
    return text;
}

// What a row shows for a markup-free line drawn with `offset` bytes skipped.
std::string shown(const std::string& line, int offset) {
    std::string row = offset < static_cast<int>(line.size())
                          ? line.substr(static_cast<std::size_t>(offset), 80)
                          : std::string();
    row.resize(80, ' ');
    return row;
}

int visible_cells(const std::string& line, int offset) {
    const int rest = static_cast<int>(line.size()) - offset;
    return rest <= 0 ? 0 : (rest < 80 ? rest : 80);
}

struct ScrollCase {
    const char* name;
    bool down_key;
    int top_before;
    int column_offset;
    int scroll_lines;  // as the screen logs it: +1 moved up, -1 moved down
    int new_row;
    int new_line;
};

const ScrollCase scroll_cases[] = {
    {"DownDrawsTheLineUnderTheWindow", true, 0, 0, 1, 23, 23},
    {"UpDrawsTheLineAboveTheWindow", false, 5, 0, -1, 1, 4},
    {"UpToTheTopDrawsLineZero", false, 1, 0, -1, 1, 0},
    {"DownWithAShiftDrawsTheLineShifted", true, 0, 40, 1, 23, 23},
    {"UpWithAShiftLeavesAShortLineBlank", false, 5, 40, -1, 1, 4},
    {"UpAboveTheCeilingStillScrolls", false, 35, 0, -1, 1, 34},
};

void PrintTo(const ScrollCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class OneLineScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(OneLineScroll, MovesTheWindowOnceAndDrawsOnlyTheNewLine) {
    const ScrollCase& c = GetParam();
    const std::string line = plain_line(c.new_line);
    const auto line_cells = static_cast<std::uint64_t>(visible_cells(line, c.column_offset));

    // The handler alone, on a blank screen: one scroll of the window in the
    // running attribute, then the one line.
    ViewerHarness direct(plain_document(40));
    direct.viewer.state.top_line = static_cast<std::int16_t>(c.top_before);
    direct.viewer.state.column_offset = static_cast<std::int16_t>(c.column_offset);
    direct.viewer.state.current_attribute = 0x1E;
    const ReEntry resumes =
        c.down_key ? viewer::line_down(direct.viewer) : viewer::line_up(direct.viewer);
    EXPECT_EQ(resumes, ReEntry::status_only);
    ASSERT_EQ(direct.screen().scroll_log_size(), 1u);
    const console::ScrollRecord& scroll = direct.screen().scroll_log()[0];
    EXPECT_EQ(scroll.top, 1);
    EXPECT_EQ(scroll.left, 0);
    EXPECT_EQ(scroll.bottom, 23);
    EXPECT_EQ(scroll.right, 79);
    EXPECT_EQ(scroll.lines, c.scroll_lines);
    EXPECT_EQ(scroll.fill, 0x1E);
    EXPECT_EQ(direct.screen().cells_written(), window_cells + line_cells);
    EXPECT_EQ(direct.row_text(c.new_row), shown(line, c.column_offset));

    // Through the loop after a full redraw: the scroll, the line and the
    // status row, and neither the banner nor any other line.
    ViewerHarness looped(plain_document(40));
    looped.viewer.state.top_line = static_cast<std::int16_t>(c.top_before);
    looped.viewer.state.column_offset = static_cast<std::int16_t>(c.column_offset);
    looped.run_from(ReEntry::full_redraw,
                    {c.down_key ? test_support::key_down : test_support::key_up});
    EXPECT_EQ(looped.backend.cells_written_after_read(0), window_cells + line_cells + status_cells);
    EXPECT_EQ(looped.row_text(c.new_row), shown(line, c.column_offset));
}

INSTANTIATE_TEST_SUITE_P(Cases, OneLineScroll, ::testing::ValuesIn(scroll_cases),
                         [](const ::testing::TestParamInfo<ScrollCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

struct LimitCase {
    const char* name;
    int lines;
    int top_line;
    console::Key key;
    std::uint64_t cells;
};

const LimitCase limit_cases[] = {
    {"UpAtTheTopDrawsNothing", 40, 0, test_support::key_up, 0},
    {"PageUpAtTheTopDrawsNothing", 40, 0, test_support::key_page_up, 0},
    {"DownAtTheCeilingRewritesOnlyTheStatusRow", 40, 17, test_support::key_down, status_cells},
    {"DownAboveTheCeilingRewritesOnlyTheStatusRow", 40, 30, test_support::key_down, status_cells},
    {"DownInAShortDocumentRewritesOnlyTheStatusRow", 5, 0, test_support::key_down, status_cells},
};

void PrintTo(const LimitCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class KeyAtALimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(KeyAtALimit, DrawsNoMoreThanItsReEntryPointDoes) {
    const LimitCase& c = GetParam();
    ViewerHarness harness(plain_document(c.lines));
    harness.viewer.state.top_line = static_cast<std::int16_t>(c.top_line);
    harness.run_from(ReEntry::full_redraw, {c.key});
    EXPECT_EQ(harness.viewer.state.top_line, c.top_line);
    EXPECT_EQ(harness.backend.cells_written_after_read(0), c.cells);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyAtALimit, ::testing::ValuesIn(limit_cases),
                         [](const ::testing::TestParamInfo<LimitCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// Home re-applies the document's opening colour before the window is blanked;
// End keeps whatever colour the last drawn line left behind.
TEST(HomeAndEnd, OnlyHomeReappliesTheOpeningColour) {
    struct Case {
        console::Key key;
        int top_after;
        std::string first_row;
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {test_support::key_home, 0, "home", 0x1E},
        {test_support::key_end, 17, "line 17", 0x70},
    };
    std::string text = "~1Ehome\n";
    for (int i = 1; i < 40; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_row);
        ViewerHarness harness(text);
        // As if the page before had ended in an inverse line.
        harness.viewer.state.top_line = 10;
        harness.viewer.state.column_offset = 20;
        harness.viewer.state.current_attribute = 0x70;
        harness.run_from(ReEntry::key_only, {c.key});

        EXPECT_EQ(harness.viewer.state.top_line, c.top_after);
        EXPECT_EQ(harness.viewer.state.column_offset, 0);
        EXPECT_EQ(harness.viewer.state.current_attribute, c.attribute);
        EXPECT_EQ(harness.row_text(1).substr(0, c.first_row.size()), c.first_row);
        EXPECT_EQ(harness.attribute(1, 0), c.attribute);
        EXPECT_EQ(harness.attribute(23, 79), c.attribute);  // blanked by the clear
    }
}

// A line that leaves the running attribute at 0x70 on the bottom row; Down
// then fills the freed row in 0x70 and draws the new line starting in it.
// The rows that move keep the colours they were drawn in.
TEST(OneLineScrollColours, FollowTheRunningAttribute) {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += i == 22 ? "grey ~70tail\n" : i == 23 ? "next ~1Fbright\n" : plain_line(i) + "\n";
    }

    ViewerHarness down(text);
    down.run_from(ReEntry::full_redraw, {test_support::key_down});
    EXPECT_EQ(down.row_text(22).substr(0, 10), "grey tail ");
    EXPECT_EQ(down.attribute(22, 0), 0x07);
    EXPECT_EQ(down.attribute(22, 5), 0x70);
    EXPECT_EQ(down.attribute(22, 79), 0x07);  // blanked by the redraw's clear
    EXPECT_EQ(down.row_text(23).substr(0, 12), "next bright ");
    EXPECT_EQ(down.attribute(23, 0), 0x70);
    EXPECT_EQ(down.attribute(23, 5), 0x1F);
    EXPECT_EQ(down.attribute(23, 79), 0x70);  // the freed row's fill
    EXPECT_EQ(down.viewer.state.current_attribute, 0x1F);

    // Up next fills the row freed at the top in what the new line left: 0x1F.
    ViewerHarness down_up(text);
    down_up.run_from(ReEntry::full_redraw, {test_support::key_down, test_support::key_up});
    EXPECT_EQ(down_up.row_text(1).substr(0, 7), "line 0 ");
    EXPECT_EQ(down_up.attribute(1, 0), 0x1F);
    EXPECT_EQ(down_up.attribute(1, 79), 0x1F);
    EXPECT_EQ(down_up.attribute(2, 0), 0x07);  // line 1 moved with its colour
    EXPECT_EQ(down_up.row_text(23).substr(0, 10), "grey tail ");
    EXPECT_EQ(down_up.attribute(23, 5), 0x70);
}

// Markup among the skipped bytes of the new line has no effect, and a skip
// that ends inside an escape leaves the rest of it to show as text.
TEST(OneLineScrollColours, SkippedMarkupOfTheNewLineIsNotApplied) {
    struct Case {
        int column_offset;
        std::string shown;
    };
    const Case cases[] = {{3, "xyz "}, {1, "4Fxyz "}};
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += i == 23 ? "~4Fxyz\n" : "line " + std::to_string(i) + "\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column_offset);
        ViewerHarness harness(text);
        harness.viewer.state.column_offset = static_cast<std::int16_t>(c.column_offset);
        harness.run_from(ReEntry::full_redraw, {test_support::key_down});
        EXPECT_EQ(harness.row_text(23).substr(0, c.shown.size()), c.shown);
        EXPECT_EQ(harness.attribute(23, 0), 0x07);
        EXPECT_EQ(harness.viewer.state.current_attribute, 0x07);
    }
}

}  // namespace
