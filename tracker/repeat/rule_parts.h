#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/dates/date.h"

namespace tracker {

enum class RepeatUnit { day, week, month, year };

// A recurrence rule taken apart, when it is made only of the parts the short
// forms and the words know: a unit and interval, weekdays, a day of the
// month or a weekday's place in it, and an end.
struct RuleParts {
    RepeatUnit unit = RepeatUnit::day;
    int interval = 1;
    std::vector<int> weekdays;  // 0 Monday to 6 Sunday, in that order
    int weekday_place = 0;      // with one weekday in a month: 1 to 5, -1 the last
    int month_day = 0;          // 1 to 31, -1 the last; 0 none
    std::optional<Date> until;
    int count = 0;  // 0: no count
};

// The parts, or nothing for a rule with parts beyond them.
std::optional<RuleParts> rule_parts(const std::string& rrule);

}  // namespace tracker
