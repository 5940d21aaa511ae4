// The fields of Taskwright's forms and prompts, key by key, through the
// in-memory screen: what the field holds (UTF-8), what its window shows and
// where the cursor stands.

#include "console/forms/text_field.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/text/utf8.h"
#include "tests/support/key_lists.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_backend.h"

namespace {

using console::Key;
using test_support::keys;
using test_support::operator+;

// The second number is the character a key carries, the same member typed() fills; with 0 there
// the key acts by its code alone. Ctrl with a letter carries the letter's place in the alphabet,
// so ctrl_a is 0x01 and ctrl_w is 0x17, the 23rd.
constexpr Key home{0x47, 0};
constexpr Key end{0x4F, 0};
constexpr Key left{0x4B, 0};
constexpr Key right{0x4D, 0};
constexpr Key insert{0x52, 0};
constexpr Key del{0x53, 0};
constexpr Key backspace{0x0E, 0x08};
constexpr Key ctrl_a{0x1E, 0x01};
constexpr Key ctrl_e{0x12, 0x05};
constexpr Key ctrl_k{0x25, 0x0B};
constexpr Key ctrl_u{0x16, 0x15};
constexpr Key ctrl_w{0x11, 0x17};
constexpr Key ctrl_y{0x15, 0x19};
constexpr Key f9{0x43, 0};  // no editing key

// The window stands away from the screen's corner, so a field that drew or placed its cursor
// relative to itself instead of to the screen would fail the checks.
constexpr int row = 5;
constexpr int column = 10;
constexpr std::uint8_t attribute = 0x1F;

// Each character of the UTF-8 text as the key that types it.
std::vector<Key> typed(std::string_view text) {
    std::vector<Key> result;
    for (std::size_t at = 0; at < text.size();) {
        char32_t character = 0;
        // decode_utf8 returns how many bytes it read, which moves `at` to the next character; a
        // return of 0 would never end the loop. "Café €5" is 10 bytes and gives 7 keys, while an
        // "e" followed by U+0301 gives two, the accent arriving on its own.
        at += console::decode_utf8(text, at, character);
        result.push_back(Key{0, character});
    }
    return result;
}

// What the field's window shows, as UTF-8: each cell's character with its
// accents, a wide character once.
std::string window_text(const console::Screen& screen, int width) {
    std::string text;
    for (int cell = column; cell < column + width; ++cell) {
        const console::Cell& shown = screen.cell(row, cell);
        // A wide character fills two cells, the second holding only this marker, so the text can
        // have fewer characters than the window has cells: 日本 in a window of 10 comes back as two
        // characters and six blanks.
        if (shown.character == console::Cell::wide_tail) {
            continue;
        }
        console::append_utf8(text, shown.character);
        for (const char32_t mark : shown.marks) {
            // An unused slot holds 0. Nothing is composed here: "e" with U+0301 comes back as
            // those two code points, not as U+00E9.
            if (mark != 0) {
                console::append_utf8(text, mark);
            }
        }
    }
    return text;
}

// One run of the field: the value it is entered with, the keys, and the three results compared
// afterwards. `capacity` and `width` are separate because a value may be longer than its window,
// which then scrolls.
struct FieldCase {
    const char* name;
    std::string before;
    std::size_t capacity;  // in cells
    int width;
    std::vector<Key> script;
    std::string after;
    std::string shown;  // the field's window afterwards, a wide character once
    int cursor;         // the cursor's column in the window
};

void PrintTo(const FieldCase& c, std::ostream* out) {
    *out << c.name;
}

class TextFieldKeys : public testing::TestWithParam<FieldCase> {};

TEST_P(TextFieldKeys, EditAsFormProgramsDo) {
    const FieldCase& c = GetParam();
    test_support::ScriptedBackend backend;
    test_support::MemoryFiles files;
    console::Console console(backend, files);
    std::string text = c.before;
    console::FieldState state;  // insert mode, as the fields start
    // The field edits `text` in place: the result is read from that string and not from the field,
    // so the string has to live as long as the field does.
    console::TextField field(console, text, console::up_to_cells(c.capacity), state, attribute,
                             console::Position{row, column}, c.width);
    // The value a field is entered with counts as selected: the first typed character replaces it,
    // while End, Home or Left drops the selection and keeps the value. The repaint matters for the
    // case with an empty script, where no key would cause any drawing.
    field.enter();
    field.repaint();
    for (const Key key : c.script) {
        // No repaint follows, so edit() itself has to leave the window and the cursor up to date.
        field.edit(key);
    }
    EXPECT_EQ(text, c.after);
    EXPECT_EQ(window_text(console.screen(), c.width), c.shown);
    EXPECT_EQ(console.get_cursor(), (console::Position{row, column + c.cursor}));
}

// Limits, windows and cursors are counted in cells. Twelve letters typed into a window of 8 leave
// the cursor on its last cell, 7, with the seven letters f to l before it; the same value present
// on entry shows only its last four, with the cursor at 4. A limit of 5 takes 日本, 4 cells, and
// refuses 語, which needs 2 more. In CtrlYIntoAFullFieldTakesWhatFits, Ctrl+W cuts "de" from "abc
// de", the first Ctrl+Y brings it back to 6 cells, and the second finds room in 7 for the "d"
// only.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextFieldKeys,
    testing::Values(
        // A value the field is entered with is replaced by what is typed.
        FieldCase{"PrefilledThenTyped", "PERMITS", 10, 10, typed("CALLS"), "CALLS", "CALLS     ",
                  5},
        FieldCase{"PrefilledDateThenShorthand", "04/18/26", 10, 10, typed("+4"), "+4", "+4        ",
                  2},
        FieldCase{"EndKeepsTheValue", "PERMITS", 10, 10, keys(end) + typed("X"), "PERMITSX",
                  "PERMITSX  ", 8},
        FieldCase{"HomeKeepsTheValue", "HOUSE", 10, 10, keys(home) + typed("MY"), "MYHOUSE",
                  "MYHOUSE   ", 2},
        FieldCase{"LeftKeepsTheValue", "HOUSE", 10, 10, keys(left, backspace), "HOUE", "HOUE      ",
                  3},
        FieldCase{"BackspaceEmptiesASelectedValue", "HOUSE", 10, 10, keys(backspace), "",
                  "          ", 0},
        FieldCase{"F9LeavesTheSelection", "HOUSE", 10, 10, keys(f9) + typed("A"), "A", "A         ",
                  1},
        FieldCase{"InsertThenOvertype", "HOUSE", 10, 10, keys(home, insert) + typed("MO"), "MOUSE",
                  "MOUSE     ", 2},
        FieldCase{"OvertypePastTheEndAdds", "AB", 10, 10, keys(insert, end) + typed("CD"), "ABCD",
                  "ABCD      ", 4},
        FieldCase{"DeleteAtTheCursor", "HOUSE", 10, 10, keys(home, del, del), "USE", "USE       ",
                  0},
        // The readline keys.
        FieldCase{"CtrlAAndCtrlE", "bank", 10, 10,
                  keys(ctrl_a) + typed("the ") + keys(ctrl_e) + typed("s"), "the banks",
                  "the banks ", 9},
        FieldCase{
            "CtrlUCutsToTheStartAndCtrlYPutsItBack", "roofer call", 20, 20,
            keys(home, right, right, right, right, right, right, right, ctrl_u, ctrl_e, ctrl_y),
            "callroofer ", "callroofer          ", 11},
        FieldCase{"CtrlKCutsToTheEnd", "Call the roofer", 20, 20,
                  keys(home, right, right, right, right, ctrl_k), "Call", "Call                ",
                  4},
        FieldCase{"CtrlWCutsTheWordBefore", "Call the roofer", 20, 20, keys(end, ctrl_w, ctrl_w),
                  "Call ", "Call                ", 5},
        FieldCase{"CtrlUOnASelectedValueCutsAll", "HOUSE", 10, 10, keys(ctrl_u) + typed("A"), "A",
                  "A         ", 1},
        // A full field takes nothing more and loses nothing.
        FieldCase{"FullFieldKeepsEveryCharacter", "ABCDE", 5, 5, keys(home) + typed("XY"), "ABCDE",
                  "ABCDE", 0},
        FieldCase{"CtrlYIntoAFullFieldTakesWhatFits", "abc de", 7, 7,
                  keys(end, ctrl_w, ctrl_y, ctrl_y), "abc ded", "abc ded", 7},
        // A value longer than its window scrolls sideways.
        FieldCase{"LongValueScrolls", "", 20, 8, typed("abcdefghijkl"), "abcdefghijkl", "fghijkl ",
                  7},
        FieldCase{"LongValueBackToTheStart", "", 20, 8, typed("abcdefghijkl") + keys(home),
                  "abcdefghijkl", "abcdefgh", 0},
        FieldCase{"LongValueEnteredShowsItsEnd",
                  "abcdefghijkl",
                  20,
                  8,
                  {},
                  "abcdefghijkl",
                  "ijkl    ",
                  4},
        // Characters beyond ASCII: whole characters, wide ones in two cells.
        FieldCase{"AccentsAndSignsTyped", "", 10, 10, typed("Café €5"), "Café €5", "Café €5   ", 7},
        FieldCase{"WideCharactersTakeTwoCells", "", 10, 10, typed("日本"), "日本", "日本      ", 4},
        FieldCase{"LeftStepsOverAWideCharacter", "日本", 10, 10, keys(end, left) + typed("x"),
                  "日x本", "日x本     ", 3},
        FieldCase{"OvertypeReplacesWholeCharacters", "日本", 10, 10,
                  keys(home, insert) + typed("ab"), "ab", "ab        ", 2},
        FieldCase{"AnAccentTypedAloneJoinsItsLetter", "", 10, 10, typed("e\u0301t"), "e\u0301t",
                  "e\u0301t        ", 2},
        FieldCase{"ALetterAndItsAccentMoveAsOne", "e\u0301t\u00e9", 10, 10, keys(home, right, del),
                  "e\u0301\u00e9", "e\u0301\u00e9        ", 1},
        FieldCase{"BackspaceTakesTheAccentWithItsLetter", "ae\u0301", 10, 10, keys(end, backspace),
                  "a", "a         ", 1},
        FieldCase{"AnEmojiIsOneCharacterOfTwoCells", "", 10, 10,
                  typed("ok \U0001F642") + keys(left) + typed("!"), "ok !\U0001F642",
                  "ok !\U0001F642    ", 4},
        FieldCase{"TheLimitCountsCells", "", 5, 5, typed("日本語"), "日本", "日本 ", 4},
        FieldCase{"AWideCharacterIsNeverCutAtTheEdge", "", 20, 5, typed("ab日本語") + keys(home),
                  "ab日本語", "ab日 ", 0},
        FieldCase{"ScrolledToTheEndWithWideCharacters", "", 20, 5, typed("ab日本語"), "ab日本語",
                  "本語 ", 4}));

}  // namespace
