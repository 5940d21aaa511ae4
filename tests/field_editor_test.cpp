/*
 * Runs viewer::field_editor against a scripted keyboard and compares everything it leaves behind
 * with a table of expected results. A case preloads the bytes of one prompt field and the insert
 * mode, fills the status row with marks, queues its keys, and then makes a single call to the
 * editor. The text, the cursor, the drawn cells and the insert mode are checked separately,
 * because they can differ: Escape empties the text but leaves the cells drawn. Marks and keys must
 * be in place before the call, since the editor reads and draws until a key ends it.
 */
#include "viewer/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/key_lists.h"
#include "tests/support/viewer_harness.h"

namespace {

using console::Key;
using test_support::keys;
using test_support::ViewerHarness;
using test_support::operator+;
using viewer::EndingKey;

using test_support::key_backspace;
using test_support::key_delete;
using test_support::key_end;
using test_support::key_enter;
using test_support::key_escape;
using test_support::key_home;
using test_support::key_insert;
using test_support::key_left;
using test_support::key_right;
using test_support::typed;
using test_support::typed_text;

// Keys that carry an editing scan code or the code of Backspace, Enter or
// Escape together with something else.
constexpr Key keypad_0{0x52, '0'};
// The scan code decides for some of these keys and the character for the others. In the cases
// below 0x47, 0x4B, 0x4D, 0x4F, 0x52 and 0x53 edit although a digit or point comes with them,
// while 0x48, 0x49, 0x4C, 0x50 and 0x51 let their digit be typed.
constexpr Key keypad_1{0x4F, '1'};
constexpr Key keypad_2{0x50, '2'};
constexpr Key keypad_3{0x51, '3'};
constexpr Key keypad_4{0x4B, '4'};
constexpr Key keypad_5{0x4C, '5'};
constexpr Key keypad_6{0x4D, '6'};
constexpr Key keypad_7{0x47, '7'};
constexpr Key keypad_8{0x48, '8'};
constexpr Key keypad_9{0x49, '9'};
constexpr Key keypad_point{0x53, '.'};
// These three have scan codes outside the editing ones, so it is the character code 0x08, 0x0D or
// 0x1B that has to make the editor act.
constexpr Key ctrl_h{0x23, 0x08};
constexpr Key ctrl_m{0x32, 0x0D};
constexpr Key ctrl_open_bracket{0x1A, 0x1B};

// Where the fields of go to line and find start.
constexpr int field_row = 24;
// Columns count from 0. The line field's 4 cells take columns 19 to 22 and the search field's 63
// cells take 15 to 77, so both leave marked cells on either side in a row of 80.
constexpr int line_field_column = 19;
constexpr int search_field_column = 15;
// Must differ from 0x70, the colour expected inside the field, or the colour check could not tell
// the two areas apart.
constexpr std::uint8_t outside_attribute = 0x0F;

enum class Field { line, search };

// One run of the editor. The key list has to close with the key that ends the editing, and
// text_before must fit the field, as it is copied in without a length check.
struct EditCase {
    const char* name;
    Field field;
    std::string text_before;
    bool insert_before;
    std::vector<Key> keys;
    EndingKey ending;
    std::string text_after;  // the bytes before the first zero byte
    // Counted from the field's first cell. It may equal the capacity, 4 or 63, when the cursor
    // stands on the cell just after the field.
    int cursor_index;
    std::string shown;  // the field's cells; blank where nothing is drawn
    bool insert_after;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

// A negative count would become a huge size in the cast, so pass zero or more.
std::vector<Key> repeated(Key key, int times) {
    return std::vector<Key>(std::size_t(times), key);
}

// Fills the search field exactly, in a letter other than the extra 'z' that its case types, so a
// stored 'z' would show. It stays above edit_cases because the table copies it during start-up,
// and objects in one file are initialised in order of definition.
const std::string sixty_three(63, 'q');

// Text and cells are given apart because trailing blanks count in the text only when stored.
// Typing "AB" and pressing Right twice stores two blanks and puts the cursor at 4; Left then moves
// to 3 and drops the last blank, so the text is "AB " while the cells still read "AB  ". Each
// string of cells is as long as the field, blanks included, since it is compared with the whole
// width.
const EditCase edit_cases[] = {
    // name, field, text and insert_mode before, keys,
    // ending key, text after, cursor index, cells shown, insert_mode after
    {"EnterOnAnUntouchedFieldGivesAnEmptyText", Field::line, "", false, keys(key_enter),
     EndingKey::enter, "", 0, "    ", false},
    {"OverwriteReplacesAndLeavesTheRest", Field::line, "1234", false,
     keys(typed('a'), typed('b'), key_enter), EndingKey::enter, "ab34", 2, "ab34", false},
    {"InsertInTheMiddleMovesTheRestOn", Field::line, "12", true,
     keys(key_right, typed('x'), key_enter), EndingKey::enter, "1x2", 2, "1x2 ", true},
    {"InsertAtTheStartOfAFullFieldLosesTheLastCharacter", Field::line, "1234", true,
     keys(typed('x'), key_enter), EndingKey::enter, "x123", 1, "x123", true},
    {"InsertInTheLastCellReplacesItsCharacter", Field::line, "1234", true,
     repeated(key_right, 3) + keys(typed('x'), key_enter), EndingKey::enter, "123x", 4, "123x",
     true},
    {"TypingIntoTheLastCellPutsTheCursorAfterTheField", Field::line, "", false,
     typed_text("1234") + keys(key_enter), EndingKey::enter, "1234", 4, "1234", false},
    {"AfterTheLastCellTypingAndRightAreIgnored", Field::line, "1234", false,
     repeated(key_right, 4) + keys(typed('x'), key_right, key_enter), EndingKey::enter, "1234", 4,
     "1234", false},
    {"AfterTheLastCellLeftStillActs", Field::line, "1234", false,
     repeated(key_right, 4) + keys(key_left, key_enter), EndingKey::enter, "1234", 3, "1234",
     false},
    {"RightPastTheEndStoresBlanks", Field::line, "", false,
     typed_text("AB") + keys(key_right, key_right, key_enter), EndingKey::enter, "AB  ", 4, "AB  ",
     false},
    {"LeftOffATrailingBlankRemovesIt", Field::line, "", false,
     typed_text("AB") + keys(key_right, key_right, key_left, key_enter), EndingKey::enter, "AB ", 3,
     "AB  ", false},
    {"LeftOffEachTrailingBlankRemovesEach", Field::line, "", false,
     typed_text("AB") + keys(key_right, key_right, key_left, key_left, key_enter), EndingKey::enter,
     "AB", 2, "AB  ", false},
    {"LeftOffATypedBlankAtTheEndRemovesIt", Field::line, "", false,
     typed_text("A ") + keys(key_left, key_enter), EndingKey::enter, "A", 1, "A   ", false},
    {"LeftOverALetterRemovesNothing", Field::line, "AB", false,
     keys(key_right, key_right, key_left, key_enter), EndingKey::enter, "AB", 1, "AB  ", false},
    {"LeftOverAnInnerBlankRemovesNothing", Field::line, "A B", false,
     keys(key_right, key_right, key_left, key_enter), EndingKey::enter, "A B", 1, "A B ", false},
    {"LeftAndBackspaceOnTheFirstCellDoNothing", Field::line, "AB", false,
     keys(key_left, key_backspace, key_enter), EndingKey::enter, "AB", 0, "AB  ", false},
    {"DeleteInTheMiddle", Field::line, "ABC", false, keys(key_right, key_delete, key_enter),
     EndingKey::enter, "AC", 1, "AC  ", false},
    {"DeleteAtTheStartOfAFullFieldTakesTheTerminatorsZero", Field::line, "1234", false,
     keys(key_delete, key_enter), EndingKey::enter, "234", 0, "234 ", false},
    {"DeleteAtTheTextsEndChangesNothing", Field::line, "AB", false,
     keys(key_right, key_right, key_delete, key_enter), EndingKey::enter, "AB", 2, "AB  ", false},
    {"DeleteAfterTheLastCellChangesNothing", Field::line, "1234", false,
     repeated(key_right, 4) + keys(key_delete, key_enter), EndingKey::enter, "1234", 4, "1234",
     false},
    {"BackspaceAtTheTextsEnd", Field::line, "AB", false,
     keys(key_right, key_right, key_backspace, key_enter), EndingKey::enter, "A", 1, "A   ", false},
    {"BackspaceAfterTheLastCell", Field::line, "1234", false,
     repeated(key_right, 4) + keys(key_backspace, key_enter), EndingKey::enter, "123", 3, "123 ",
     false},
    {"HomeInTheMiddleEmptiesTheField", Field::line, "1234", false,
     keys(key_right, key_right, key_home, key_enter), EndingKey::enter, "", 0, "    ", false},
    {"EndInTheMiddleEmptiesTheField", Field::line, "1234", false,
     keys(key_right, key_right, key_end, typed('9'), key_enter), EndingKey::enter, "9", 1, "9   ",
     false},
    {"InsertTogglesTheMode", Field::line, "12", false,
     keys(key_insert, typed('x'), key_insert, typed('y'), key_insert, key_enter), EndingKey::enter,
     "xy2", 2, "xy2 ", true},
    {"KeysWithoutACharacterOrOutsideTheRangeAreIgnored", Field::line, "", false,
     keys(Key{0x3B, 0}, Key{0x48, 0}, Key{0x51, 0}, Key{0x1E, 0x01}, Key{0x2C, 0x1A},
          Key{0x00, 0x80}, Key{0x00, 0xFF}, key_enter),
     EndingKey::enter, "", 0, "    ", false},
    {"TheEdgesOfTheRangeAreTyped", Field::line, "", false,
     keys(Key{0x2B, 0x1C}, Key{0x0C, 0x1F}, Key{0x0E, 0x7F}, key_enter), EndingKey::enter,
     "\x1C\x1F\x7F", 3, "\x1C\x1F\x7F ", false},
    {"KeypadDigitsOnEditingScanCodesEdit", Field::line, "1234", false,
     keys(keypad_6, keypad_6, keypad_4, keypad_point, keypad_0, keypad_9, key_enter),
     EndingKey::enter, "1934", 2, "1934", true},
    {"KeypadSevenEmptiesTheField", Field::line, "1234", false, keys(keypad_6, keypad_7, key_enter),
     EndingKey::enter, "", 0, "    ", false},
    {"KeypadOneEmptiesTheField", Field::line, "1234", false, keys(keypad_1, key_enter),
     EndingKey::enter, "", 0, "    ", false},
    {"OtherKeypadDigitsAreTyped", Field::line, "", false,
     keys(keypad_2, keypad_3, keypad_5, keypad_8, keypad_9, key_enter), EndingKey::enter, "2358", 4,
     "2358", false},
    {"CtrlHActsAsBackspaceAndCtrlMAsEnter", Field::line, "AB", false,
     keys(key_right, key_right, ctrl_h, ctrl_m), EndingKey::enter, "A", 1, "A   ", false},
    {"CtrlOpenBracketActsAsEscape", Field::line, "AB", false, keys(key_right, ctrl_open_bracket),
     EndingKey::escape, "", 1, "AB  ", false},
    {"EscapeEmptiesTheFieldButLeavesItDrawn", Field::line, "AB", false,
     keys(typed('x'), key_escape), EndingKey::escape, "", 1, "xB  ", false},
    {"ASearchFieldTypedFullIsKept", Field::search, "", false,
     typed_text(sixty_three) + keys(typed('z'), key_enter), EndingKey::enter, sixty_three, 63,
     sixty_three, false},
    {"ATextLeftFromBeforeIsShownWithTheCursorOnItsStart", Field::search, "OLD TEXT", false,
     keys(key_enter), EndingKey::enter, "OLD TEXT", 0, "OLD TEXT" + std::string(55, ' '), false},
};

class FieldEditor : public testing::TestWithParam<EditCase> {};

TEST_P(FieldEditor, LeavesTheTextCursorAndCells) {
    const EditCase& edit = GetParam();
    ViewerHarness harness("a document\n");
    viewer::ViewerState& state = harness.viewer.state;
    // A reference, so that the editor changes the field inside the viewer's state and the checks
    // below see the result.
    viewer::PromptField& field = edit.field == Field::line ? state.line_field : state.search_field;
    const int first_column = edit.field == Field::line ? line_field_column : search_field_column;
    // Only the characters are copied, with no zero after them; the text ends properly because the
    // rest of the new harness's field is expected to be zero already.
    std::copy(edit.text_before.begin(), edit.text_before.end(), field.bytes.begin());
    state.insert_mode = edit.insert_before;

    // A row of marks in the status row's colour shows any cell the editor writes outside
    // the field.
    console::Console& console = harness.viewer.console;
    console.set_cursor(field_row, 0);
    console.put_cell('#', outside_attribute, 80);
    // The call passes no row or column, so the cursor is put back on the field's first cell after
    // the marks are drawn.
    console.set_cursor(field_row, first_column);
    for (const Key key : edit.keys) {
        harness.backend.add(key);
    }

    EXPECT_EQ(viewer::field_editor(harness.viewer, field), edit.ending);

    // c_str() stops at the first zero byte, so anything left behind it goes unseen here; the loop
    // that follows looks at those bytes.
    EXPECT_EQ(std::string(field.c_str()), edit.text_after);
    // The bound includes index `capacity`, the terminator's place. For "AB" in the line field it
    // checks bytes 2, 3 and 4.
    for (std::size_t i = edit.text_after.size(); i <= field.capacity; ++i) {
        EXPECT_EQ(field.bytes[i], 0) << "byte " << i << " after the text";
    }
    EXPECT_EQ(harness.screen().get_cursor(),
              (console::Position{field_row, first_column + edit.cursor_index}));
    EXPECT_EQ(harness.row_text(field_row).substr(std::size_t(first_column), field.capacity),
              edit.shown);
    for (int column = 0; column < 80; ++column) {
        // The end is exclusive: column 23, where the cursor rests after a full line field, must
        // still hold its mark.
        const bool inside = column >= first_column && column < first_column + field.capacity;
        EXPECT_EQ(harness.attribute(field_row, column), inside ? 0x70 : outside_attribute)
            << "column " << column;
        if (!inside) {
            EXPECT_EQ(harness.screen().cell(field_row, column).character, '#')
                << "column " << column;
        }
    }
    // The mode belongs to the viewer's state and not to the field, so a toggle made with Insert
    // outlasts the call.
    EXPECT_EQ(state.insert_mode, edit.insert_after);
    EXPECT_EQ(harness.backend.reads_past_script(), 0) << "the editor ended before its last key";
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditor, testing::ValuesIn(edit_cases),
                         [](const testing::TestParamInfo<EditCase>& case_info) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(case_info.param.name);
                         });

}  // namespace
