/*
 * Translates between repeat rules and Taskwarrior's recur values. Reading tries the word
 * "weekdays", then the named periods, then a count with a unit, with or without the ISO 8601 "P";
 * the last two end in rule_of_unit(), which writes the RRULE text. Writing goes through
 * rule_parts() and gives a count and a unit, or "weekdays", with a flag that tells whether the
 * value holds all of the rule.
 */
#include "tracker/repeat/recur_value.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "tracker/repeat/rule_parts.h"

namespace tracker {

namespace {

constexpr std::string_view each_weekday = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";

// The named periods: a unit ("d", "w", "m", "y") and a count.
constexpr std::array<std::pair<std::string_view, std::pair<char, int>>, 16> named_periods{{
    {"daily", {'d', 1}},
    {"day", {'d', 1}},
    {"weekly", {'w', 1}},
    {"week", {'w', 1}},
    {"biweekly", {'w', 2}},
    {"fortnight", {'w', 2}},
    {"monthly", {'m', 1}},
    {"month", {'m', 1}},
    {"bimonthly", {'m', 2}},
    {"quarterly", {'m', 3}},
    {"semiannual", {'m', 6}},
    {"yearly", {'y', 1}},
    {"annual", {'y', 1}},
    {"year", {'y', 1}},
    {"biannual", {'y', 2}},
    {"biyearly", {'y', 2}},
}};

// The cast to unsigned char is needed because std::tolower() is undefined for negative values,
// which bytes above 0x7F may be as plain char.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// The unit letter of a unit's spellings; 0 for none of ours.
char unit_named(std::string_view unit) {
    for (const auto& [letter, names] :
         {std::pair{'d', std::array<std::string_view, 3>{"d", "day", "days"}},
          std::pair{'w', std::array<std::string_view, 3>{"w", "wk", "weeks"}},
          std::pair{'m', std::array<std::string_view, 3>{"m", "mo", "months"}},
          std::pair{'q', std::array<std::string_view, 3>{"q", "qtr", "quarters"}},
          std::pair{'y', std::array<std::string_view, 3>{"y", "yr", "years"}}}) {
        for (const auto name : names) {
            if (unit == name) {
                return letter;
            }
        }
    }
    // Further spellings beyond the three per letter; their first character is the unit letter
    // itself.
    if (unit == "mos" || unit == "month" || unit == "week" || unit == "year" || unit == "wks" ||
        unit == "yrs") {
        return unit[0];
    }
    return 0;
}

// Quarters have no RRULE frequency and become months: 2 of 'q' give "FREQ=MONTHLY;INTERVAL=6".
// Callers must pass one of the letters d, w, m, q or y, since whatever is not d, w or m ends as
// yearly.
RepeatRule rule_of_unit(char unit, int count) {
    if (unit == 'q') {
        unit = 'm';
        count *= 3;
    }
    const std::string_view freq = unit == 'd'   ? "DAILY"
                                  : unit == 'w' ? "WEEKLY"
                                  : unit == 'm' ? "MONTHLY"
                                                : "YEARLY";
    std::string rrule = "FREQ=" + std::string(freq);
    if (count > 1) {
        rrule += ";INTERVAL=" + std::to_string(count);
    }
    // The false says that the rule counts from the due date, as recur does.
    return RepeatRule{rrule, false};
}

}  // namespace

std::optional<RepeatRule> rule_of_recur(std::string_view recur) {
    std::string value = lowered(recur);
    if (value == "weekdays") {
        return RepeatRule{std::string(each_weekday), false};
    }
    for (const auto& [name, period] : named_periods) {
        if (value == name) {
            return rule_of_unit(period.first, period.second);
        }
    }
    // ISO 8601: P3M, P2W, P1Y, P10D.
    std::string_view rest = value;
    // The value is already in lower case, so 'p' matches the "P" of "P3M" as well.
    const bool iso = rest.starts_with('p');
    if (iso) {
        rest.remove_prefix(1);
    }
    // Stands when no digits are given, so "mo" is every month and "quarters" every 3 months.
    int count = 1;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    // The pointer moves past the digits even when the number overflows, so the error has to be
    // tested here as well as the range.
    if (end != rest.data()) {
        if (error != std::errc() || count < 1 || count > 999) {
            return std::nullopt;
        }
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    } else if (iso) {
        // After the "P" a count is required. This also refuses times such as "PT3M", where a "T"
        // comes first.
        return std::nullopt;
    }
    const char unit = unit_named(rest);
    if (unit == 0) {
        return std::nullopt;
    }
    return rule_of_unit(unit, count);
}

std::optional<RecurValue> recur_value(const RepeatRule& rule) {
    const auto parts = rule_parts(rule.rrule);
    if (!parts) {
        // A rule beyond the short forms: its frequency alone.
        for (const auto& [freq, value] :
             {std::pair{"FREQ=DAILY", "daily"}, std::pair{"FREQ=WEEKLY", "weekly"},
              std::pair{"FREQ=MONTHLY", "monthly"}, std::pair{"FREQ=YEARLY", "yearly"}}) {
            // The interval and the other parts of such a rule are dropped, hence the false below.
            if (rule.rrule.find(freq) != std::string::npos) {
                return RecurValue{value, false};
            }
        }
        return std::nullopt;
    }
    // Taskwarrior ends a series on a date alone, and counts from the due date.
    const bool whole = parts->count == 0 && !rule.after_done;
    // The interval must be 1 here: Monday to Friday of every second week goes on to "2w", which is
    // not whole.
    if (parts->unit == RepeatUnit::week && parts->interval == 1 &&
        parts->weekdays == std::vector<int>{0, 1, 2, 3, 4} && parts->weekday_place == 0) {
        return RecurValue{"weekdays", whole};
    }
    static constexpr std::array<char, 4> letters{'d', 'w', 'm', 'y'};
    const char letter = letters[static_cast<std::size_t>(parts->unit)];
    // "m" is minutes to Taskwarrior; months are "mo".
    const std::string unit = letter == 'm' ? "mo" : std::string(1, letter);
    const bool plain = parts->weekdays.empty() && parts->month_day == 0;
    // An end date leaves the value whole, while a count, a start from the day done, weekdays or a
    // day of the month do not: every 2 weeks on Friday gives "2w" and false.
    return RecurValue{std::to_string(parts->interval) + unit, whole && plain};
}

}  // namespace tracker
