#include "notes/stored_notes.h"

#include <algorithm>

#include "notes/notes_text.h"

namespace tracker {

std::string notes_from_store(std::string_view stored) {
    std::string notes;
    notes.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r') {
            notes += '\n';
            if (i + 1 < stored.size() && stored[i + 1] == '\n') {
                ++i;
            }
        } else {
            notes += stored[i];
        }
    }
    return notes;
}

std::string notes_for_store(std::string_view notes) {
    std::string stored;
    stored.reserve(counted_size(notes));
    for (const char c : notes) {
        if (c == '\n') {
            stored += '\r';
        }
        stored += c;
    }
    return stored;
}

DeletionHistory history_from_store(const std::vector<NotesDeletion>& deletions) {
    std::deque<Deletion> kept;
    for (const NotesDeletion& deletion : deletions) {
        kept.push_back(
            Deletion{static_cast<std::size_t>(std::max<std::int64_t>(deletion.position, 0)),
                     notes_from_store(deletion.text)});
    }
    return DeletionHistory(std::move(kept));
}

std::vector<NotesDeletion> history_for_store(const DeletionHistory& history) {
    std::vector<NotesDeletion> deletions;
    for (const Deletion& deletion : history.deletions()) {
        deletions.push_back(NotesDeletion{static_cast<std::int64_t>(deletion.position),
                                          notes_for_store(deletion.text)});
    }
    return deletions;
}

LoadedNotes load_notes(TaskStore& store, TaskId id) {
    return LoadedNotes{notes_from_store(store.notes(id)),
                       history_from_store(store.notes_deletions(id))};
}

ChangeOutcome save_notes(TaskStore& store, Task& task, std::string_view notes,
                         const DeletionHistory& history) {
    const ChangeOutcome outcome =
        store.set_notes(task, notes_for_store(notes), history_for_store(history));
    if (outcome == ChangeOutcome::stored) {
        if (const auto stored = store.task(task.id)) {
            task = *stored;
        }
    }
    return outcome;
}

}  // namespace tracker
