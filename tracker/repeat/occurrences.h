#pragma once

#include <optional>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/repeat/repeat_rule.h"

namespace tracker {

// The day after `after` on which the rule next falls, the rule starting on
// `start` (its first occurrence); nothing when the rule has ended or the day
// falls past the dates a task file holds. libical's recurrence iterator does
// the counting.
std::optional<Date> next_occurrence(const RepeatRule& rule, Date start, Date after);

// The occurrence after the one due on `due`, finished on `done`: counted
// from `due`, or from `done` for a rule that counts from the day it is done.
std::optional<Date> next_due(const RepeatRule& rule, Date due, Date done);

// The days from `first` to `last` on which a task due on `due` with this rule
// falls, `due` among them when in the range. A rule counted from the day it
// is done has only its due date.
std::vector<Date> occurrences_between(const RepeatRule& rule, Date due, Date first, Date last);

// The rule for the occurrences after the one now due: a count lowered by one.
RepeatRule rule_after_one(const RepeatRule& rule);

}  // namespace tracker
