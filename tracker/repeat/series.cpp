#include "tracker/repeat/series.h"

#include "tracker/repeat/occurrences.h"

namespace tracker {

namespace {

// The task at its next due date under the rule for the occurrences after
// the one now due; nothing when there is none.
std::optional<Task> moved_on(const Task& task, Date base) {
    if (!task.due || !task.repeats()) {
        return std::nullopt;
    }
    const RepeatRule rule = rule_of(task);
    const auto next = next_due(rule, *task.due, base);
    if (!next) {
        return std::nullopt;
    }
    Task moved = task;
    moved.due = next;
    moved.repeat = rule_after_one(rule).rrule;
    return moved;
}

}  // namespace

RepeatRule rule_of(const Task& task) {
    return RepeatRule{task.repeat, task.repeat_after_done};
}

FinishedOccurrence complete_occurrence(const Task& task, Date done) {
    FinishedOccurrence completion{task, std::nullopt};
    const auto moved = moved_on(task, done);
    if (!moved) {
        completion.series.done = done;
        return completion;
    }
    completion.series = *moved;
    Task occurrence = task;
    occurrence.id = 0;
    occurrence.done = done;
    occurrence.repeat.clear();
    occurrence.repeat_after_done = false;
    occurrence.series = task.id;
    occurrence.has_notes = false;
    completion.occurrence = occurrence;
    return completion;
}

std::optional<Task> skip_occurrence(const Task& task, Date today) {
    return moved_on(task, task.repeat_after_done ? today : task.due.value_or(today));
}

}  // namespace tracker
