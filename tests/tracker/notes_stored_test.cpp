/*
 * Checks what happens to notes on their way into and out of the task store, and how the bytes of a
 * text file become notes. The store tests edit a note, save its text and deletion history
 * together, then open the store again and undo from what was loaded. Saving also depends on the
 * task's version, so an outdated copy is refused. The import tests need no store: each gives bytes
 * and expects either the converted text or the number of the first bad line.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/notes/notes_editor.h"
#include "tracker/notes/stored_notes.h"
#include "tracker/notes/text_import.h"

namespace tracker_test {
namespace {

using tracker::NotesEditor;
using tracker::Outcome;

class NotesStoredTest : public TaskFileTest {};

TEST_F(NotesStoredTest, DeletionsAreUndoneAfterTheProgramStartsAgain) {
    tracker::TaskId id = 0;
    {
        // This store leaves its scope before the second one is opened, so only the id is carried
        // over to the later half of the test.
        auto store = open_store();
        tracker::Task task = store->add(make_task("call the bank"));
        id = task.id;
        NotesEditor editor("first line\nsecond line\nthird line", {}, 70);
        // "first line" and its line end take 11 bytes and "second line" with its own 12, so the
        // marks at 11 and 23 enclose one whole line.
        editor.move_to(11);
        editor.mark();
        editor.move_to(23);
        editor.mark();
        ASSERT_EQ(editor.delete_block(), Outcome::done);  // "second line\n"
        editor.move_to(0);
        for (int i = 0; i < 6; ++i) {
            editor.delete_forward();  // "first " as one deletion
        }
        ASSERT_EQ(editor.text().text(), "line\nthird line");
        ASSERT_EQ(tracker::save_notes(*store, task, editor.text().text(), editor.history()),
                  tracker::ChangeOutcome::stored);
    }
    auto store = open_store();
    EXPECT_EQ(store->notes(id), "line\nthird line");
    auto loaded = tracker::load_notes(*store, id);
    NotesEditor editor(loaded.text, loaded.history, 70);
    ASSERT_EQ(editor.history().deletions().size(), 2u);
    // The order of undoing matters. The block was cut at 11 while "first " still stood before it,
    // so "first " has to return before 11 is the right place again.
    EXPECT_EQ(editor.undo_deletion(), Outcome::done);
    EXPECT_EQ(editor.text().text(), "first line\nthird line");
    EXPECT_EQ(editor.undo_deletion(), Outcome::done);
    EXPECT_EQ(editor.text().text(), "first line\nsecond line\nthird line");
    EXPECT_EQ(editor.undo_deletion(), Outcome::nothing_to_undo);
}

// The task file counts a deletion's place in characters, as files of every
// version did; the editor counts bytes.
TEST_F(NotesStoredTest, ADeletionAfterWideCharactersIsUndoneInItsPlace) {
    tracker::TaskId id = 0;
    {
        auto store = open_store();
        tracker::Task task = store->add(make_task("call the bank"));
        id = task.id;
        NotesEditor editor("\u65E5\u672C \u20AC one two", {}, 70);
        // Byte 11: three characters of 3 bytes and two blanks.
        editor.move_to(std::string("\u65E5\u672C \u20AC ").size());
        for (int i = 0; i < 4; ++i) {
            editor.delete_forward();
        }
        ASSERT_EQ(tracker::save_notes(*store, task, editor.text().text(), editor.history()),
                  tracker::ChangeOutcome::stored);
        ASSERT_EQ(store->notes_deletions(id).size(), 1u);
        // Five characters come before the deletion, but 11 bytes. Loading has to turn 5 back into
        // 11; used as a byte offset, 5 would fall inside the second character.
        EXPECT_EQ(store->notes_deletions(id)[0].position, 5);
        EXPECT_EQ(store->notes_deletions(id)[0].text, "one ");
    }
    auto store = open_store();
    auto loaded = tracker::load_notes(*store, id);
    NotesEditor editor(loaded.text, loaded.history, 70);
    EXPECT_EQ(editor.undo_deletion(), Outcome::done);
    EXPECT_EQ(editor.text().text(), "\u65E5\u672C \u20AC one two");
}

TEST_F(NotesStoredTest, AStaleTaskIsNotOverwritten) {
    auto store = open_store();
    tracker::Task task = store->add(make_task("shared"));
    // The copy keeps the version from before the save. Saving raises the version in the task
    // passed in, which is why the first copy could be saved again and this one meets a conflict.
    tracker::Task stale = task;
    ASSERT_EQ(tracker::save_notes(*store, task, "mine", {}), tracker::ChangeOutcome::stored);
    EXPECT_GT(task.version, stale.version);
    EXPECT_EQ(tracker::save_notes(*store, stale, "theirs", {}), tracker::ChangeOutcome::conflict);
    EXPECT_EQ(store->notes(task.id), "mine");
}

struct ImportCase {
    const char* name;
    // A string and not a char pointer, because one case holds a NUL, and its length of 6 has to be
    // given for the bytes after it to count.
    std::string bytes;
    std::string notes;         // empty when refused
    std::size_t refused_line;  // 0 when read
};

void PrintTo(const ImportCase& c, std::ostream* out) {
    *out << c.name;
}

class TextAsNotes : public testing::TestWithParam<ImportCase> {};

TEST_P(TextAsNotes, ReadsOrNamesTheFirstBadLine) {
    const ImportCase& c = GetParam();
    const auto result = tracker::text_as_notes(c.bytes);
    if (c.refused_line == 0) {
        // Checked first because std::get throws when the variant holds the other type.
        ASSERT_TRUE(std::holds_alternative<std::string>(result));
        EXPECT_EQ(std::get<std::string>(result), c.notes);
    } else {
        ASSERT_TRUE(std::holds_alternative<tracker::ImportRefusal>(result));
        EXPECT_EQ(std::get<tracker::ImportRefusal>(result).line, c.refused_line);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextAsNotes,
    testing::Values(ImportCase{"Utf8", "Caf\xC3\xA9 \xE2\x98\xBA \xE2\x82\xAC \xE6\x97\xA5\nok\n",
                               "Caf\xC3\xA9 \xE2\x98\xBA \xE2\x82\xAC \xE6\x97\xA5\nok\n", 0},
                    ImportCase{"DosLineEndsAndEndMark", "Cafe\xCC\x81\r\nline\r\n\x1A",
                               "Caf\xC3\xA9\nline\n", 0},
                    ImportCase{"ByteOrderMarkAndTabs",
                               "\xEF\xBB\xBF"
                               "a\tb",
                               "a       b", 0},
                    ImportCase{"NotUtf8", "one\ntwo\nCaf\x82\n", "", 3},
                    ImportCase{"ControlCharacter", "one\x01two", "", 1},
                    ImportCase{"Nul", std::string("a\nb\n\0c", 6), "", 3},
                    ImportCase{"C1Control", "a\n\xC2\x9B", "", 2}));

}  // namespace
}  // namespace tracker_test
