/*
 * Checks the jump to a line by number, from the text in the prompt field to the view that results.
 * The parser is tested alone first, then go_to_line is called directly with scripted keys, and
 * last come key sequences run through the viewer loop, on generated documents and on the catalog.
 * Line numbers are one-based where they are typed or shown and zero-based in top_line, so an
 * accepted number n above 0 gives a top_line of n - 1. A refused number leaves the view as it was,
 * while its text stays in the field.
 */
#include "viewer/go_to_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/key_lists.h"
#include "tests/support/screen_text.h"
#include "tests/support/shipped_catalog.h"
#include "tests/support/viewer_harness.h"

namespace {

using console::Key;
using test_support::keys;
using test_support::ViewerHarness;
using test_support::operator+;
using viewer::ReEntry;

using test_support::key_down;
using test_support::key_enter;
using test_support::key_escape;
using test_support::key_f;
using test_support::key_insert;
using test_support::key_n;
using test_support::key_page_down;
using test_support::key_page_up;
using test_support::typed;
using test_support::typed_text;

// Enter accepts the text by default; a case passes key_escape to leave the prompt instead. An
// empty text yields the ending key alone.
std::vector<Key> keys_for(std::string_view text, Key ending = key_enter) {
    std::vector<Key> keys = typed_text(text);
    keys.push_back(ending);
    return keys;
}

// --- The line number parser ---

struct ParseCase {
    const char* name;
    std::string text;  // up to four bytes; the rest of the field stays zero
    // Empty when the text must be refused. That differs from 0, which is a valid result for the
    // text "0".
    std::optional<int> number;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

// Leading blanks are skipped and the first blank after a digit ends the reading, so " 1 2" gives 1
// and "12 x" gives 12. Another character before that point refuses the whole text, as in "1a",
// instead of keeping the digits read so far.
const ParseCase parse_cases[] = {
    {"OneDigit", "7", 7},
    {"LeadingZeros", "0042", 42},
    {"LeadingBlanks", "   7", 7},
    {"ABlankEndsTheDigits", " 1 2", 1},
    {"TextAfterABlankIsNotLookedAt", "12 x", 12},
    {"FourDigits", "9999", 9999},
    {"Zero", "0", 0},
    {"ALetterAfterTheDigits", "1a", std::nullopt},
    {"ASign", "-5", std::nullopt},
    {"APoint", "1.5", std::nullopt},
    {"AByteAboveTheCharacterRange", "12\xB0", std::nullopt},
    {"FourBlanks", "    ", std::nullopt},
    {"TwoBlanksThenNothing", "  ", std::nullopt},
    {"Empty", "", std::nullopt},
};

class LineNumberParser : public testing::TestWithParam<ParseCase> {};

TEST_P(LineNumberParser, ReadsTheFieldText) {
    viewer::PromptField field{4};
    std::copy(GetParam().text.begin(), GetParam().text.end(), field.bytes.begin());
    EXPECT_EQ(viewer::parse_line_number(field), GetParam().number);
}

// GoogleTest builds the test names from the case names, so these must be unique and hold no blanks
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Texts, LineNumberParser, testing::ValuesIn(parse_cases),
                         [](const testing::TestParamInfo<ParseCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// --- The command ---

struct JumpCase {
    const char* name;
    std::vector<Key> keys;  // what is typed at the prompt, with its ending key
    int top_before;
    int column_before;
    int top_after;
    std::string field_after;
};

void PrintTo(const JumpCase& c, std::ostream* out) {
    *out << c.name;
}

// 30 lines: line_count 31, lines numbered 1 to 30 for the user, and a top line
// ceiling of 7 that the jumps do not respect.
constexpr int short_document_lines = 30;

const JumpCase jump_cases[] = {
    {"ToTheLastLine", keys_for("30"), 3, 0, 29, "30"},
    {"PastTheLastLineIsRefused", keys_for("31"), 3, 0, 3, "31"},
    {"FourNinesAreRefused", keys_for("9999"), 3, 0, 3, "9999"},
    {"ZeroShowsTheFirstLine", keys_for("0"), 3, 0, 0, "0"},
    {"OneShowsTheFirstLine", keys_for("1"), 3, 0, 0, "1"},
    {"TextAfterABlankIsIgnored", keys_for("12 x"), 3, 0, 11, "12 x"},
    {"TheShiftIsKept", keys_for("20"), 3, 40, 19, "20"},
    {"ARefusedTextIsKept", keys_for("1a"), 3, 20, 3, "1a"},
    {"EnterOnAnEmptyField", keys_for(""), 3, 20, 3, ""},
    {"EscapeEmptiesTheField", keys_for("12", key_escape), 3, 20, 3, ""},
};

class GoToLine : public testing::TestWithParam<JumpCase> {};

TEST_P(GoToLine, JumpsOrLeavesTheView) {
    const JumpCase& jump = GetParam();
    ViewerHarness harness(test_support::numbered_lines(short_document_lines));
    viewer::ViewerState& state = harness.viewer.state;
    state.top_line = static_cast<std::int16_t>(jump.top_before);
    state.column_offset = static_cast<std::int16_t>(jump.column_before);
    // A marked value, compared again after the call: drawing the prompt must not leave another
    // attribute behind for the text.
    state.current_attribute = 0x1E;
    harness.viewer.console.set_cursor(24, 79);  // where the status row draw leaves it
    // The whole script is queued before the call, because the command reads its keys from the
    // backend until the ending key.
    for (const Key key : jump.keys) {
        harness.backend.add(key);
    }

    // The same result is expected after a jump, a refusal and Escape, since the prompt has drawn
    // over the status row in each case.
    EXPECT_EQ(viewer::go_to_line(harness.viewer), ReEntry::full_redraw);

    EXPECT_EQ(state.top_line, jump.top_after);
    EXPECT_EQ(state.column_offset, jump.column_before);
    EXPECT_EQ(state.current_attribute, 0x1E);
    EXPECT_EQ(std::string(state.line_field.c_str()), jump.field_after);
    // The command must stop reading at its ending key; one more read would run past the script.
    EXPECT_EQ(harness.backend.reads_past_script(), 0);
}

INSTANTIATE_TEST_SUITE_P(Numbers, GoToLine, testing::ValuesIn(jump_cases),
                         [](const testing::TestParamInfo<JumpCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// N, then Home to empty what the field kept from before, then the number.
std::vector<Key> go_to(std::string_view number) {
    std::vector<Key> keys{key_n, test_support::key_home};
    for (const Key key : keys_for(number)) {
        keys.push_back(key);
    }
    return keys;
}

TEST(GoToLineInTheLoop, TheStatusRowReturnsWithTheNewRow) {
    ViewerHarness harness(test_support::numbered_lines(short_document_lines));
    harness.run_from(ReEntry::full_redraw, go_to("25"));
    EXPECT_EQ(harness.viewer.state.top_line, 24);
    // The 36 cells from column 43 end with the position, so "Row=" starts at column 63. The row
    // shown is top_line plus one: 24 appears as 0025.
    EXPECT_EQ(test_support::status_row_shown(harness.backend).substr(43, 36),
              ",PgUp,PgDn,Home,End,Row=0025,Col=001");
    EXPECT_EQ(harness.row_text(1).substr(0, 8), "line 24 ");
    EXPECT_EQ(harness.row_text(6).substr(0, 8), "line 29 ");
    EXPECT_EQ(harness.row_text(7), std::string(80, ' ')) << "no line after the last";
}

TEST(GoToLineInTheLoop, TheEnteredTextIsShownAtTheNextPrompt) {
    ViewerHarness harness(test_support::numbered_lines(300));
    harness.run_from(ReEntry::full_redraw, go_to("250") + keys(key_page_up));
    // Page Up goes back 22 lines, one fewer than the 23 text rows: 249 - 22 = 227.
    ASSERT_EQ(harness.viewer.state.top_line, 227);

    // Enter alone accepts the text kept from the earlier jump, so the view returns from 227 to
    // 249.
    harness.backend.add(key_enter);
    viewer::go_to_line(harness.viewer);
    EXPECT_EQ(harness.row_text(24).substr(19, 4), "250 ");
    EXPECT_EQ(harness.screen().get_cursor(), (console::Position{24, 19}));
    EXPECT_EQ(harness.viewer.state.top_line, 249);
}

// Had the 7 survived Escape, Enter at the second prompt would accept it and give a top line of 6.
TEST(GoToLineInTheLoop, AfterEscapeTheNextPromptIsEmpty) {
    ViewerHarness harness(test_support::numbered_lines(300));
    harness.run_from(ReEntry::full_redraw,
                     keys(key_n) + keys_for("7", key_escape) + keys(key_n) + keys_for(""));
    EXPECT_EQ(harness.viewer.state.top_line, 0);
    EXPECT_EQ(test_support::status_row_shown(harness.backend).substr(63, 9), "Row=0001,");
}

TEST(GoToLineInTheLoop, InsertModeSetAtTheFindPromptHoldsAtTheLinePrompt) {
    ViewerHarness harness(test_support::numbered_lines(300));
    // Typing 1 at the start of "25" gives 125 in insert mode, 15 in overwrite.
    harness.run_from(ReEntry::full_redraw, go_to("25") + keys(key_f, key_insert) + keys_for("x") +
                                               keys(key_n) + keys_for("1"));
    EXPECT_TRUE(harness.viewer.state.insert_mode);
    EXPECT_EQ(std::string(harness.viewer.state.line_field.c_str()), "125");
    EXPECT_EQ(harness.viewer.state.top_line, 124);
}

// --- On the catalog ---

class GoToLineOnTheCatalog : public test_support::CatalogTest {
protected:
    // Takes screen rows, both ends included. A row passes when all its 80 cells show blanks.
    void expect_blank_rows(int first, int last) {
        for (int row = first; row <= last; ++row) {
            EXPECT_EQ(harness().row_text(row), std::string(80, ' ')) << "row " << row;
        }
    }
};

TEST_F(GoToLineOnTheCatalog, TheLastLineStandsAloneOnRowOne) {
    harness().run_from(ReEntry::full_redraw, go_to("993"));
    EXPECT_EQ(state().top_line, 992);
    expect_blank_rows(1, 23);  // the last line is empty, and nothing follows it
    EXPECT_EQ(test_support::status_row_shown(harness().backend).substr(63, 9), "Row=0993,");
}

TEST_F(GoToLineOnTheCatalog, NumbersPastTheLastLineAreRefused) {
    // The jump to 500 comes first so that the refused 994 has a position to keep that is neither
    // the start nor the end.
    harness().run_from(ReEntry::full_redraw, go_to("500") + go_to("994"));
    EXPECT_EQ(state().top_line, 499);
    harness().run_from(ReEntry::full_redraw, go_to("9999"));
    EXPECT_EQ(state().top_line, 499);
}

TEST_F(GoToLineOnTheCatalog, A981JumpGoesAboveTheCeilingAndPageDownComesBack) {
    harness().run_from(ReEntry::full_redraw, go_to("981"));
    EXPECT_EQ(state().top_line, 980);
    expect_blank_rows(14, 23);
    harness().run_from(ReEntry::full_redraw, {key_down});
    EXPECT_EQ(state().top_line, 980);
    harness().run_from(ReEntry::full_redraw, {key_page_down});
    EXPECT_EQ(state().top_line, 970);
}

TEST_F(GoToLineOnTheCatalog, ZeroAndOneShowTheFirstLineAndTextAfterABlankIsIgnored) {
    // Going to 500 before each of the two jumps makes the return to the first line a real move.
    harness().run_from(ReEntry::full_redraw, go_to("500") + go_to("0"));
    EXPECT_EQ(state().top_line, 0);
    harness().run_from(ReEntry::full_redraw, go_to("500") + go_to("1"));
    EXPECT_EQ(state().top_line, 0);
    harness().run_from(ReEntry::full_redraw, go_to("12 x"));
    EXPECT_EQ(state().top_line, 11);
}

TEST_F(GoToLineOnTheCatalog, TheShiftIsKeptThroughTheJump) {
    // Each Right shifts the view by 20 columns, so two give the 40 that the jump must keep.
    harness().run_from(ReEntry::full_redraw, {test_support::key_right, test_support::key_right});
    ASSERT_EQ(state().column_offset, 40);
    harness().run_from(ReEntry::full_redraw, go_to("300"));
    EXPECT_EQ(state().top_line, 299);
    EXPECT_EQ(state().column_offset, 40);
}

}  // namespace
