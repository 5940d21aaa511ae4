#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tracker/dates/date.h"
#include "tracker/store/task_store.h"

namespace tracker {

// The operations on tasks that the screens and the command line share and
// that take more than a field's change: each reads what it needs, applies
// the rules, and stores through the store alone.

// Marks an open task done today, or opens a done one again.
ChangeOutcome toggle_done(TaskStore& store, const Task& task, Date today);

// Moves the priority `step` places towards 1 (negative) or 9 (positive),
// stopping at the ends; nothing when it would not move.
std::optional<ChangeOutcome> step_priority(TaskStore& store, const Task& task, int step);

// Renames the category in use that is the same as `from` (ignoring case) to
// `to` on every task at once: the message to show, and whether it was done.
struct RenameResult {
    bool renamed = false;
    std::string message;
};
RenameResult rename_category(TaskStore& store, std::string_view from, std::string_view to);

// Takes back the store's last change in this run.
enum class UndoResult { undone, nothing, conflict };
UndoResult undo_last_change(TaskStore& store);

}  // namespace tracker
