#include "tracker/store/deferred_word_indexes.h"

namespace tracker {

DeferredWordIndexes::DeferredWordIndexes(sqlite::Database& database) : database_(database) {
    sqlite::Statement triggers(database_,
                               "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger'"
                               " AND name GLOB '*_words_of_*'");
    std::vector<std::string> names;
    while (triggers.step()) {
        names.push_back(triggers.text(0));
        word_triggers_.push_back(triggers.text(1));
    }
    for (const std::string& name : names) {
        database_.execute(("DROP TRIGGER \"" + name + "\"").c_str());
    }
    last_before_ = database_.integer("SELECT coalesce(max(id), 0) FROM tasks");
    database_.execute(
        "CREATE TEMP TABLE text_words_due (id INTEGER PRIMARY KEY, indexed TEXT);"
        " CREATE TEMP TABLE note_words_due (id INTEGER PRIMARY KEY, indexed TEXT);");
}

void DeferredWordIndexes::words_due(TaskId id, bool text_changes, bool notes_change) {
    if (id > last_before_) {
        return;
    }
    if (text_changes) {
        if (!text_due_) {
            text_due_.emplace(database_,
                              "INSERT OR IGNORE INTO text_words_due"
                              " SELECT id, text_for_words FROM tasks WHERE id = ?1");
        }
        text_due_->bind(1, id).run();
        text_due_->reset();
    }
    if (notes_change) {
        if (!notes_due_) {
            notes_due_.emplace(database_,
                               "INSERT OR IGNORE INTO note_words_due SELECT ?1,"
                               " (SELECT body_for_words FROM notes WHERE task_id = ?1)");
        }
        notes_due_->bind(1, id).run();
        notes_due_->reset();
    }
}

void DeferredWordIndexes::catch_up() {
    const std::string last = std::to_string(last_before_);
    database_.execute(
        ("INSERT INTO text_words (text_words, rowid, text)"
         " SELECT 'delete', id, indexed FROM text_words_due WHERE indexed IS NOT NULL;"
         " INSERT INTO text_words (rowid, text) SELECT id, text_for_words FROM tasks"
         " WHERE id > " +
         last +
         " OR id IN (SELECT id FROM text_words_due) ORDER BY id;"
         " INSERT INTO note_words (note_words, rowid, body)"
         " SELECT 'delete', id, indexed FROM note_words_due WHERE indexed IS NOT NULL;"
         " INSERT INTO note_words (rowid, body) SELECT task_id, body_for_words FROM notes"
         " WHERE task_id > " +
         last +
         " OR task_id IN (SELECT id FROM note_words_due)"
         " ORDER BY task_id;")
            .c_str());
    // The due statements are on the temporary tables dropped next.
    text_due_.reset();
    notes_due_.reset();
    database_.execute("DROP TABLE temp.text_words_due; DROP TABLE temp.note_words_due;");
    for (const std::string& trigger : word_triggers_) {
        database_.execute(trigger.c_str());
    }
}

}  // namespace tracker
