#pragma once

#include <optional>

#include "tracker/repeat/repeat_rule.h"
#include "tracker/store/task.h"

namespace tracker {

RepeatRule rule_of(const Task& task);

// What finishing the occurrence now due of a repeating task on `done` makes
// of it: the task moved on to its next due date, and the finished occurrence
// as a done task of its own (no rule, no notes: those stay with the series);
// or, on the last occurrence, the task itself done and nothing else.
struct FinishedOccurrence {
    Task series;
    std::optional<Task> occurrence;
};
FinishedOccurrence complete_occurrence(const Task& task, Date done);

// The task moved on to its next due date with the occurrence now due left
// out ("delete this one"); nothing when it was the last. A rule counted from
// the day it is done counts from `today`.
std::optional<Task> skip_occurrence(const Task& task, Date today);

}  // namespace tracker
