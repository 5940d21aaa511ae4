#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/deletion_history.h"
#include "store/task_store.h"

namespace tracker {

// The notes as the task file keeps them (UTF-8, '\n' ending each line) and
// as the editor holds them: one code page 437 byte per character, so that
// positions count alike; a character the code page lacks is `unheld_mark`,
// and notes that hold one are not the editor's to change (editor_holds()).
inline constexpr char unheld_mark = '\xFE';  // a small square
std::string notes_from_store(std::string_view stored);
std::string notes_for_store(std::string_view notes);
bool editor_holds(std::string_view stored);

DeletionHistory history_from_store(const std::vector<NotesDeletion>& deletions);
std::vector<NotesDeletion> history_for_store(const DeletionHistory& history);

// One task's notes and their deletions read from the task file.
struct LoadedNotes {
    std::string text;
    DeletionHistory history;
};
LoadedNotes load_notes(TaskStore& store, TaskId id);

// Writes the notes and their deletions in one transaction; on success `task`
// is the task as now stored (its version raised), else another program
// changed or removed it.
ChangeOutcome save_notes(TaskStore& store, Task& task, std::string_view notes,
                         const DeletionHistory& history);

}  // namespace tracker
