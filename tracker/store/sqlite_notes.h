#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tracker/store/sqlite.h"
#include "tracker/store/task.h"

namespace tracker {

// The notes of a task file on its connection: each task's notes and the
// deletions in them, read, written and searched. The task's version, the
// rules and the undo are the task store's, which calls these within its
// own transactions.
class SqliteNotes {
public:
    explicit SqliteNotes(sqlite::Database& database) : database_(database) {}

    // The notes as stored; none when the task has none.
    std::optional<std::string> read(TaskId id);
    // Writes the notes as given (in their stored form); none removes them.
    void write(TaskId id, const std::optional<std::string>& body);
    std::vector<NotesDeletion> deletions(TaskId id);
    // Puts these deletions in place of the ones kept.
    void write_deletions(TaskId id, const std::vector<NotesDeletion>& deletions);
    // The tasks whose notes hold the phrase, in the order of their ids.
    std::vector<TaskId> holding(const std::string& phrase, bool match_case);
    std::unordered_map<TaskId, std::string> all();

private:
    sqlite::Database& database_;
};

}  // namespace tracker
