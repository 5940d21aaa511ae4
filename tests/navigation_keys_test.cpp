#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/shipped_catalog.h"
#include "tests/support/viewer_harness.h"
#include "viewer/command_table.h"
#include "viewer/navigation.h"

namespace {

using test_support::ViewerHarness;
using viewer::ReEntry;

// Sends one key through the key reader and the command table, as the loop
// does, and returns where the handler wants the loop to resume.
ReEntry press(ViewerHarness& harness, console::Key key) {
    harness.backend.add(key);
    const viewer::Command& command = viewer::key_reader(harness.viewer);
    return command.run.handler(harness.viewer, command.run.section_character);
}

struct NavigationCase {
    const char* name;
    int lines;  // numbered lines in the document; line_count is one more
    int top_before;
    int column_before;
    console::Key key;
    int top_after;
    int column_after;
    ReEntry resumes_at;
};

using test_support::key_down;
using test_support::key_end;
using test_support::key_home;
using test_support::key_left;
using test_support::key_page_down;
using test_support::key_page_up;
using test_support::key_right;
using test_support::key_up;

// 993 lines give line_count 994 and the top line ceiling 970, as in the catalog.
constexpr int long_document = 993;

const NavigationCase navigation_cases[] = {
    // End: the last full page, no shift; a short document stays at the top.
    {"EndGoesToTheCeiling", long_document, 0, 40, key_end, 970, 0, ReEntry::full_redraw},
    {"EndAtTheCeilingStays", long_document, 970, 0, key_end, 970, 0, ReEntry::full_redraw},
    {"EndAboveTheCeilingComesBack", long_document, 980, 0, key_end, 970, 0, ReEntry::full_redraw},
    {"EndInTwentyThreeLines", 23, 0, 20, key_end, 0, 0, ReEntry::full_redraw},
    {"EndInTwentyTwoLines", 22, 0, 20, key_end, 0, 0, ReEntry::full_redraw},
    {"EndInFiveLines", 5, 0, 0, key_end, 0, 0, ReEntry::full_redraw},
    {"EndInTwentyFourLines", 24, 0, 0, key_end, 1, 0, ReEntry::full_redraw},
    // Home: the top, no shift, and the opening colour again.
    {"HomeFromTheMiddle", long_document, 500, 60, key_home, 0, 0, ReEntry::recolour_and_redraw},
    // PgDn: 22 on, cut at the ceiling; the shift is kept.
    {"PageDownFromTheTop", long_document, 0, 40, key_page_down, 22, 40, ReEntry::full_redraw},
    {"PageDownFrom960StopsAtTheCeiling", long_document, 960, 0, key_page_down, 970, 0,
     ReEntry::full_redraw},
    {"PageDownAtTheCeilingStays", long_document, 970, 0, key_page_down, 970, 0,
     ReEntry::full_redraw},
    {"PageDownAboveTheCeilingMovesUp", long_document, 980, 0, key_page_down, 970, 0,
     ReEntry::full_redraw},
    {"PageDownInTwentyThreeLines", 23, 0, 0, key_page_down, 0, 0, ReEntry::full_redraw},
    {"PageDownInFiveLines", 5, 0, 0, key_page_down, 0, 0, ReEntry::full_redraw},
    // PgUp: 22 back, floored at the top; nothing at all at the top.
    {"PageUpFrom5GoesToTheTop", long_document, 5, 20, key_page_up, 0, 20, ReEntry::full_redraw},
    {"PageUpFrom21GoesToTheTop", long_document, 21, 0, key_page_up, 0, 0, ReEntry::full_redraw},
    {"PageUpFrom22", long_document, 22, 0, key_page_up, 0, 0, ReEntry::full_redraw},
    {"PageUpFromTheCeiling", long_document, 970, 0, key_page_up, 948, 0, ReEntry::full_redraw},
    {"PageUpAtTheTopDoesNothing", long_document, 0, 40, key_page_up, 0, 40, ReEntry::key_only},
    {"PageUpAtTheTopOfFiveLines", 5, 0, 0, key_page_up, 0, 0, ReEntry::key_only},
    // Down: one on, up to the ceiling; never in a document of 23 lines or fewer.
    {"DownFromTheTop", long_document, 0, 0, key_down, 1, 0, ReEntry::status_only},
    {"DownToTheCeiling", long_document, 969, 0, key_down, 970, 0, ReEntry::status_only},
    {"DownAtTheCeilingDoesNothing", long_document, 970, 0, key_down, 970, 0, ReEntry::status_only},
    {"DownAboveTheCeilingDoesNothing", long_document, 980, 0, key_down, 980, 0,
     ReEntry::status_only},
    {"DownInTwentyThreeLines", 23, 0, 0, key_down, 0, 0, ReEntry::status_only},
    {"DownInFiveLines", 5, 0, 0, key_down, 0, 0, ReEntry::status_only},
    {"DownInTwentyFourLines", 24, 0, 0, key_down, 1, 0, ReEntry::status_only},
    {"DownAtTheCeilingOfTwentyFourLines", 24, 1, 0, key_down, 1, 0, ReEntry::status_only},
    // Up: one back; nothing at all at the top.
    {"UpAboveTheCeiling", long_document, 980, 40, key_up, 979, 40, ReEntry::status_only},
    {"UpToTheTop", long_document, 1, 0, key_up, 0, 0, ReEntry::status_only},
    {"UpAtTheTopDoesNothing", long_document, 0, 0, key_up, 0, 0, ReEntry::key_only},
    // Right: 20 on, at most 1020, redrawn even at the ceiling.
    {"RightFromZero", long_document, 10, 0, key_right, 10, 20, ReEntry::full_redraw},
    {"RightTo1020", long_document, 0, 1000, key_right, 0, 1020, ReEntry::full_redraw},
    {"RightFrom1010StopsAt1020", long_document, 0, 1010, key_right, 0, 1020, ReEntry::full_redraw},
    {"RightAt1020Stays", long_document, 0, 1020, key_right, 0, 1020, ReEntry::full_redraw},
    {"RightFarBeyondAfterAJump", long_document, 0, 32760, key_right, 0, 1020, ReEntry::full_redraw},
    // Left: 20 back, floored at 0; offsets off the grid land on 0.
    {"LeftFrom27", long_document, 3, 27, key_left, 3, 7, ReEntry::full_redraw},
    {"LeftFrom7", long_document, 3, 7, key_left, 3, 0, ReEntry::full_redraw},
    {"LeftFrom20", long_document, 0, 20, key_left, 0, 0, ReEntry::full_redraw},
    {"LeftAtZeroStays", long_document, 0, 0, key_left, 0, 0, ReEntry::full_redraw},
    {"LeftFrom1020", long_document, 0, 1020, key_left, 0, 1000, ReEntry::full_redraw},
};

void PrintTo(const NavigationCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class NavigationKeys : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationKeys, MoveTheViewWithinItsBoundsAndResumeWhereTheyShould) {
    const NavigationCase& c = GetParam();
    ViewerHarness harness(test_support::numbered_lines(c.lines));
    ASSERT_EQ(harness.viewer.image.line_count, c.lines + 1);
    harness.viewer.state.top_line = static_cast<std::int16_t>(c.top_before);
    harness.viewer.state.column_offset = static_cast<std::int16_t>(c.column_before);

    EXPECT_EQ(press(harness, c.key), c.resumes_at);
    EXPECT_EQ(harness.viewer.state.top_line, c.top_after);
    EXPECT_EQ(harness.viewer.state.column_offset, c.column_after);
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationKeys, ::testing::ValuesIn(navigation_cases),
                         [](const ::testing::TestParamInfo<NavigationCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(NavigationKeys, RightFromZeroReachesTheCeilingOnTheFiftyFirstPress) {
    ViewerHarness harness(test_support::numbered_lines(30));
    for (int press_number = 1; press_number <= 52; ++press_number) {
        press(harness, key_right);
        const int expected = press_number <= 50 ? 20 * press_number : 1020;
        ASSERT_EQ(harness.viewer.state.column_offset, expected) << "press " << press_number;
    }
}

// The whole text of line `line` of `built`, markup included, without its line end.
std::string line_bytes(const document::BuiltDocument& built, int line) {
    const auto begin = built.line_table[static_cast<std::size_t>(line)];
    const auto end = built.line_table[static_cast<std::size_t>(line) + 1] - 2;
    return std::string(built.text.begin() + begin, built.text.begin() + end);
}

TEST(NavigationKeys, EndOnTheCatalogPutsItsLastLineOnTheBottomRowAndDownKeepsIt) {
    auto catalog = test_support::load_shipped_catalog();
    ASSERT_TRUE(catalog) << "viewer/document/catalog.txt not found under VIEWER_SOURCE_DIR";
    const document::BuiltDocument built = *catalog;
    ViewerHarness harness(std::move(*catalog));
    ASSERT_EQ(harness.viewer.image.line_count, 994);

    harness.viewer.state.top_line = 500;
    harness.run_from(ReEntry::full_redraw, {key_end, key_down});

    EXPECT_EQ(harness.viewer.state.top_line, 970);
    // Down at the ceiling rewrites the status row and nothing else.
    EXPECT_EQ(harness.backend.cells_written_after_read(1), 80u);
    // Rows 1 to 23 hold lines 970 to 992; a line without markup shows as it is.
    for (int row = 1; row <= 23; ++row) {
        const std::string line = line_bytes(built, 970 + row - 1);
        if (line.find('~') != std::string::npos) {
            continue;
        }
        std::string expected = line.substr(0, 80);
        expected.resize(80, ' ');
        EXPECT_EQ(harness.row_text(row), expected) << "row " << row;
    }
}

}  // namespace
