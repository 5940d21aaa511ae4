/*
 * Drives the notes editor through typing, cursor moves, block commands, undo, search and replace,
 * and compares the resulting text, wrapped lines and cursor. Most editing cases are short key
 * scripts run by one helper and checked by one parameterized test, which also lays the final text
 * out from scratch to prove that the edits left the same lines. Positions are byte offsets into
 * UTF-8 text, whereas the size limit counts code points. The remaining tests build their own
 * editor, for the limit, the depth of the undo history and a note close to full size.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/text/utf8.h"
#include "tracker/notes/notes_editor.h"
#include "tracker/store/task.h"

namespace tracker {
namespace {

// Runs a key script: characters are typed, `{NAME}` is a command.
void run_script(NotesEditor& editor, std::string_view script) {
    // A '{' opens a command and so can't be typed by a script, and each one needs its '}'.
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            char32_t character = 0;
            const std::size_t length = console::decode_utf8(script, i, character);
            // A failed ASSERT returns from this helper only; the calling test goes on to its own
            // comparisons.
            ASSERT_NE(length, 0u) << "the script is not UTF-8";
            editor.type(character);
            // The loop adds one more, so together they step over the whole character: for a
            // three-byte one, 2 here and 1 there.
            i += length - 1;
            continue;
        }
        const std::size_t close = script.find('}', i);
        const std::string_view name = script.substr(i + 1, close - i - 1);
        i = close;
        if (name == "CR") {
            editor.hard_return();
        } else if (name == "BS") {
            editor.delete_backward();
        } else if (name == "DEL") {
            editor.delete_forward();
        } else if (name == "LEFT") {
            editor.move_left();
        } else if (name == "RIGHT") {
            editor.move_right();
        } else if (name == "UP") {
            editor.move_up();
        } else if (name == "DOWN") {
            // The column aimed for outlives shorter lines: from column 7, three moves down through
            // "cccc" and "d" come back to column 7 in "eeeeeeee".
            editor.move_down();
        } else if (name == "HOME") {
            editor.move_home();
        } else if (name == "END") {
            editor.move_end();
        } else if (name == "INS") {
            // A new editor inserts. After one toggle, typing replaces the character at the cursor,
            // but at a hard return it still inserts: XYZ typed over "bc" before a line end gives
            // "aXYZ" and keeps the break.
            editor.toggle_insert();
        } else if (name == "MARK") {
            // The first mark sets one end of the block and the second the other. Marks at 4 and 12
            // in "one two three four" enclose "two thre", without the character at 12.
            editor.mark();
        } else if (name == "COPY") {
            editor.copy_block();
        } else if (name == "MOVE") {
            // The cursor ends at the start of the moved text. Taking the 10 bytes of "beta gamma"
            // out of 22 leaves 12, so a move to the end leaves the cursor at 12. With the cursor
            // inside the block, nothing changes.
            editor.move_block();
        } else if (name == "KILL") {
            editor.delete_block();
        } else if (name == "UNDO") {
            // Deletions made in an unbroken run come back together, and the cursor goes to where
            // they are put back: three backspaces from 6 in "abcdef" are undone at once, with the
            // cursor at 3.
            editor.undo_deletion();
        } else {
            FAIL() << "unknown command " << name;
        }
    }
}

// Blanks at the end of a wrapped line are kept, so they count in the comparison. An empty
// paragraph shows as two bars side by side.
std::string lines_of(const NotesText& text) {
    std::string out;
    for (std::size_t line = 0; line < text.line_count(); ++line) {
        out += (line == 0 ? "" : "|") + text.line_text(line);
    }
    return out;
}

struct ScriptCase {
    const char* name;
    const char* initial;
    std::size_t start;  // the cursor before the script
    const char* script;
    const char* text;
    const char* lines;  // as shown at width 10, lines split by '|'
    std::size_t cursor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be reported as raw bytes instead of by name.
void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class NotesScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(NotesScript, GivesTextLinesAndCursor) {
    const ScriptCase& c = GetParam();
    // The expected lines of all script cases are written for this width of 10, and the fresh
    // layout below has to use the same one.
    NotesEditor editor(c.initial, DeletionHistory{}, 10);
    editor.move_to(c.start);
    run_script(editor, c.script);
    EXPECT_EQ(editor.text().text(), c.text);
    EXPECT_EQ(lines_of(editor.text()), c.lines);
    EXPECT_EQ(editor.cursor(), c.cursor);
    // The lines an edit left must be those of the whole text laid out anew.
    NotesText fresh(10);
    fresh.assign(editor.text().text());
    EXPECT_EQ(lines_of(fresh), lines_of(editor.text()));
}

// A blank counts as a column while it fits: "the quick " fills all 10. One that falls just past
// the edge is left out of the shown line: joining "bbb" and "ccc" makes "aaa bbbccc" exactly 10
// wide, so the next line starts with "ddd" and neither line shows the blank between them.
INSTANTIATE_TEST_SUITE_P(
    Keys, NotesScript,
    testing::Values(
        ScriptCase{"WrapsAtTheMargin", "", 0, "the quick brown fox jumps",
                   "the quick brown fox jumps", "the quick |brown fox |jumps", 25},
        ScriptCase{"CutsAWordLongerThanTheLine", "", 0, "abcdefghijklm", "abcdefghijklm",
                   "abcdefghij|klm", 13},
        ScriptCase{"ReflowsAfterAnInsertMidParagraph", "aaa bbb ccc ddd eee", 4, "xxxx ",
                   "aaa xxxx bbb ccc ddd eee", "aaa xxxx |bbb ccc |ddd eee", 9},
        ScriptCase{"ReflowsAfterADeleteMidParagraph", "aaa xxxx bbb ccc ddd eee", 4,
                   "{DEL}{DEL}{DEL}{DEL}{DEL}", "aaa bbb ccc ddd eee", "aaa bbb |ccc ddd |eee", 4},
        ScriptCase{"BackspaceJoinsWordsAndReflows", "aaa bbb ccc ddd", 8, "{BS}", "aaa bbbccc ddd",
                   "aaa bbbccc|ddd", 7},
        ScriptCase{"HardReturnsEndParagraphs", "", 0, "one two three{CR}{CR}four",
                   "one two three\n\nfour", "one two |three||four", 19},
        ScriptCase{"DeletingAHardReturnJoinsParagraphs", "one two\nthree four", 7, "{DEL}",
                   "one twothree four", "one |twothree |four", 7},
        ScriptCase{"EditOnlyTouchesItsParagraph", "aa bb cc dd\nee ff gg hh", 0, "x",
                   "xaa bb cc dd\nee ff gg hh", "xaa bb cc |dd|ee ff gg |hh", 1},
        ScriptCase{"OvertypeReplacesButNotAHardReturn", "abc\ndef", 1, "{INS}XYZ", "aXYZ\ndef",
                   "aXYZ|def", 4},
        ScriptCase{"DownKeepsTheColumn", "aaaa bbbb cccc\nd\neeeeeeee", 7, "{DOWN}{DOWN}{DOWN}?",
                   "aaaa bbbb cccc\nd\neeeeeee?e", "aaaa bbbb |cccc|d|eeeeeee?e", 25},
        ScriptCase{"BlockCopiedAcrossTheWrap", "one two three four", 4,
                   "{MARK}{DOWN}{MARK}{END}{COPY}", "one two three fourtwo thre",
                   "one two |three |fourtwo |thre", 18},
        ScriptCase{"BlockMovedAcrossTheWrap", "alpha beta gamma delta", 0,
                   "{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{RIGHT}{MARK}{DOWN}{MARK}{DOWN}{END}{MOVE}",
                   "alpha  deltabeta gamma", "alpha  |deltabeta |gamma", 12},
        ScriptCase{"BlockDeletedThenUndone", "keep this and that", 5,
                   "{MARK}{RIGHT}{RIGHT}{RIGHT}"
                   "{RIGHT}{RIGHT}{MARK}{KILL}{UNDO}",
                   "keep this and that", "keep this |and that", 5},
        ScriptCase{"RunOfBackspacesIsOneDeletion", "abcdef", 6, "{BS}{BS}{BS}{HOME}{UNDO}",
                   "abcdef", "abcdef", 3},
        ScriptCase{"MoveRefusedInsideTheBlock", "abcdef", 1,
                   "{MARK}{RIGHT}{RIGHT}{RIGHT}{MARK}"
                   "{LEFT}{MOVE}",
                   "abcdef", "abcdef", 3}));

// Characters beyond ASCII: the cursor is a byte position, always before a
// whole character; lines are at most 10 columns, a wide character two.
INSTANTIATE_TEST_SUITE_P(
    Unicode, NotesScript,
    testing::Values(
        ScriptCase{"TypedCharactersKeptAsUtf8", "", 0, "caf\u00E9 5\u20AC \u65E5\u672C",
                   "caf\u00E9 5\u20AC \u65E5\u672C", "caf\u00E9 5\u20AC |\u65E5\u672C", 17},
        ScriptCase{"AWideCharacterIsNeverSplitAtTheEdge", "", 0, "abcde\u65E5\u672C\u8A9E",
                   "abcde\u65E5\u672C\u8A9E", "abcde\u65E5\u672C|\u8A9E", 14},
        ScriptCase{"AnEmojiWrapsWhole", "", 0, "abcdefghi\U0001F600", "abcdefghi\U0001F600",
                   "abcdefghi|\U0001F600", 13},
        ScriptCase{"AnAccentTypedAfterItsLetterBecomesOneWithIt", "", 0, "cafe\u0301!",
                   "caf\u00E9!", "caf\u00E9!", 6},
        ScriptCase{"ACombiningAccentWithoutACapitalFormIsOneCharacter", "q\u0301x", 0,
                   "{RIGHT}{DEL}", "q\u0301", "q\u0301", 3},
        ScriptCase{"BackspaceTakesTheLetterWithItsAccents", "aq\u0323\u0301x", 6, "{BS}", "ax",
                   "ax", 1},
        ScriptCase{"AnEmojiDeletedWhole", "a\U0001F600b", 5, "{BS}", "ab", "ab", 1},
        ScriptCase{"RightStepsOverWholeCharacters", "\u00E9\u20AC\U0001F600x", 0,
                   "{RIGHT}{RIGHT}{RIGHT}!", "\u00E9\u20AC\U0001F600!x", "\u00E9\u20AC\U0001F600!x",
                   10},
        ScriptCase{"LeftStepsBackOverWholeCharacters", "\u00E9\u20AC\U0001F600x", 9,
                   "{LEFT}{LEFT}!", "\u00E9!\u20AC\U0001F600x", "\u00E9!\u20AC\U0001F600x", 3},
        ScriptCase{"DownKeepsTheScreenColumnOverWideCharacters", "abcdef\n\u65E5\u672C\u8A9Ex", 3,
                   "{DOWN}!", "abcdef\n\u65E5!\u672C\u8A9Ex", "abcdef|\u65E5!\u672C\u8A9Ex", 11},
        ScriptCase{"OvertypeReplacesWholeCharacters", "\u65E5\u672Cz", 0, "{INS}ab", "abz", "abz",
                   2},
        ScriptCase{"BlockOfWideCharactersCopied", "\u65E5\u672C ", 0,
                   "{MARK}{RIGHT}{RIGHT}{MARK}{END}{COPY}", "\u65E5\u672C \u65E5\u672C",
                   "\u65E5\u672C \u65E5\u672C", 7},
        ScriptCase{"DeletedEmojiUndone", "a\U0001F600\u20ACb", 1, "{DEL}{DEL}{UNDO}",
                   "a\U0001F600\u20ACb", "a\U0001F600\u20ACb", 1}));

// Folding can change lengths: the seven letters of "STRASSE" match six characters, which take 7
// bytes because the sharp s has two. The span reported is that of the note's own text, so it runs
// from 0 to 7.
TEST(NotesFind, FindsByUnicodeCaseFoldingAndMarksWholeCharacters) {
    const std::string text = "Stra\u00DFe \u00C9T\u00C9 \u65E5\u672C \u20AC5 \U0001F600";
    NotesEditor editor(text, DeletionHistory{}, 70);
    struct Search {
        const char* phrase;
        bool match_case;
        std::size_t begin;  // npos: not found
        std::size_t end;
    };
    for (const Search& search : {
             Search{"STRASSE", false, 0, 7}, Search{"STRASSE", true, std::string::npos, 0},
             Search{"\u00E9t\u00E9", false, 8, 13},
             Search{"e\u0301t\u00E9", false, 8, 13},  // typed with a combining accent
             Search{"\u65E5\u672C", true, 14, 20}, Search{"\u20AC5", false, 21, 25},
             Search{"\U0001F600", false, 26, 30},
             Search{"s", true, std::string::npos, 0},  // not inside the sharp s, nor a capital
         }) {
        // A successful search leaves the cursor on its match, so each one is started afresh from
        // the top.
        editor.move_to(0);
        const Outcome outcome = editor.find(search.phrase, search.match_case);
        if (search.begin == std::string::npos) {
            EXPECT_EQ(outcome, Outcome::not_found) << search.phrase;
            continue;
        }
        // Stops here on a failed search, since the found span means something only after a match.
        ASSERT_EQ(outcome, Outcome::done) << search.phrase;
        EXPECT_EQ(editor.found(), (Span{search.begin, search.end})) << search.phrase;
        EXPECT_EQ(editor.cursor(), search.begin) << search.phrase;
    }
}

TEST(NotesLimit, CountsCodePointsNotBytes) {
    // 65,535 characters of two bytes each, and one of four: full, at 131,074 bytes.
    std::string full;
    // Stops one short of the limit, which leaves room for exactly one more character whatever its
    // length in bytes.
    for (std::size_t i = 0; i + 1 < max_notes_characters; ++i) {
        full += "\u00E9";
    }
    NotesEditor editor(full, DeletionHistory{}, 70);
    editor.move_to(full.size());
    EXPECT_EQ(editor.type(U'\U0001F600'), Outcome::done);
    EXPECT_EQ(editor.text().code_points(), max_notes_characters);
    EXPECT_EQ(editor.text().size(), 2 * (max_notes_characters - 1) + 4);
    // One byte or three, a further character is refused, because the count of code points is
    // already at the limit.
    EXPECT_EQ(editor.type(U'x'), Outcome::full);
    EXPECT_EQ(editor.insert_text("\u20AC"), Outcome::full);
}

TEST(NotesUndo, KeepsTheLastTenDeletionsNewestFirst) {
    NotesEditor editor("abcdefghijkl", DeletionHistory{}, 20);
    for (int i = 0; i < 12; ++i) {
        // Moving ends the run of deletions even though the cursor is already at 0. Without it the
        // twelve would join into one entry and the history would never overflow.
        editor.move_to(0);
        editor.delete_forward();
    }
    EXPECT_EQ(editor.text().text(), "");
    EXPECT_EQ(editor.history().deletions().size(), DeletionHistory::capacity);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(editor.undo_deletion(), Outcome::done);
    }
    // Twelve deletions were made and ten kept, so the two oldest, "a" and "b", are gone for good
    // and the text comes back from "c" on.
    EXPECT_EQ(editor.undo_deletion(), Outcome::nothing_to_undo);
    EXPECT_EQ(editor.text().text(), "cdefghijkl");
}

TEST(NotesLimit, CountsAHardReturnAsOneCharacterAndRefusesPastIt) {
    std::string full(max_notes_characters - 1, 'x');
    NotesEditor editor(full, DeletionHistory{}, 70);
    // Any place inside the text will do, but the checks below depend on it: the hard return goes
    // in at 10 and leaves the cursor at 11, where the overtyped 'y' is looked for.
    editor.move_to(10);
    EXPECT_EQ(editor.hard_return(), Outcome::done);
    EXPECT_EQ(editor.text().code_points(), max_notes_characters);
    EXPECT_EQ(editor.type('y'), Outcome::full);
    EXPECT_EQ(editor.insert_text("z"), Outcome::full);
    editor.toggle_insert();
    EXPECT_EQ(editor.type('y'), Outcome::done);  // overtype keeps the size
    EXPECT_EQ(editor.text().code_points(), max_notes_characters);
    EXPECT_EQ(editor.text()[11], 'y');
}

struct ReplaceCase {
    const char* name;
    const char* phrase;
    const char* with;
    bool match_case;
    const char* expected;
    std::size_t replaced;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << c.name;
}

class NotesReplaceAll : public testing::TestWithParam<ReplaceCase> {};

// The outcome follows from the count: no replacement means not_found, and one or more means done.
TEST_P(NotesReplaceAll, ReplacesEveryOccurrence) {
    const ReplaceCase& c = GetParam();
    NotesEditor editor("Cafe CAFE cafe \u00C7a \u00E7a Stra\u00DFe \u03A3\u03C3\u03C2",
                       DeletionHistory{}, 10);
    std::size_t replaced = 0;
    const Outcome outcome = editor.replace_all(c.phrase, c.with, c.match_case, 0, replaced);
    EXPECT_EQ(outcome, c.replaced == 0 ? Outcome::not_found : Outcome::done);
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_EQ(editor.text().text(), c.expected);
}

// Replacing "a" by "aa" shows that the search goes on after the inserted text; searching it again
// would find the phrase without end. Its count is 5 and not 6 because the capital A of "CAFE"
// doesn't match when case matters.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotesReplaceAll,
    testing::Values(
        ReplaceCase{"WithRegardToCapitals", "cafe", "tea", true,
                    "Cafe CAFE tea \u00C7a \u00E7a Stra\u00DFe \u03A3\u03C3\u03C2", 1},
        ReplaceCase{"WithoutRegardToCapitals", "cafe", "tea", false,
                    "tea tea tea \u00C7a \u00E7a Stra\u00DFe \u03A3\u03C3\u03C2", 3},
        ReplaceCase{"LettersOfEveryScriptFolded", "\u00E7a", "ca", false,
                    "Cafe CAFE cafe ca ca Stra\u00DFe \u03A3\u03C3\u03C2", 2},
        ReplaceCase{"SharpSFoldsToSs", "STRASSE", "street", false,
                    "Cafe CAFE cafe \u00C7a \u00E7a street \u03A3\u03C3\u03C2", 1},
        ReplaceCase{"EverySigmaFoldsAlike", "\u03C3", "s", false,
                    "Cafe CAFE cafe \u00C7a \u00E7a Stra\u00DFe sss", 3},
        ReplaceCase{"ReplacementHoldingThePhrase", "a", "aa", true,
                    "Caafe CAFE caafe \u00C7aa \u00E7aa Straa\u00DFe \u03A3\u03C3\u03C2", 5},
        ReplaceCase{"NothingFound", "tea", "x", false,
                    "Cafe CAFE cafe \u00C7a \u00E7a Stra\u00DFe \u03A3\u03C3\u03C2", 0}));

// The text is one character below the limit: max - 10 plus the 9 of " ab ab ab". Each replacement
// adds 2, so not even the first would fit, and the refusal must leave both the text and the count
// untouched.
TEST(NotesReplaceAll, RefusesWholeWhenTheResultPassesTheLimit) {
    std::string text(max_notes_characters - 10, 'x');
    text += " ab ab ab";
    NotesEditor editor(text, DeletionHistory{}, 70);
    std::size_t replaced = 0;
    EXPECT_EQ(editor.replace_all("ab", "abcd", true, 0, replaced), Outcome::full);
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(editor.text().text(), text);
}

TEST(NotesFind, FindsOneAtATimeAndWrapsToTheStart) {
    NotesEditor editor("one two one two", DeletionHistory{}, 10);
    // Starts past the first "one", so the search meets the second one, at 8, before it wraps
    // round.
    editor.move_to(5);
    EXPECT_EQ(editor.find("ONE", false), Outcome::done);
    EXPECT_EQ(editor.cursor(), 8u);
    // Acts on the match that the find above left, so it has to follow a successful one.
    EXPECT_EQ(editor.replace_found("1"), Outcome::done);
    EXPECT_EQ(editor.find("one", true), Outcome::done);
    EXPECT_EQ(editor.cursor(), 0u);
    EXPECT_EQ(editor.text().text(), "one two 1 two");
    EXPECT_EQ(editor.find("three", false), Outcome::not_found);
}

TEST(NotesFull, EditedInTheMiddleOfA64KNote) {
    std::string text;
    // A paragraph is 57 bytes with its line end, so the margin of 60 keeps the text under the
    // bound. At least 2000 characters stay free for the typing below.
    while (text.size() + 60 < max_notes_characters - 2000) {
        text += "a paragraph of words that wrap across the width of lines\n";
    }
    NotesEditor editor(text, DeletionHistory{}, 70);
    editor.move_to(text.size() / 2 + 5);
    // The 29 characters typed here stretch a paragraph of 56 columns to 85, past the width of 70,
    // so its lines really have to be laid out again.
    for (char c : std::string("inserted words in the middle ")) {
        // Going through an unsigned byte prevents sign extension when the value is widened. The
        // text is ASCII, so each byte is a whole character.
        ASSERT_EQ(editor.type(static_cast<std::uint8_t>(c)), Outcome::done);
    }
    for (int i = 0; i < 10; ++i) {
        editor.delete_backward();
    }
    NotesText fresh(70);
    fresh.assign(editor.text().text());
    EXPECT_EQ(lines_of(fresh), lines_of(editor.text()));
    // 29 typed less 10 deleted is 19; in ASCII text bytes and characters agree.
    EXPECT_EQ(editor.text().size(), text.size() + 19);
}

}  // namespace
}  // namespace tracker
