#include "tracker/store/schema.h"

#include <sqlite3.h>

#include <array>
#include <string>
#include <string_view>

#include "tracker/rules/unicode_text.h"

#include "tracker/store/task_store.h"

namespace tracker {

namespace {

// Patch N takes a file from version N to N + 1. Patches are never edited once
// shipped: a change of the schema is a new patch at the end.
constexpr std::array schema_patches = {
    // 1: the tasks of the first release.
    R"(CREATE TABLE tasks (
           id INTEGER PRIMARY KEY AUTOINCREMENT,
           text TEXT NOT NULL CHECK (length(text) <= 70),
           priority INTEGER NOT NULL DEFAULT 5 CHECK (priority BETWEEN 1 AND 9),
           category TEXT NOT NULL DEFAULT '' CHECK (length(category) <= 10),
           due TEXT,
           done TEXT,
           created INTEGER NOT NULL,
           changed INTEGER NOT NULL
       );)",
    // 2: a version per task for edits from two programs at once; notes;
    // the file's own settings; the default order as an index.
    R"(ALTER TABLE tasks ADD COLUMN version INTEGER NOT NULL DEFAULT 1;
       CREATE TABLE notes (
           task_id INTEGER PRIMARY KEY REFERENCES tasks (id) ON DELETE CASCADE,
           body TEXT NOT NULL CHECK (length(body) <= 65536)
       );
       CREATE TABLE settings (
           name TEXT PRIMARY KEY,
           value TEXT NOT NULL
       );
       CREATE INDEX tasks_by_urgency
           ON tasks (done IS NOT NULL, priority, due IS NULL, due);
       CREATE INDEX tasks_by_category ON tasks (category);)",
    // 3: the last deletions in each task's notes, which can be undone after
    // the notes were saved; `seq` 0 is the oldest.
    R"(CREATE TABLE notes_deletions (
           task_id INTEGER NOT NULL REFERENCES tasks (id) ON DELETE CASCADE,
           seq INTEGER NOT NULL,
           position INTEGER NOT NULL,
           body TEXT NOT NULL,
           PRIMARY KEY (task_id, seq)
       );)",
    // 4: the identity a task carries to calendar programs and back, so that a
    // second import of the same tasks updates them.
    R"(ALTER TABLE tasks ADD COLUMN uid TEXT;
       CREATE UNIQUE INDEX tasks_by_uid ON tasks (uid) WHERE uid IS NOT NULL;)",
    // 5: text in Unicode's composed form (NFC), notes with line feeds alone,
    // as every way in now stores them (nfc() is the program's own function).
    R"(UPDATE tasks SET text = nfc(text)
           WHERE text <> nfc(text) AND length(nfc(text)) <= 70;
       UPDATE tasks SET category = nfc(category)
           WHERE category <> nfc(category) AND length(nfc(category)) <= 10;
       UPDATE notes SET body = replace(replace(body, char(13, 10), char(10)), char(13), char(10))
           WHERE instr(body, char(13)) > 0;
       UPDATE notes SET body = nfc(body) WHERE body <> nfc(body);
       UPDATE notes_deletions
           SET body = nfc(replace(replace(body, char(13, 10), char(10)), char(13), char(10)));)",
    // 6: two-way sync with a calendar server. Each item of the collection
    // and the task it is (none for an item that holds no task), its ETag,
    // the task's version and the item's text as last synced: the base both
    // sides are merged against. A task deleted here leaves its item among
    // the deletions until the server has been told.
    R"(CREATE TABLE sync_items (
           href TEXT PRIMARY KEY,
           task_id INTEGER UNIQUE,
           etag TEXT NOT NULL,
           synced_version INTEGER NOT NULL,
           base TEXT NOT NULL
       );
       CREATE TABLE sync_deletions (
           href TEXT PRIMARY KEY,
           etag TEXT NOT NULL,
           base TEXT NOT NULL
       );
       CREATE TRIGGER tasks_deleted_for_sync AFTER DELETE ON tasks BEGIN
           INSERT OR REPLACE INTO sync_deletions (href, etag, base)
               SELECT href, etag, base FROM sync_items WHERE task_id = old.id;
           DELETE FROM sync_items WHERE task_id = old.id;
       END;)",
    // 7: what other programs wrote of a task beyond its fields, kept whole for
    // the next export in their form; the count of changes another program
    // had seen when the task came in (its own count goes on from there); the
    // text and creation time that find a task whose identity was lost.
    R"(ALTER TABLE tasks ADD COLUMN sequence_base INTEGER NOT NULL DEFAULT 0;
       CREATE TABLE kept_originals (
           task_id INTEGER NOT NULL REFERENCES tasks (id) ON DELETE CASCADE,
           format TEXT NOT NULL,
           body TEXT NOT NULL,
           PRIMARY KEY (task_id, format)
       );
       CREATE INDEX tasks_by_text_and_created ON tasks (text, created);)",
    // 8: repeating tasks: the rule (an iCalendar RRULE value) and whether it
    // counts from the day each occurrence is done; a finished occurrence,
    // kept as a task of its own, names the repeating task it was one of.
    R"(ALTER TABLE tasks ADD COLUMN repeat TEXT;
       ALTER TABLE tasks ADD COLUMN repeat_after_done INTEGER NOT NULL DEFAULT 0;
       ALTER TABLE tasks ADD COLUMN series INTEGER REFERENCES tasks (id) ON DELETE SET NULL;
       CREATE INDEX tasks_by_series ON tasks (series) WHERE series IS NOT NULL;)",
    // 9: the list read a window at a time in any order. Each sort key as a
    // column, ascending, the missing value last: dates as day numbers either
    // way round; texts and categories as the program folds and turns them
    // round, kept by it (emptied by a trigger when another program changes
    // the text, worked out again when the program next writes). An index
    // for each first key either way round (the one by priority holds the
    // default order whole; the one by due date counts the open tasks on the
    // top row). Texts and notes in full-text indexes of three-letter pieces
    // (neither the texts nor positions kept: a phrase is checked on the tasks
    // they find), kept in step by triggers, which fold beforehand the few
    // characters that fold into plain letters only as a pair or from outside
    // ASCII, as the index folds letters one at a time.
    R"(ALTER TABLE tasks ADD COLUMN finished INTEGER
           GENERATED ALWAYS AS (done IS NOT NULL) VIRTUAL;
       ALTER TABLE tasks ADD COLUMN priority_down INTEGER
           GENERATED ALWAYS AS (-priority) VIRTUAL;
       ALTER TABLE tasks ADD COLUMN due_up INTEGER
           GENERATED ALWAYS AS (coalesce(CAST(julianday(due) AS INTEGER), 1000000000)) VIRTUAL;
       ALTER TABLE tasks ADD COLUMN due_down INTEGER
           GENERATED ALWAYS AS (coalesce(-CAST(julianday(due) AS INTEGER), 1000000000)) VIRTUAL;
       ALTER TABLE tasks ADD COLUMN done_up INTEGER
           GENERATED ALWAYS AS (coalesce(CAST(julianday(done) AS INTEGER), 1000000000)) VIRTUAL;
       ALTER TABLE tasks ADD COLUMN done_down INTEGER
           GENERATED ALWAYS AS (coalesce(-CAST(julianday(done) AS INTEGER), 1000000000)) VIRTUAL;
       ALTER TABLE tasks ADD COLUMN text_up BLOB;
       ALTER TABLE tasks ADD COLUMN text_down BLOB;
       ALTER TABLE tasks ADD COLUMN category_up BLOB;
       ALTER TABLE tasks ADD COLUMN category_down BLOB;
       CREATE INDEX tasks_without_sort_keys ON tasks (id) WHERE text_up IS NULL;
       CREATE TRIGGER sort_keys_of_changed_task AFTER UPDATE OF text, category ON tasks
           WHEN new.text_up IS NOT NULL BEGIN
           UPDATE tasks SET text_up = NULL, text_down = NULL, category_up = NULL,
               category_down = NULL WHERE id = new.id;
       END;
       CREATE INDEX tasks_by_priority_up ON tasks (finished, priority, due_up);
       CREATE INDEX tasks_by_priority_down ON tasks (finished, priority_down);
       CREATE INDEX tasks_by_due_up ON tasks (finished, due_up);
       CREATE INDEX tasks_by_due_down ON tasks (finished, due_down);
       CREATE INDEX tasks_by_done_up ON tasks (finished, done_up);
       CREATE INDEX tasks_by_done_down ON tasks (finished, done_down);
       CREATE INDEX tasks_by_category_up ON tasks (finished, category_up);
       CREATE INDEX tasks_by_category_down ON tasks (finished, category_down);
       CREATE INDEX tasks_by_text_up ON tasks (finished, text_up);
       CREATE INDEX tasks_by_text_down ON tasks (finished, text_down);
       ALTER TABLE tasks ADD COLUMN text_for_words TEXT GENERATED ALWAYS AS (
           CASE WHEN length(CAST(text AS BLOB)) = length(text) THEN text ELSE
           replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(text,
           'ß', 'ss'), 'İ', 'i̇'), 'ŉ', 'ʼn'), 'ſ', 's'), 'ǰ', 'ǰ'), 'ẖ', 'ẖ'), 'ẗ', 'ẗ'),
           'ẘ', 'ẘ'), 'ẙ', 'ẙ'), 'ẚ', 'aʾ'), 'ẞ', 'ss'), 'K', 'k'), 'ﬀ', 'ff'), 'ﬁ', 'fi'),
           'ﬂ', 'fl'), 'ﬃ', 'ffi'), 'ﬄ', 'ffl'), 'ﬅ', 'st'), 'ﬆ', 'st') END) VIRTUAL;
       ALTER TABLE notes ADD COLUMN body_for_words TEXT GENERATED ALWAYS AS (
           CASE WHEN length(CAST(body AS BLOB)) = length(body) THEN body ELSE
           replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(body,
           'ß', 'ss'), 'İ', 'i̇'), 'ŉ', 'ʼn'), 'ſ', 's'), 'ǰ', 'ǰ'), 'ẖ', 'ẖ'), 'ẗ', 'ẗ'),
           'ẘ', 'ẘ'), 'ẙ', 'ẙ'), 'ẚ', 'aʾ'), 'ẞ', 'ss'), 'K', 'k'), 'ﬀ', 'ff'), 'ﬁ', 'fi'),
           'ﬂ', 'fl'), 'ﬃ', 'ffi'), 'ﬄ', 'ffl'), 'ﬅ', 'st'), 'ﬆ', 'st') END) VIRTUAL;
       CREATE VIRTUAL TABLE text_words USING fts5 (text, content = '', tokenize = 'trigram',
           detail = 'none', columnsize = 0);
       CREATE VIRTUAL TABLE note_words USING fts5 (body, content = '', tokenize = 'trigram',
           detail = 'none', columnsize = 0);
       INSERT INTO text_words (rowid, text) SELECT id, text_for_words FROM tasks;
       INSERT INTO note_words (rowid, body) SELECT task_id, body_for_words FROM notes;
       CREATE TRIGGER text_words_of_new_task AFTER INSERT ON tasks BEGIN
           INSERT INTO text_words (rowid, text) VALUES (new.id, new.text_for_words);
       END;
       CREATE TRIGGER text_words_of_changed_task AFTER UPDATE OF text ON tasks BEGIN
           INSERT INTO text_words (text_words, rowid, text)
               VALUES ('delete', old.id, old.text_for_words);
           INSERT INTO text_words (rowid, text) VALUES (new.id, new.text_for_words);
       END;
       CREATE TRIGGER text_words_of_removed_task AFTER DELETE ON tasks BEGIN
           INSERT INTO text_words (text_words, rowid, text)
               VALUES ('delete', old.id, old.text_for_words);
       END;
       CREATE TRIGGER note_words_of_new_notes AFTER INSERT ON notes BEGIN
           INSERT INTO note_words (rowid, body) VALUES (new.task_id, new.body_for_words);
       END;
       CREATE TRIGGER note_words_of_changed_notes AFTER UPDATE OF body ON notes BEGIN
           INSERT INTO note_words (note_words, rowid, body)
               VALUES ('delete', old.task_id, old.body_for_words);
           INSERT INTO note_words (rowid, body) VALUES (new.task_id, new.body_for_words);
       END;
       CREATE TRIGGER note_words_of_removed_notes AFTER DELETE ON notes BEGIN
           INSERT INTO note_words (note_words, rowid, body)
               VALUES ('delete', old.task_id, old.body_for_words);
       END;)",
    // 10: how many tasks there are, open and finished, by due date, kept by
    // triggers in the transaction of every change, whichever program makes
    // it: the top row's counts and a whole list's length read without
    // counting the tasks. A count that falls to nothing stays as a zero.
    R"(CREATE TABLE task_counts (
           finished INTEGER NOT NULL,
           due_up INTEGER NOT NULL,
           tasks INTEGER NOT NULL,
           PRIMARY KEY (finished, due_up)
       ) WITHOUT ROWID;
       INSERT INTO task_counts (finished, due_up, tasks)
           SELECT finished, due_up, count(*) FROM tasks GROUP BY finished, due_up;
       CREATE TRIGGER counts_of_new_task AFTER INSERT ON tasks BEGIN
           INSERT INTO task_counts (finished, due_up, tasks) VALUES (new.finished, new.due_up, 1)
               ON CONFLICT DO UPDATE SET tasks = tasks + 1;
       END;
       CREATE TRIGGER counts_of_removed_task AFTER DELETE ON tasks BEGIN
           UPDATE task_counts SET tasks = tasks - 1
               WHERE finished = old.finished AND due_up = old.due_up;
       END;
       CREATE TRIGGER counts_of_changed_task AFTER UPDATE OF due, done ON tasks
           WHEN old.finished <> new.finished OR old.due_up <> new.due_up BEGIN
           UPDATE task_counts SET tasks = tasks - 1
               WHERE finished = old.finished AND due_up = old.due_up;
           INSERT INTO task_counts (finished, due_up, tasks) VALUES (new.finished, new.due_up, 1)
               ON CONFLICT DO UPDATE SET tasks = tasks + 1;
       END;)",
};

// SQL's nfc(text): the text in NFC, for the patches that bring stored text to it.
void nfc_function(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const std::string text = in_nfc(std::string_view(
        bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
    sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

StoreError newer_version(const sqlite::Database& database, std::int64_t version) {
    return StoreError(database.name() + " was written by a newer Taskwright (file version " +
                          std::to_string(version) + ", this one reads up to " +
                          std::to_string(current_schema_version()) + ")",
                      StoreError::Cause::newer);
}

void check_kind_and_version(sqlite::Database& database) {
    if (database.integer("PRAGMA application_id") != task_file_application_id) {
        throw StoreError(database.name() + " is not a task file", StoreError::Cause::not_task_file);
    }
    const auto version = database.integer("PRAGMA user_version");
    if (version > current_schema_version()) {
        throw newer_version(database, version);
    }
}

int current_schema_version() {
    return static_cast<int>(schema_patches.size());
}

void bring_schema_up_to_date(sqlite::Database& database) {
    sqlite::Transaction transaction(database);
    // Read again inside the transaction: another program may have converted
    // the file since it was first looked at.
    const auto version = database.integer("PRAGMA user_version");
    if (version > current_schema_version()) {
        throw newer_version(database, version);
    }
    if (version == current_schema_version()) {
        return;
    }
    sqlite3_create_function(database.handle(), "nfc", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                            nullptr, nfc_function, nullptr, nullptr);
    if (version == 0) {
        database.execute(
            ("PRAGMA application_id = " + std::to_string(task_file_application_id)).c_str());
    }
    for (auto patch = static_cast<std::size_t>(version); patch < schema_patches.size(); ++patch) {
        database.execute(schema_patches[patch]);
    }
    database.execute(("PRAGMA user_version = " + std::to_string(current_schema_version())).c_str());
    transaction.commit();
}

}  // namespace tracker
