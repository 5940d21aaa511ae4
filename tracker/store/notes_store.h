#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tracker/store/task.h"

namespace tracker {

// The tasks' notes in a task file, and the deletions in them that can still
// be undone. A change of a task's notes is stored only when the task is
// still at the version it was read at, as one transaction and one step of
// the file's undo.
class NotesStore {
public:
    virtual ~NotesStore() = default;

    virtual std::string notes(TaskId id) = 0;
    virtual ChangeOutcome set_notes(const Task& task, const std::string& notes) = 0;
    // The notes and the deletions that can still be undone in them (oldest
    // first), in one transaction.
    virtual ChangeOutcome set_notes(const Task& task, const std::string& notes,
                                    const std::vector<NotesDeletion>& deletions) = 0;
    virtual std::vector<NotesDeletion> notes_deletions(TaskId id) = 0;
    // The ids, in ascending order, of the tasks whose notes hold `phrase`
    // (UTF-8); capitals are told apart only when `match_case`, else compared
    // by Unicode case folding.
    virtual std::vector<TaskId> tasks_with_notes_holding(const std::string& phrase,
                                                         bool match_case) = 0;
    // Every task's notes.
    virtual std::unordered_map<TaskId, std::string> all_notes() = 0;
};

}  // namespace tracker
