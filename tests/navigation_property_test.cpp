#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/viewer_harness.h"

namespace {

using test_support::ViewerHarness;
using viewer::ReEntry;

// A tag that names its line, so that a row showing the wrong line, or the
// right line shifted wrongly, cannot pass for the right one.
std::string tag(int line) {
    std::string name = "L";
    name += std::to_string(line / 10);
    name += std::to_string(line % 10);
    return name + ".";
}

std::string repeated_tag(int line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += tag(line);
    }
    return text;
}

// Long lines, colour escapes (also beyond the 80th cell and where a shift
// cuts into them), escaped tildes, incomplete escapes, section markers and
// empty lines, in a document longer than the window.
std::string markup_document() {
    std::string text;
    for (int line = 0; line < 48; ++line) {
        switch (line % 8) {
            case 0:
                break;
            case 1:
                text += repeated_tag(line, 32);
                break;
            case 2:
                text += "~1E" + repeated_tag(line, 5) + "~70" + repeated_tag(line, 10) + "~07" +
                        repeated_tag(line, 15);
                break;
            case 3:
                text += tag(line);
                break;
            case 4:
                text += "~~" + tag(line) + " ~G ~5 ~#7" + repeated_tag(line, 20) + "~4F" +
                        repeated_tag(line, 3);
                break;
            case 5:
                text += repeated_tag(line, 20) + "~0F" + repeated_tag(line, 4);
                break;
            case 6:
                text += "~#2" + repeated_tag(line, 3);
                break;
            case 7:
                text += "~0F" + repeated_tag(line, 12) + "~~";
                break;
        }
        text += "\n";
    }
    return text;
}

std::vector<std::string> window_text(const ViewerHarness& harness) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 23; ++row) {
        rows.push_back(harness.row_text(row));
    }
    return rows;
}

const char* key_name(const console::Key& key) {
    switch (key.scan_code) {
        case 0x48:
            return "Up";
        case 0x50:
            return "Down";
        case 0x49:
            return "PgUp";
        default:
            return "PgDn";
    }
}

// Whatever mix of Up, Down, PgUp and PgDn led there, the window shows the
// characters that a full redraw shows for the same top line and shift.
TEST(NavigationProperty, WindowMatchesAFullRedrawAfterAnyMixOfLineAndPageKeys) {
    const document::BuiltDocument built = test_support::build_fixture(markup_document());
    const int line_count = built.image().line_count;
    const console::Key keys[] = {test_support::key_up, test_support::key_down,
                                 test_support::key_page_up, test_support::key_page_down};
    // 1 and 2 cut into an escape at a line's start; 100 passes every line's end.
    const int offsets[] = {0, 1, 2, 3, 20, 40, 100};

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pick_top(0, line_count - 2);  // above the ceiling too
    std::uniform_int_distribution<std::size_t> pick_offset(0, std::size(offsets) - 1);
    std::uniform_int_distribution<std::size_t> pick_key(0, std::size(keys) - 1);
    std::uniform_int_distribution<int> pick_length(1, 30);

    for (int sequence = 0; sequence < 300; ++sequence) {
        const auto top_line = static_cast<std::int16_t>(pick_top(random));
        const auto column_offset = static_cast<std::int16_t>(offsets[pick_offset(random)]);
        std::vector<console::Key> script(static_cast<std::size_t>(pick_length(random)));
        std::string trace = "sequence " + std::to_string(sequence) + " from top line " +
                            std::to_string(top_line) + ", offset " + std::to_string(column_offset) +
                            ":";
        for (console::Key& key : script) {
            key = keys[pick_key(random)];
            trace += std::string(" ") + key_name(key);
        }
        SCOPED_TRACE(trace);

        ViewerHarness moved(built);
        moved.viewer.state.top_line = top_line;
        moved.viewer.state.column_offset = column_offset;
        moved.run_from(ReEntry::full_redraw, script);

        ViewerHarness redrawn(built);
        redrawn.viewer.state.top_line = moved.viewer.state.top_line;
        redrawn.viewer.state.column_offset = moved.viewer.state.column_offset;
        redrawn.run_from(ReEntry::full_redraw, {});

        ASSERT_EQ(moved.viewer.state.column_offset, column_offset);
        ASSERT_EQ(window_text(moved), window_text(redrawn));
    }
}

}  // namespace
