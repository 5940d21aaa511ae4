/*
 * Translates between repeat rules and short tags such as "+2w". Writing goes through rule_parts()
 * and marks the tag as not whole when weekdays, a day of the month or an end would be lost;
 * reading parses the count and letter and builds the RRULE text directly. The letter and name
 * tables share one order, and the RepeatUnit values index into it.
 */
#include "tracker/repeat/rec_tag.h"

#include <array>
#include <charconv>

#include "tracker/repeat/rule_parts.h"

namespace tracker {

namespace {

constexpr std::array<char, 4> unit_letters{'d', 'w', 'm', 'y'};
constexpr std::array<std::string_view, 4> unit_names{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
const std::vector<int> weekdays{0, 1, 2, 3, 4};

}  // namespace

std::optional<RecValue> rec_value(const RepeatRule& rule) {
    const std::string base = rule.after_done ? "" : "+";
    const auto parts = rule_parts(rule.rrule);
    if (!parts) {
        // A rule beyond the short forms: its frequency, where it counts from.
        for (std::size_t index = 0; index < unit_names.size(); ++index) {
            // The interval is not carried over: "FREQ=MONTHLY;INTERVAL=2;BYMONTH=1" gives "1m"
            // with its base, not whole.
            if (rule.rrule.find("FREQ=" + std::string(unit_names[index])) != std::string::npos) {
                return RecValue{base + "1" + unit_letters[index], false};
            }
        }
        return std::nullopt;
    }
    const bool ends = parts->until || parts->count > 0;
    // An interval of 2 on the same five days falls through and becomes "2w", not whole.
    if (parts->unit == RepeatUnit::week && parts->interval == 1 && parts->weekdays == weekdays &&
        parts->weekday_place == 0) {
        return RecValue{base + "1b", !ends};
    }
    const bool plain = parts->weekdays.empty() && parts->month_day == 0;
    return RecValue{base + std::to_string(parts->interval) +
                        unit_letters[static_cast<std::size_t>(parts->unit)],
                    plain && !ends};
}

std::optional<RepeatRule> rule_of_rec(std::string_view value) {
    RepeatRule rule;
    rule.after_done = !value.starts_with('+');
    if (!rule.after_done) {
        value.remove_prefix(1);
    }
    // The shortest value left after the plus is one digit and a unit letter.
    if (value.size() < 2) {
        return std::nullopt;
    }
    const char unit = value.back();
    value.remove_suffix(1);
    int interval = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), interval);
    // from_chars() takes a leading minus and stops at the first character that is no digit, so
    // "-3d" is caught by the range and "3xd" by the end pointer.
    if (error != std::errc() || end != value.data() + value.size() || interval < 1 ||
        interval > 999) {
        return std::nullopt;
    }
    if (unit == 'b') {
        // One weekday on; a step of several weekdays has no iCalendar rule.
        if (interval != 1) {
            return std::nullopt;
        }
        rule.rrule = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
        return rule;
    }
    for (std::size_t index = 0; index < unit_letters.size(); ++index) {
        if (unit == unit_letters[index]) {
            rule.rrule = "FREQ=" + std::string(unit_names[index]);
            // An interval of 1 is the RRULE default and is left out: "1w" gives "FREQ=WEEKLY",
            // "2w" adds ";INTERVAL=2".
            if (interval > 1) {
                rule.rrule += ";INTERVAL=" + std::to_string(interval);
            }
            return rule;
        }
    }
    return std::nullopt;
}

}  // namespace tracker
