#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tracker/notes/deletion_history.h"
#include "tracker/store/task_store.h"

namespace tracker {

// The notes are UTF-8 in NFC with '\n' ending each line both in the task
// file and in the editor. A deletion's place is a byte in the editor and a
// character (code point) in the task file, as files of every version count
// it; each is turned into the other through the notes it was saved with.
DeletionHistory history_from_store(const std::vector<NotesDeletion>& deletions,
                                   std::string_view notes);
std::vector<NotesDeletion> history_for_store(const DeletionHistory& history,
                                             std::string_view notes);

// One task's notes and their deletions read from the task file.
struct LoadedNotes {
    std::string text;
    DeletionHistory history;
};
LoadedNotes load_notes(NotesStore& store, TaskId id);

// Writes the notes and their deletions in one transaction; on success `task`
// is the task as now stored (its version raised), else another program
// changed or removed it.
ChangeOutcome save_notes(TaskStore& store, Task& task, std::string_view notes,
                         const DeletionHistory& history);

}  // namespace tracker
