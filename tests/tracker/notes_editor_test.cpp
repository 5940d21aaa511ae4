#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "notes/notes_editor.h"
#include "store/task.h"

namespace tracker {
namespace {

// Runs a key script: characters are typed, `{NAME}` is a command.
void run_script(NotesEditor& editor, std::string_view script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            editor.type(static_cast<std::uint8_t>(script[i]));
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
            editor.move_down();
        } else if (name == "HOME") {
            editor.move_home();
        } else if (name == "END") {
            editor.move_end();
        } else if (name == "INS") {
            editor.toggle_insert();
        } else if (name == "MARK") {
            editor.mark();
        } else if (name == "COPY") {
            editor.copy_block();
        } else if (name == "MOVE") {
            editor.move_block();
        } else if (name == "KILL") {
            editor.delete_block();
        } else if (name == "UNDO") {
            editor.undo_deletion();
        } else {
            FAIL() << "unknown command " << name;
        }
    }
}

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

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.name;
}

class NotesScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(NotesScript, GivesTextLinesAndCursor) {
    const ScriptCase& c = GetParam();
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

TEST(NotesUndo, KeepsTheLastTenDeletionsNewestFirst) {
    NotesEditor editor("abcdefghijkl", DeletionHistory{}, 20);
    for (int i = 0; i < 12; ++i) {
        editor.move_to(0);
        editor.delete_forward();
    }
    EXPECT_EQ(editor.text().text(), "");
    EXPECT_EQ(editor.history().deletions().size(), DeletionHistory::capacity);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(editor.undo_deletion(), Outcome::done);
    }
    EXPECT_EQ(editor.undo_deletion(), Outcome::nothing_to_undo);
    EXPECT_EQ(editor.text().text(), "cdefghijkl");
}

TEST(NotesLimit, CountsAHardReturnAsOneCharacterAndRefusesPastIt) {
    std::string full(max_notes_characters - 1, 'x');
    NotesEditor editor(full, DeletionHistory{}, 70);
    editor.move_to(10);
    EXPECT_EQ(editor.hard_return(), Outcome::done);
    EXPECT_EQ(editor.text().size(), max_notes_characters);
    EXPECT_EQ(editor.type('y'), Outcome::full);
    EXPECT_EQ(editor.insert_text("z"), Outcome::full);
    editor.toggle_insert();
    EXPECT_EQ(editor.type('y'), Outcome::done);  // overtype keeps the size
    EXPECT_EQ(editor.text().size(), max_notes_characters);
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
    editor.move_to(5);
    EXPECT_EQ(editor.find("ONE", false), Outcome::done);
    EXPECT_EQ(editor.cursor(), 8u);
    EXPECT_EQ(editor.replace_found("1"), Outcome::done);
    EXPECT_EQ(editor.find("one", true), Outcome::done);
    EXPECT_EQ(editor.cursor(), 0u);
    EXPECT_EQ(editor.text().text(), "one two 1 two");
    EXPECT_EQ(editor.find("three", false), Outcome::not_found);
}

TEST(NotesFull, EditedInTheMiddleOfA64KNote) {
    std::string text;
    while (text.size() + 60 < max_notes_characters - 2000) {
        text += "a paragraph of words that wrap across the width of lines\n";
    }
    NotesEditor editor(text, DeletionHistory{}, 70);
    editor.move_to(text.size() / 2 + 5);
    for (char c : std::string("inserted words in the middle ")) {
        ASSERT_EQ(editor.type(static_cast<std::uint8_t>(c)), Outcome::done);
    }
    for (int i = 0; i < 10; ++i) {
        editor.delete_backward();
    }
    NotesText fresh(70);
    fresh.assign(editor.text().text());
    EXPECT_EQ(lines_of(fresh), lines_of(editor.text()));
    EXPECT_EQ(editor.text().size(), text.size() + 19);
}

}  // namespace
}  // namespace tracker
