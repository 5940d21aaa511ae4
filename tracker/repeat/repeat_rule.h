#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/dates/date.h"

namespace tracker {

// How a task repeats: an iCalendar recurrence rule (the RRULE value, as
// libical writes it), counted from the due date, or from the day each
// occurrence is done. A COUNT in the rule counts the occurrences still to
// come, the one now due included.
struct RepeatRule {
    std::string rrule;
    bool after_done = false;

    friend bool operator==(const RepeatRule&, const RepeatRule&) = default;
};

// What the Repeat field read: the rule, or why it reads as none.
struct RepeatReading {
    std::optional<RepeatRule> rule;
    std::string message;
};

// Reads a short form: daily, weekly, monthly, yearly; every 3d, every 2w,
// every 3m, every 1y (also spelled out: every 2 weeks); a list of weekdays
// (mon,wed,fri) or weekdays; "on" a part for weekly and monthly ones (every
// 2w on fri, monthly on 15, monthly on last fri, monthly on 2nd tue, monthly
// on last day); after 3m, counted from the day it is done; then an end:
// until a date (as the date fields read it), or 5 times. An RRULE value
// (FREQ=...) is taken as it stands. Letters in either case.
RepeatReading read_repeat(std::string_view text, Date today, DateFormat format);

// The RRULE value as libical writes it, or nothing when libical does not
// read the text as a rule of days (no hours, minutes or seconds).
std::optional<std::string> canonical_rrule(std::string_view text);

// The rule as the Repeat field shows it: the short form, or the RRULE value
// when no short form says it.
std::string repeat_short_form(const RepeatRule& rule, DateFormat format);

// The rule in words: "every 2 weeks on Friday, until 06/30/27".
std::string repeat_in_words(const RepeatRule& rule, DateFormat format);

// The short forms, a line each, for the help screen.
std::vector<std::string> repeat_forms_help(DateFormat format);

}  // namespace tracker
