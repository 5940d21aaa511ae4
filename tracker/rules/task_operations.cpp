/*
 * Carries out changes to tasks in the store and tells how they went. A change to one task is made
 * on a copy, and the store gets the task as it was along with the copy; renaming a category and
 * undoing are left to the store once the checks here pass.
 */
#include "tracker/rules/task_operations.h"

#include <algorithm>

#include "tracker/rules/task_rules.h"

namespace tracker {

ChangeOutcome toggle_done(TaskStore& store, const Task& task, Date today) {
    Task after = task;
    if (after.is_done()) {
        after.done.reset();
    } else {
        after.done = today;
    }
    return store.change(task, after);
}

std::optional<ChangeOutcome> step_priority(TaskStore& store, const Task& task, int step) {
    Task after = task;
    // The highest priority is the smaller number, so a positive step lowers the priority; at
    // either end nothing is written.
    after.priority = std::clamp(task.priority + step, highest_priority, lowest_priority);
    if (after.priority == task.priority) {
        return std::nullopt;
    }
    return store.change(task, after);
}

RenameResult rename_category(TaskStore& store, std::string_view from, std::string_view to) {
    const std::vector<std::string> in_use = store.categories();
    const auto found = std::find_if(in_use.begin(), in_use.end(),
                                    [&](const std::string& c) { return same_category(c, from); });
    if (found == in_use.end()) {
        return {false, "No task has the category " + std::string(from)};
    }
    const std::size_t first = to.find_first_not_of(' ');
    // For nothing but spaces substr(npos) would throw, so that case gives an empty name.
    const std::string_view typed = first == std::string_view::npos
                                       ? std::string_view()
                                       : to.substr(first, to.find_last_not_of(' ') - first + 1);
    const std::string name = normal_category(typed);
    // The rule is checked on the normal form, as that is what goes to the store.
    if (const auto broken = category_rule_break(name)) {
        return {false, broken->message()};
    }
    store.rename_category(*found, name);
    return {true, "Category " + *found + " is now " + (name.empty() ? std::string("none") : name)};
}

UndoResult undo_last_change(TaskStore& store) {
    if (!store.can_undo()) {
        return UndoResult::nothing;
    }
    return store.undo() ? UndoResult::undone : UndoResult::conflict;
}

}  // namespace tracker
