/*
 * Moves a task's notes and the deletions made in them between the store and the editor. The two
 * sides count places differently, so each conversion walks the notes text itself, and it must be
 * the same text the deletions belong to. Loading therefore fetches the text before the deletions,
 * and saving counts through the text being written.
 */
#include "tracker/notes/stored_notes.h"

#include <algorithm>

#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

bool starts_code_point(char byte) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits tell them from a
    // starting byte.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// The byte where code point `index` of `notes` starts; past the end, the end.
std::size_t byte_of(std::string_view notes, std::int64_t index) {
    std::int64_t counted = 0;
    for (std::size_t at = 0; at < notes.size(); ++at) {
        // The count rises at starting bytes alone, as && stops before it elsewhere: in "aéb",
        // index 2 gives byte 3.
        if (starts_code_point(notes[at]) && counted++ == index) {
            return at;
        }
    }
    return notes.size();
}

// The code points of `notes` before byte `position`.
std::int64_t code_point_of(std::string_view notes, std::size_t position) {
    return static_cast<std::int64_t>(
        code_point_count(notes.substr(0, std::min(position, notes.size()))));
}

}  // namespace

DeletionHistory history_from_store(const std::vector<NotesDeletion>& deletions,
                                   std::string_view notes) {
    std::deque<Deletion> kept;
    for (const NotesDeletion& deletion : deletions) {
        // A negative stored position is taken as 0, since byte_of() would match no code point and
        // give the end.
        kept.push_back(
            Deletion{byte_of(notes, std::max<std::int64_t>(deletion.position, 0)), deletion.text});
    }
    return DeletionHistory(std::move(kept));
}

std::vector<NotesDeletion> history_for_store(const DeletionHistory& history,
                                             std::string_view notes) {
    std::vector<NotesDeletion> deletions;
    for (const Deletion& deletion : history.deletions()) {
        deletions.push_back(NotesDeletion{code_point_of(notes, deletion.position), deletion.text});
    }
    return deletions;
}

LoadedNotes load_notes(NotesStore& store, TaskId id) {
    std::string text = store.notes(id);
    DeletionHistory history = history_from_store(store.notes_deletions(id), text);
    // The text is moved out last, because the history was worked out through a view of it.
    return LoadedNotes{std::move(text), std::move(history)};
}

ChangeOutcome save_notes(TaskStore& store, Task& task, std::string_view notes,
                         const DeletionHistory& history) {
    const ChangeOutcome outcome =
        store.set_notes(task, std::string(notes), history_for_store(history, notes));
    if (outcome == ChangeOutcome::stored) {
        if (const auto stored = store.task(task.id)) {
            task = *stored;
        }
    }
    return outcome;
}

}  // namespace tracker
