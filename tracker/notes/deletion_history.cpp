/*
 * Keeps the latest deletions, newest at the back, dropping from the front beyond the capacity, and
 * joins adjoining ones into the newest.
 */
#include "tracker/notes/deletion_history.h"

namespace tracker {

DeletionHistory::DeletionHistory(std::deque<Deletion> deletions)
    : deletions_(std::move(deletions)) {
    while (deletions_.size() > capacity) {
        deletions_.pop_front();
    }
}

void DeletionHistory::add(Deletion deletion) {
    deletions_.push_back(std::move(deletion));
    if (deletions_.size() > capacity) {
        deletions_.pop_front();
    }
}

bool DeletionHistory::extend(std::size_t position, std::string_view text) {
    if (deletions_.empty()) {
        return false;
    }
    Deletion& newest = deletions_.back();
    if (position == newest.position) {  // Delete: the next bytes after it
        newest.text.append(text);
        return true;
    }
    // With "b" deleted at 7, Backspace on "a" at 6 gives 6 + 1 == 7: the newest becomes "ab" at 6.
    if (position + text.size() == newest.position) {  // Backspace: the bytes before it
        newest.text.insert(0, text);
        newest.position = position;
        return true;
    }
    return false;
}

}  // namespace tracker
