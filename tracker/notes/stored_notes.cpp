#include "notes/stored_notes.h"

#include <algorithm>

#include "console/text/code_page_437.h"
#include "console/text/utf8.h"

namespace tracker {

std::string notes_from_store(std::string_view stored) {
    std::string notes;
    notes.reserve(stored.size());
    for (std::size_t at = 0; at < stored.size();) {
        char32_t code_point = 0;
        const std::size_t length = console::decode_utf8(stored, at, code_point);
        at += std::max<std::size_t>(length, 1);
        const auto byte = length > 0 ? console::code_page_437_byte(code_point) : std::nullopt;
        notes += code_point == '\n'        ? '\n'
                 : byte && code_point != 0 ? static_cast<char>(*byte)
                                           : unheld_mark;
    }
    return notes;
}

std::string notes_for_store(std::string_view notes) {
    return console::utf8_from_code_page_437(notes);
}

bool editor_holds(std::string_view stored) {
    return notes_for_store(notes_from_store(stored)) == stored;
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
