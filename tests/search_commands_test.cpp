/*
 * Checks where Find, Continue and the section jump leave the view, on small documents and on the
 * catalog. The walk cases feed whole key sequences through the harness's run loop and compare the
 * top line and the column shift. The path cases call a command directly, to see its return value
 * and what it leaves untouched. The viewer's state lives in the harness and carries over from one
 * run to the next, so later runs in a test build on the field, length and position that earlier
 * ones left.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/key_lists.h"
#include "tests/support/screen_text.h"
#include "tests/support/shipped_catalog.h"
#include "tests/support/viewer_harness.h"
#include "viewer/search.h"

namespace {

using console::Key;
using test_support::keys;
using test_support::ViewerHarness;
using test_support::operator+;
using viewer::ReEntry;

using test_support::function_key;
using test_support::key_c;
using test_support::key_enter;
using test_support::key_escape;
using test_support::key_f;
using test_support::key_left;
using test_support::key_up;
using test_support::typed_text;

// F, then Home to empty what the field kept from before, then the string.
std::vector<Key> find(std::string_view text, Key ending = key_enter) {
    // This local vector hides the keys() helper inside the function. An empty text gives just F,
    // Home and the ending key.
    std::vector<Key> keys{key_f, test_support::key_home};
    for (const Key key : typed_text(text)) {
        keys.push_back(key);
    }
    keys.push_back(ending);
    return keys;
}

// A 63-character string: all the places of the search field.
const std::string full_field = "Q" + std::string(62, 'z');

// --- The line walk, through Find, Continue and the section jump ---

struct WalkCase {
    const char* name;
    const char* document;
    // Line and shift count from zero and are in place before the first key is read. The shift also
    // moves Find's start: with 3 it begins at byte 4 of the top line.
    int top_before;
    int column_before;
    // Read by the viewer's loop after its first full redraw, so a command starts with its own key,
    // such as F or C.
    std::vector<Key> keys;
    int top_after;
    int column_after;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const WalkCase& c, std::ostream* out) {
    *out << c.name;
}

const WalkCase walk_cases[] = {
    // Find starts on the top line one byte after the shift.
    {"AHitAfterTheStartByteStaysOnTheTopLine", "xNEEDLE\nplain\nNEEDLE\n", 0, 0, find("needle"), 0,
     0},
    {"TheByteAtTheShiftNeverStartsAMatchBeforeTheWrap", "NEEDLE\nplain\nneedle\n", 0, 0,
     find("needle"), 2, 0},
    {"AHitBeforeTheStartByteIsFoundAfterTheWrap", "x NEEDLE\nplain\nplain\n", 0, 3, find("needle"),
     0, 0},
    {"ALaterLineComesBeforeTheWrap", "x NEEDLE\nplain\nNEEDLE\n", 0, 3, find("needle"), 2, 0},
    {"AStringOnlyOnLineZeroIsFoundFromTheLastLine", "ONLY here\na\nb\nc\n", 3, 0, find("only"), 0,
     0},
    {"AStartByteBeyondTheTopLinesEndReadsNothingThere", "short\npadding padding padding NEEDLE\n",
     0, 20, find("needle"), 1, 0},
    {"ANotFoundStringLeavesTheView", "a\nb\nc\n", 1, 20, find("zzz"), 1, 20},
    {"EscapeLeavesTheView", "a\nZZZ\nc\n", 0, 0, find("zzz", key_escape), 0, 0},
    {"AnEmptyFieldLeavesTheView", "a\nb\nc\n", 1, 20, find(""), 1, 20},
    // The document holds the full string, so only the refusal keeps the view.
    {"AFullFieldIsNotSearched",
     "a\nQZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ\n", 0, 20,
     find(full_field), 0, 20},
    {"AABIsFoundInAAAB", "x\nAAAB\n", 0, 0, find("aab"), 1, 0},
    {"AnyCaseOfTheLetters", "x\nAbc\nABC\nabc\n", 0, 0, find("abc") + keys(key_c), 2, 0},
    // Continue: the line after the top line, the whole line, then the wrap.
    {"ContinueMovesPastASecondHitOnTheSameLine", "a\nPAIR PAIR\nb\nPAIR\n", 0, 0,
     find("pair") + keys(key_c), 3, 0},
    {"ContinueWrapsBackToTheFirstHit", "a\nPAIR PAIR\nb\nPAIR\n", 0, 0,
     find("pair") + keys(key_c, key_c), 1, 0},
    {"ContinueFromTheLastLineStartsAtLineZero", "HIT\na\nHIT\n", 0, 0, find("hit") + keys(key_c), 0,
     0},
    {"ContinueBeforeAnyFindChangesNothing", "a\nb\nc\n", 1, 20, {key_c}, 1, 20},
    {"ContinueAfterAnEscapedFindChangesNothing", "a\nQ b\nc Q\n", 0, 0,
     find("q") + find("x", key_escape) + keys(key_c), 1, 0},
    {"ContinueAfterARefusedFullFindChangesNothing", "a\nb Q\n", 0, 0,
     find(full_field) + keys(key_c), 0, 0},
    // The section jump puts the marker's tilde at the window's left edge.
    {"AMarkerAtByteForty",
     "top\n0123456789012345678901234567890123456789~#3 three\n",
     0,
     0,
     {function_key(3)},
     1,
     40},
    {"LeftThenStepsTheShiftBackByTwenty",
     "top\n0123456789012345678901234567890123456789~#3 three\n",
     0,
     0,
     {function_key(3), key_left},
     1,
     20},
    {"TheSameKeyMovesOnToTheNextMarker",
     "a\n~#1\nb\n~#1 again\n",
     0,
     0,
     {function_key(1), function_key(1)},
     3,
     0},
    {"TheSameKeyWrapsToTheFirstMarker",
     "a\n~#1\nb\n~#1 again\n",
     0,
     0,
     {function_key(1), function_key(1), function_key(1)},
     1,
     0},
    {"TheOnlyMarkerStaysInPlace", "a\n~#1\nb\n", 0, 0, {function_key(1), function_key(1)}, 1, 0},
    {"FTenLooksForTheCharacterZero", "~#1\n~#0 ten\n", 0, 0, {function_key(10)}, 1, 0},
    {"ACharacterThatNoMarkerCarries", "a\n~#1\n~~#2\n", 2, 20, {function_key(2)}, 2, 20},
};

class LineWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(LineWalk, MovesTheViewToTheHitLine) {
    const WalkCase& walk = GetParam();
    ViewerHarness harness(walk.document);
    // Set directly rather than reached by keys, so a case can begin at any line and shift. This
    // has to precede run_from, whose commands search from here.
    harness.viewer.state.top_line = static_cast<std::int16_t>(walk.top_before);
    harness.viewer.state.column_offset = static_cast<std::int16_t>(walk.column_before);
    harness.run_from(ReEntry::full_redraw, walk.keys);
    EXPECT_EQ(harness.viewer.state.top_line, walk.top_after);
    EXPECT_EQ(harness.viewer.state.column_offset, walk.column_after);
}

INSTANTIATE_TEST_SUITE_P(Commands, LineWalk, testing::ValuesIn(walk_cases),
                         [](const testing::TestParamInfo<WalkCase>& case_info) {
                             // The name becomes part of the test's name, so it has to be unique in
                             // the table and made of letters, digits or underscores.
                             return std::string(case_info.param.name);
                         });

// --- What the commands keep ---

TEST(FindCommand, FoldsTheFieldAndCountsItsLengthOnlyWhenItSearches) {
    ViewerHarness harness("a\nb\n");
    const viewer::ViewerState& state = harness.viewer.state;

    // The document does not hold this string, so the field is folded and counted even when the
    // walk finds nothing. The blank and '!' are not letters and stay as typed.
    harness.run_from(ReEntry::full_redraw, find("ab c!"));
    EXPECT_EQ(std::string(state.search_field.c_str()), "AB C!");
    EXPECT_EQ(state.search_length, 5);

    // Filled up behind the five places, the field is refused before anything
    // is counted or folded.
    std::vector<Key> fill_up{key_f};
    // There is no Home here, as it would empty the field. Five steps right pass the kept "AB C!",
    // and 58 more characters fill the remaining places up to 63. The small z's stay small and the
    // length stays 5, because a full field is refused first.
    fill_up.insert(fill_up.end(), 5, test_support::key_right);
    harness.run_from(ReEntry::full_redraw,
                     fill_up + typed_text(full_field.substr(5)) + keys(key_enter));
    EXPECT_EQ(std::string(state.search_field.c_str()), "AB C!" + full_field.substr(5));
    EXPECT_EQ(state.search_length, 5);

    // Escape empties the field and leaves the length.
    harness.run_from(ReEntry::full_redraw, find("", key_escape));
    EXPECT_EQ(std::string(state.search_field.c_str()), "");
    EXPECT_EQ(state.search_length, 5);
}

TEST(FindCommand, TheNextPromptShowsTheStringInCapitals) {
    ViewerHarness harness("a\nabc\n");
    harness.run_from(ReEntry::full_redraw, find("abc"));
    ASSERT_EQ(harness.viewer.state.top_line, 1);

    // The command is called by itself because the loop would answer its return value with a full
    // redraw. Escape empties the stored field but leaves its text on the row, so the row can still
    // be read afterwards.
    harness.backend.add(key_escape);
    viewer::find_command(harness.viewer);
    // The field starts at column 15; the fourth character shows that a blank follows the three
    // capitals.
    EXPECT_EQ(harness.row_text(24).substr(15, 4), "ABC ");
}

// Each command ends at the full redraw whatever happened, and leaves the
// running attribute and the render row alone.
struct PathCase {
    const char* name;
    // Only the keys the command itself reads: it is called directly, so there is no F in front.
    // The list is empty for commands that must read no key.
    std::vector<Key> prompt_keys;
    ReEntry (*command)(viewer::Viewer&);
    int top_after;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

ReEntry section_three(viewer::Viewer& viewer) {
    return viewer::section_jump(viewer, '3');
}
ReEntry section_four(viewer::Viewer& viewer) {
    return viewer::section_jump(viewer, '4');
}

// Line 1 holds a colour escape that a jump passes over without drawing.
constexpr const char* path_document = "~70inverse~07\n~0Fbright\nHIT ~#3\n";

const PathCase path_cases[] = {
    {"FindEscaped", {key_escape}, viewer::find_command, 0},
    {"FindEmpty", {key_enter}, viewer::find_command, 0},
    {"FindFull", typed_text(full_field) + keys(key_enter), viewer::find_command, 0},
    {"FindNotFound", typed_text("none") + keys(key_enter), viewer::find_command, 0},
    {"FindHit", typed_text("hit") + keys(key_enter), viewer::find_command, 2},
    {"ContinueWithNothing", {}, viewer::continue_command, 0},
    {"SectionHit", {}, section_three, 2},
    {"SectionMiss", {}, section_four, 0},
};

class CommandPaths : public testing::TestWithParam<PathCase> {};

TEST_P(CommandPaths, EndAtTheFullRedrawAndLeaveTheAttribute) {
    const PathCase& path = GetParam();
    ViewerHarness harness(path_document);
    viewer::ViewerState& state = harness.viewer.state;
    state.current_attribute = 0x1E;
    state.render_row = 5;
    harness.viewer.console.set_cursor(24, 79);
    for (const Key key : path.prompt_keys) {
        harness.backend.add(key);
    }
    // Nothing runs the redraw that is asked for, so the checks below see the state just as the
    // command left it.
    EXPECT_EQ(path.command(harness.viewer), ReEntry::full_redraw);
    EXPECT_EQ(state.top_line, path.top_after);
    EXPECT_EQ(state.current_attribute, 0x1E);
    EXPECT_EQ(state.render_row, 5);
    // A command that asked for more keys than its case supplies would be counted here. For the
    // cases without keys, this shows that Continue with nothing to find and the section jumps open
    // no prompt.
    EXPECT_EQ(harness.backend.reads_past_script(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, CommandPaths, testing::ValuesIn(path_cases),
                         [](const testing::TestParamInfo<PathCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(SectionJump, TheMarkersLineShowsFromTheMarkerAndTheOthersShiftWithIt) {
    const std::string forty = "0123456789012345678901234567890123456789";
    // The forty digits put the tilde at byte 40, which becomes the shift and cuts the digits from
    // both lines. The three marker bytes take no cell, so screen row 1, which shows the top line,
    // begins with the blank after them.
    ViewerHarness harness("top\n" + forty + "~#3 three\n" + forty + "next line\n");
    harness.run_from(ReEntry::full_redraw, {function_key(3)});
    ASSERT_EQ(harness.viewer.state.column_offset, 40);
    EXPECT_EQ(harness.row_text(1).substr(0, 7), " three ");
    EXPECT_EQ(harness.row_text(2).substr(0, 10), "next line ");
    EXPECT_EQ(test_support::status_row_shown(harness.backend).substr(63, 16), "Row=0002,Col=041");
}

// --- On the catalog ---

using SearchOnTheCatalog = test_support::CatalogTest;

struct SectionLanding {
    // The number on the key; 10 searches for the character '0'.
    int key;
    // Counts from zero, so 112 appears on the status row as Row=0113.
    int line;
};

// Where F1 to F10 land from the top of the document; 7 comes before 6 in the text.
constexpr SectionLanding section_landings[] = {
    {1, 112}, {2, 169}, {3, 297}, {4, 415}, {5, 514},
    {6, 730}, {7, 656}, {8, 755}, {9, 835}, {10, 814},
};

TEST_F(SearchOnTheCatalog, EachFunctionKeyLandsOnItsMarkersLine) {
    for (const SectionLanding& landing : section_landings) {
        // One harness serves all ten passes, so without this each search would start from the
        // previous landing instead of the top.
        harness().viewer.state.top_line = 0;
        harness().run_from(ReEntry::full_redraw, {function_key(landing.key)});
        EXPECT_EQ(state().top_line, landing.line) << "F" << landing.key;
        EXPECT_EQ(state().column_offset, 0) << "F" << landing.key;
        const std::string row = std::to_string(landing.line + 1);
        EXPECT_EQ(test_support::status_row_shown(harness().backend).substr(63, 16),
                  "Row=0" + row + ",Col=001")
            << "F" << landing.key;
        // The marker takes no cell: nine stand alone, the tenth leads its heading.
        const bool alone = landing.key != 10;
        // A marker alone on its line leaves screen row 1 as 80 blanks; with F10 the heading
        // follows the marker, so the row must not be blank.
        EXPECT_EQ(harness().row_text(1) == std::string(80, ' '), alone) << "F" << landing.key;
    }
}

TEST_F(SearchOnTheCatalog, FunctionKeyOneAgainStaysAndFindsItFromTheLineAbove) {
    harness().run_from(ReEntry::full_redraw, {function_key(1), function_key(1)});
    EXPECT_EQ(state().top_line, 112);
    harness().run_from(ReEntry::full_redraw, {key_up});
    ASSERT_EQ(state().top_line, 111);
    harness().run_from(ReEntry::full_redraw, {function_key(1)});
    EXPECT_EQ(state().top_line, 112);
    EXPECT_EQ(state().column_offset, 0);
}

TEST_F(SearchOnTheCatalog, FindZeroSevenFromTheTopFindsTheOpeningColour) {
    // Find reads the document's raw bytes, so the digits of a colour escape count as text. In a
    // ~07 that opens a line they stand at byte 1, just where Find starts when the shift is 0.
    harness().run_from(ReEntry::full_redraw, find("07"));
    EXPECT_EQ(state().top_line, 0);
    EXPECT_EQ(state().column_offset, 0);
    // An escaped or refused prompt leaves the length alone, so 2 shows that this string was really
    // searched for.
    EXPECT_EQ(state().search_length, 2);
}

TEST_F(SearchOnTheCatalog, TheNextFindPromptShowsTheStringInCapitals) {
    harness().run_from(ReEntry::full_redraw, find("order"));
    EXPECT_GT(state().top_line, 0);
    harness().backend.add(key_escape);
    viewer::find_command(harness().viewer);
    EXPECT_EQ(harness().row_text(24).substr(15, 6), "ORDER ");
}

}  // namespace
