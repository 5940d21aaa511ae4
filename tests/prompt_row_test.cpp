#include <gtest/gtest.h>

#include <string>

#include "tests/support/viewer_harness.h"
#include "viewer/go_to_line.h"
#include "viewer/search.h"
#include "viewer/status_row.h"

namespace {

using test_support::ViewerHarness;
using viewer::ReEntry;

struct PromptCase {
    const char* name;
    ReEntry (*command)(viewer::Viewer&);
    std::string label;
    int field_column;
    int capacity;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const PromptCase& c, std::ostream* out) {
    *out << c.name;
}

const PromptCase prompt_cases[] = {
    {"GoToLine", viewer::go_to_line, "Enter line number:", 19, 4},
    {"Find", viewer::find_command, "Enter string:", 15, 63},
};

class PromptRow : public testing::TestWithParam<PromptCase> {};

// The prompt covers columns 0 to 78 of the status row in the row's own
// colour, the field sits in it in 0x70, and nothing wraps or scrolls.
TEST_P(PromptRow, CoversTheStatusRowUpToColumn78) {
    const PromptCase& prompt = GetParam();
    ViewerHarness harness(test_support::numbered_lines(40));
    harness.run_from(ReEntry::full_redraw, {});
    // The quit at the script's end blanked the status row; draw it again, as
    // it stands whenever a command key is read.
    viewer::status_row_draw(harness.viewer);
    console::Console& console = harness.viewer.console;
    // A mark in the last cell shows whether the prompt reaches it.
    console.set_cursor(24, 79);
    console.put_cell('Z', 0x0F, 1);
    ASSERT_EQ(harness.screen().get_cursor(), (console::Position{24, 79}));
    std::string rows_above;
    for (int row = 0; row < 24; ++row) {
        rows_above += harness.row_text(row);
    }

    harness.backend.add(test_support::typed('7'));
    harness.backend.add(test_support::key_enter);
    prompt.command(harness.viewer);

    std::string expected = prompt.label + std::string(std::size_t(79) - prompt.label.size(), ' ');
    expected[std::size_t(prompt.field_column)] = '7';
    expected += 'Z';
    EXPECT_EQ(harness.row_text(24), expected);
    for (int column = 0; column < 80; ++column) {
        const bool in_field =
            column >= prompt.field_column && column < prompt.field_column + prompt.capacity;
        EXPECT_EQ(harness.attribute(24, column), in_field ? 0x70 : 0x0F) << "column " << column;
    }
    std::string rows_after;
    for (int row = 0; row < 24; ++row) {
        rows_after += harness.row_text(row);
    }
    EXPECT_EQ(rows_after, rows_above) << "the rows above the prompt moved";
}

INSTANTIATE_TEST_SUITE_P(Prompts, PromptRow, testing::ValuesIn(prompt_cases),
                         [](const testing::TestParamInfo<PromptCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
