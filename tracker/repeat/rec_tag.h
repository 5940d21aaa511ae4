#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tracker/repeat/repeat_rule.h"

namespace tracker {

// todo.txt's rec: tag: a count and a unit (d, w, m, y, and b for a weekday),
// from the day the task is done, or from its due date with a "+" before.

// The tag's value for the rule ("+1w", "3m"): its unit and interval, and
// whether it counts from the due date. `whole` is false when the rule says
// more than that (weekdays, an end), which the tag cannot hold.
struct RecValue {
    std::string value;
    bool whole = true;
};
std::optional<RecValue> rec_value(const RepeatRule& rule);

// The rule a rec: value stands for; nothing when it is none.
std::optional<RepeatRule> rule_of_rec(std::string_view value);

}  // namespace tracker
