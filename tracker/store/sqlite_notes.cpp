/*
 * Keeps notes, one row a task at most, and notes_deletions, a numbered list for each task. The
 * methods prepare their own statements on the shared connection and begin no transaction, so a
 * write of several statements is whole only inside the caller's. Searching picks one of three ways
 * by the case asked for and the phrase's characters; each gives ids in ascending order.
 */
#include "tracker/store/sqlite_notes.h"

#include <algorithm>

#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

// Empty text passes. A letter such as é fails whether char is signed or not, since its UTF-8 bytes
// fall outside space to tilde.
bool is_printable_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The text matched literally by LIKE ... ESCAPE '\'.
std::string like_pattern_text(const std::string& text) {
    std::string pattern;
    for (const char c : text) {
        // The backslash is escaped too, or it would act on the character after it: 50%_a becomes
        // 50\%\_a.
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

}  // namespace

std::optional<std::string> SqliteNotes::read(TaskId id) {
    sqlite::Statement query(database_, "SELECT body FROM notes WHERE task_id = ?1");
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    auto body = query.text(0);
    query.reset();
    return body;
}

void SqliteNotes::write(TaskId id, const std::optional<std::string>& body) {
    // Only an absent body deletes the row; an empty string would be stored, and the task would
    // then count as having notes.
    if (!body) {
        sqlite::Statement remove(database_, "DELETE FROM notes WHERE task_id = ?1");
        remove.bind(1, id);
        remove.run();
        return;
    }
    sqlite::Statement write(database_,
                            "INSERT INTO notes (task_id, body) VALUES (?1, ?2)"
                            " ON CONFLICT (task_id) DO UPDATE SET body = excluded.body");
    write.bind(1, id).bind(2, *body);
    write.run();
}

std::vector<NotesDeletion> SqliteNotes::deletions(TaskId id) {
    sqlite::Statement query(database_,
                            "SELECT position, body FROM notes_deletions WHERE task_id = ?1"
                            " ORDER BY seq");
    query.bind(1, id);
    std::vector<NotesDeletion> deletions;
    while (query.step()) {
        deletions.push_back(NotesDeletion{query.integer(0), query.text(1)});
    }
    return deletions;
}

void SqliteNotes::write_deletions(TaskId id, const std::vector<NotesDeletion>& deletions) {
    // The old list goes first, so a shorter new one leaves no rows behind; an empty one just
    // clears it. Three deletions get seq 0, 1 and 2, the order deletions() reads them back in.
    sqlite::Statement remove(database_, "DELETE FROM notes_deletions WHERE task_id = ?1");
    remove.bind(1, id);
    remove.run();
    sqlite::Statement insert(database_,
                             "INSERT INTO notes_deletions (task_id, seq, position, body)"
                             " VALUES (?1, ?2, ?3, ?4)");
    std::int64_t seq = 0;
    for (const NotesDeletion& deletion : deletions) {
        insert.bind(1, id).bind(2, seq++).bind(3, deletion.position).bind(4, in_nfc(deletion.text));
        insert.run();
        // SQLite refuses new values on a statement that has run until it is reset.
        insert.reset();
    }
}

std::vector<TaskId> SqliteNotes::holding(const std::string& phrase, bool match_case) {
    std::vector<TaskId> ids;
    if (match_case) {
        sqlite::Statement query(database_,
                                "SELECT task_id FROM notes WHERE instr(body, ?1) > 0"
                                " ORDER BY task_id");
        // instr compares exactly, so the phrase must be in NFC as the stored notes are.
        query.bind(1, in_nfc(phrase));
        while (query.step()) {
            ids.push_back(query.integer(0));
        }
    } else if (is_printable_ascii(phrase)) {
        // Such a phrase folds as LIKE folds it, so SQLite answers alone;
        // the phrase's own % and _ are escaped.
        sqlite::Statement query(database_,
                                "SELECT task_id FROM notes WHERE body LIKE ?1 ESCAPE '\\'"
                                " ORDER BY task_id");
        query.bind(1, "%" + like_pattern_text(phrase) + "%");
        while (query.step()) {
            ids.push_back(query.integer(0));
        }
    } else {
        // LIKE folds only A to Z: the notes are folded here, by Unicode's rules.
        sqlite::Statement query(database_, "SELECT task_id, body FROM notes ORDER BY task_id");
        while (query.step()) {
            // The view ends at the next step, so it is searched within this turn and only the id
            // is kept.
            if (find_phrase(query.text_view(1), phrase, false) != std::string::npos) {
                ids.push_back(query.integer(0));
            }
        }
    }
    return ids;
}

std::unordered_map<TaskId, std::string> SqliteNotes::all() {
    sqlite::Statement query(database_, "SELECT task_id, body FROM notes");
    std::unordered_map<TaskId, std::string> result;
    while (query.step()) {
        result.emplace(query.integer(0), query.text(1));
    }
    return result;
}

}  // namespace tracker
