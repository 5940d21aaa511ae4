#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tracker/repeat/repeat_rule.h"

namespace tracker {

// Taskwarrior's recur: a period named (daily, weekly, biweekly, fortnight,
// monthly, bimonthly, quarterly, semiannual, yearly, annual, biannual,
// biyearly, weekdays) or a count and a unit (3d, 2w, 3m or 3mo, 1q, 1y; also
// P3M and the like), each counted from the due date.

// The rule a recur value stands for; nothing when it is no rule of days
// (hours, minutes) or no value Taskwarrior takes.
std::optional<RepeatRule> rule_of_recur(std::string_view recur);

// The recur value for the rule's unit and interval (weekdays for a rule of
// each weekday); `whole` is false when the rule says more (other days, an
// end other than a date, a count from the day it is done), which recur
// cannot hold; nothing for a rule without a frequency of days.
struct RecurValue {
    std::string value;
    bool whole = true;
};
std::optional<RecurValue> recur_value(const RepeatRule& rule);

}  // namespace tracker
