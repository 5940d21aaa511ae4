// The rule back in words, for the task form to show what was understood.

#include <array>

#include "tracker/repeat/repeat_rule.h"
#include "tracker/repeat/rule_parts.h"

namespace tracker {

namespace {

constexpr std::array<std::string_view, 7> day_words{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                    "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 4> unit_words{"day", "week", "month", "year"};

std::string ordinal(int number) {
    const int tens = number % 100;
    std::string_view ending = "th";
    if (tens < 11 || tens > 13) {
        switch (number % 10) {
            case 1:
                ending = "st";
                break;
            case 2:
                ending = "nd";
                break;
            case 3:
                ending = "rd";
                break;
            default:
                break;
        }
    }
    return std::to_string(number) + std::string(ending);
}

// "Monday, Wednesday and Friday".
std::string day_list(const std::vector<int>& days) {
    std::string list;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i > 0) {
            list += i + 1 == days.size() ? " and " : ", ";
        }
        list += day_words[static_cast<std::size_t>(days[i])];
    }
    return list;
}

// "every 3 months", "every week".
std::string every(const RuleParts& parts) {
    const std::string unit(unit_words[static_cast<std::size_t>(parts.unit)]);
    return parts.interval == 1 ? "every " + unit
                               : "every " + std::to_string(parts.interval) + " " + unit + "s";
}

}  // namespace

std::string repeat_in_words(const RepeatRule& rule, DateFormat format) {
    const auto parts = rule_parts(rule.rrule);
    if (!parts) {
        return (rule.after_done ? "after it is done, by the rule " : "by the rule ") + rule.rrule;
    }
    std::string words;
    if (rule.after_done) {
        const std::string unit(unit_words[static_cast<std::size_t>(parts->unit)]);
        words = (parts->interval == 1 ? "a " + unit
                                      : std::to_string(parts->interval) + " " + unit + "s") +
                " after it is done";
    } else if (parts->unit == RepeatUnit::week && parts->interval == 1 &&
               parts->weekdays == std::vector<int>{0, 1, 2, 3, 4}) {
        words = "every weekday";
    } else {
        words = every(*parts);
        if (parts->weekday_place != 0) {
            words +=
                " on the " +
                (parts->weekday_place < 0 ? std::string("last") : ordinal(parts->weekday_place)) +
                " " + day_list(parts->weekdays);
        } else if (!parts->weekdays.empty()) {
            words += " on " + day_list(parts->weekdays);
        } else if (parts->month_day == -1) {
            words += " on the last day";
        } else if (parts->month_day > 0) {
            words += " on the " + ordinal(parts->month_day);
        }
    }
    if (parts->until) {
        words += ", until " + format_date(*parts->until, format);
    } else if (parts->count == 1) {
        words += ", 1 time";
    } else if (parts->count > 1) {
        words += ", " + std::to_string(parts->count) + " times";
    }
    return words;
}

}  // namespace tracker
