/*
 * Reads typed repeat forms into RRULE text and writes stored rules back as short forms. Reading
 * cuts the end off the words, then takes the step and an "on" clause, and passes the built text
 * through canonical_rrule(), so libical settles what is kept. Writing splits the rule with
 * rule_parts() and falls back on the RRULE text when the short forms cannot hold it. Weekdays run
 * from 0 for Monday to 6 for Sunday, and units index tables ordered day, week, month, year; the
 * two directions must agree on both.
 */
#include "tracker/repeat/repeat_rule.h"

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tracker/repeat/rule_parts.h"

namespace tracker {

namespace {

// Typed numbers and rule_parts() share these bounds, so an interval or count that can be typed can
// also be shown in short form.
constexpr int largest_interval = 999;
constexpr int largest_count = 999;

constexpr std::array<std::string_view, 7> day_names{"monday", "tuesday",  "wednesday", "thursday",
                                                    "friday", "saturday", "sunday"};
// In the same order as day_names: one weekday number indexes both.
constexpr std::array<std::string_view, 7> day_codes{"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
constexpr std::array<std::string_view, 4> unit_names{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
constexpr std::array<char, 4> unit_letters{'d', 'w', 'm', 'y'};

// The length stays the same, so a position found in the lowered text also fits the original;
// read_repeat() relies on this. The cast keeps std::tolower() from getting a negative value.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// The words of the text, split at spaces; commas stay inside words.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has no stated contents, so it is cleared before the next
                // word is gathered.
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

// The whole text must be a number from 1 to `largest`. An empty text, an overflow, a trailing
// letter and a minus sign each give nothing.
std::optional<int> number(std::string_view text, int largest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > largest) {
        return std::nullopt;
    }
    return value;
}

// "mon", "monday", "mo": 0 for Monday to 6 for Sunday.
std::optional<int> weekday_named(std::string_view word) {
    // One letter can fit two days, as "t" does Tuesday and Thursday; two letters are enough to
    // tell all seven apart.
    if (word.size() < 2) {
        return std::nullopt;
    }
    for (std::size_t day = 0; day < day_names.size(); ++day) {
        if (day_names[day].starts_with(word)) {
            return static_cast<int>(day);
        }
    }
    return std::nullopt;
}

// "mon,wed,fri" as the BYDAY list "MO,WE,FR", Monday first.
std::optional<std::string> weekday_list(std::string_view word) {
    std::array<bool, 7> chosen{};
    std::size_t start = 0;
    // The test is <= so that the empty item after a last comma is looked at too: "mon," is refused
    // rather than read as "mon". After the last item, start is one past the size and the loop
    // ends.
    while (start <= word.size()) {
        const std::size_t comma = std::min(word.find(',', start), word.size());
        const auto day = weekday_named(word.substr(start, comma - start));
        if (!day) {
            return std::nullopt;
        }
        // Flags drop repeated days and sort the rest: "fri,mon,fri" becomes "MO,FR".
        chosen[static_cast<std::size_t>(*day)] = true;
        start = comma + 1;
    }
    std::string list;
    for (std::size_t day = 0; day < chosen.size(); ++day) {
        if (chosen[day]) {
            list += (list.empty() ? "" : ",") + std::string(day_codes[day]);
        }
    }
    return list;
}

// Gives the index into unit_names and unit_letters, so the rows must keep the order of those
// tables.
std::optional<std::size_t> unit_named(std::string_view word) {
    static constexpr std::array<std::array<std::string_view, 3>, 4> names{{
        {"d", "day", "days"},
        {"w", "week", "weeks"},
        {"m", "month", "months"},
        {"y", "year", "years"},
    }};
    for (std::size_t unit = 0; unit < names.size(); ++unit) {
        if (std::find(names[unit].begin(), names[unit].end(), word) != names[unit].end()) {
            return unit;
        }
    }
    return std::nullopt;
}

// "1st" ... "5th", "first" ... "fifth", "last": a place in the month.
std::optional<int> place_named(std::string_view word) {
    static constexpr std::array<std::array<std::string_view, 2>, 5> names{{
        {"1st", "first"},
        {"2nd", "second"},
        {"3rd", "third"},
        {"4th", "fourth"},
        {"5th", "fifth"},
    }};
    if (word == "last") {
        // RRULE counts from the end of the month with negative numbers, so -1 can go into BYDAY as
        // it is.
        return -1;
    }
    for (std::size_t place = 0; place < names.size(); ++place) {
        if (word == names[place][0] || word == names[place][1]) {
            return static_cast<int>(place) + 1;
        }
    }
    return std::nullopt;
}

// libical's string functions ending in _r hand the caller memory to release.
struct RuleFree {
    void operator()(char* text) const { std::free(text); }
};

// A reading without a rule carries the message to show instead.
RepeatReading refused(std::string message) {
    return RepeatReading{std::nullopt, std::move(message)};
}

const std::string form_hint =
    "Repeat: a form like weekly, every 2w, mon,fri, after 3m (F1 lists them)";

// The unit and interval: "daily", "every 3d", "every 2 weeks", "after 3m".
// `at` is moved past the words read.
std::optional<std::pair<std::size_t, int>> read_step(const std::vector<std::string>& words,
                                                     std::size_t& at) {
    static constexpr std::array<std::string_view, 4> adverbs{"daily", "weekly", "monthly",
                                                             "yearly"};
    // Needs a word at `at`; read_repeat() calls this with a list it has found not empty.
    const auto adverb = std::find(adverbs.begin(), adverbs.end(), words[at]);
    if (adverb != adverbs.end()) {
        ++at;
        return std::pair{static_cast<std::size_t>(adverb - adverbs.begin()), 1};
    }
    if (words[at] != "every" && words[at] != "after") {
        return std::nullopt;
    }
    // "every" or "after" with nothing behind it is no step.
    if (++at == words.size()) {
        return std::nullopt;
    }
    // "3d", "3 d", "3 days", "day".
    const std::string& word = words[at];
    // The number of leading digits: 1 for "3d", 0 for "day", and npos when the word is all digits,
    // as in "3 days".
    const std::size_t digits = word.find_first_not_of("0123456789");
    int interval = 1;
    std::string unit = word;
    // With npos, substr() takes the whole word as the number. Without leading digits the interval
    // stays 1, so "every day" is the same as "daily".
    if (digits != 0) {
        const auto count = number(std::string_view(word).substr(0, digits), largest_interval);
        if (!count) {
            return std::nullopt;
        }
        interval = *count;
        unit = digits == std::string::npos ? std::string() : word.substr(digits);
        // A number standing alone takes its unit from the next word. If there is none, as in
        // "every 3", the unit stays empty and unit_named() refuses it.
        if (unit.empty() && at + 1 < words.size()) {
            unit = words[++at];
        }
    }
    const auto found = unit_named(unit);
    if (!found) {
        return std::nullopt;
    }
    // `at` still stands on the last word used, whether that was "3d" or the unit after a lone
    // number.
    ++at;
    return std::pair{*found, interval};
}

}  // namespace

// Gives the rule as libical writes it after parsing, not the text passed in. Frequencies shorter
// than a day and parts for hours, minutes or seconds are refused, since a task is due on a day.
std::optional<std::string> canonical_rrule(std::string_view text) {
    const std::string value(text);
    icalerror_clear_errno();
    icalrecurrencetype rule = icalrecurrencetype_from_string(value.c_str());
    // libical ends its lists with ICAL_RECURRENCE_ARRAY_MAX, so finding it in the first place
    // means that the part is absent.
    if (rule.freq == ICAL_NO_RECURRENCE || rule.freq == ICAL_SECONDLY_RECURRENCE ||
        rule.freq == ICAL_MINUTELY_RECURRENCE || rule.freq == ICAL_HOURLY_RECURRENCE ||
        rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.interval < 1) {
        icalerror_clear_errno();
        return std::nullopt;
    }
    if (!icaltime_is_null_time(rule.until)) {
        // Tasks are due on days: an end at a time ends on its day.
        rule.until.is_date = 1;
        // With the time cleared, the end is written as a date alone: "UNTIL=20270630T120000Z"
        // becomes "UNTIL=20270630".
        rule.until.hour = rule.until.minute = rule.until.second = 0;
        rule.until.zone = nullptr;
    }
    const std::unique_ptr<char, RuleFree> written(icalrecurrencetype_as_string_r(&rule));
    std::string result = written ? std::string(written.get()) : std::string();
    // The parsed rule owns this string and does not free it itself; writing the rule above may
    // still need it, so it goes after that.
    free(rule.rscale);
    return result.empty() ? std::nullopt : std::optional(result);
}

// Splits a rule if RuleParts can hold all of it, and otherwise gives nothing rather than a part of
// the meaning. Callers then fall back on the RRULE text or on its frequency.
std::optional<RuleParts> rule_parts(const std::string& rrule) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(rrule.c_str());
    icalerror_clear_errno();
    const auto empty = [](const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    const auto length = [](const short* list) {
        std::size_t size = 0;
        while (list[size] != ICAL_RECURRENCE_ARRAY_MAX) {
            ++size;
        }
        return size;
    };
    // The range test, and the subtraction that yields the unit below, rest on libical numbering
    // daily, weekly, monthly and yearly one after another. Text that does not parse has
    // ICAL_NO_RECURRENCE, which lies outside the range.
    const bool plain = rule.freq >= ICAL_DAILY_RECURRENCE && rule.freq <= ICAL_YEARLY_RECURRENCE &&
                       empty(rule.by_second) && empty(rule.by_minute) && empty(rule.by_hour) &&
                       empty(rule.by_year_day) && empty(rule.by_week_no) && empty(rule.by_month) &&
                       empty(rule.by_set_pos) && rule.rscale == nullptr &&
                       length(rule.by_month_day) <= 1;
    // Released before either return; `plain` has already taken what it needs from it.
    free(rule.rscale);
    if (!plain) {
        return std::nullopt;
    }
    RuleParts parts;
    parts.unit = static_cast<RepeatUnit>(rule.freq - ICAL_DAILY_RECURRENCE);
    parts.interval = rule.interval;
    // Stays 0 for a rule without COUNT, which callers read as no count.
    parts.count = rule.count;
    if (!icaltime_is_null_time(rule.until)) {
        parts.until = Date{rule.until.year, rule.until.month, rule.until.day};
    }
    // What the short forms cannot say: an end outside the dates a file
    // holds, a count or interval beyond three digits.
    if ((parts.until && !is_valid(*parts.until)) || parts.count > largest_count ||
        parts.interval > largest_interval) {
        return std::nullopt;
    }
    // Gathers the days as flags so that they come out Monday first, whatever their order in the
    // rule. Adding 5 modulo 7 turns libical's Monday, 2, into 0 and its Sunday, 1, into 6.
    std::array<bool, 7> days{};
    for (std::size_t i = 0; rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        // libical counts Sunday 1 to Saturday 7.
        const int day = (icalrecurrencetype_day_day_of_week(rule.by_day[i]) + 5) % 7;
        // 0 means every such weekday; "2TU" gives 2 and "-1FR" gives -1.
        const int place = icalrecurrencetype_day_position(rule.by_day[i]);
        if (place != 0) {
            // RuleParts has one place for all its weekdays, so a placed day must be the sole one,
            // in a monthly rule. "-2FR" is refused as well, since the forms count from the end for
            // the last one alone.
            if (rule.freq != ICAL_MONTHLY_RECURRENCE || length(rule.by_day) != 1 || place < -1 ||
                place > 5) {
                return std::nullopt;
            }
            parts.weekday_place = place;
        }
        days[static_cast<std::size_t>(day)] = true;
    }
    for (std::size_t day = 0; day < days.size(); ++day) {
        if (days[day]) {
            parts.weekdays.push_back(static_cast<int>(day));
        }
    }
    // A day of the month together with weekdays, such as Friday the 13th, has no short form, nor
    // has a day counted from the end other than the last, -1.
    if (!empty(rule.by_month_day)) {
        parts.month_day = rule.by_month_day[0];
        if (rule.freq != ICAL_MONTHLY_RECURRENCE || !parts.weekdays.empty() ||
            parts.month_day < -1) {
            return std::nullopt;
        }
    }
    // "FREQ=MONTHLY;BYDAY=MO" means every Monday of the month, which the monthly forms cannot say.
    if (!parts.weekdays.empty() && parts.weekday_place == 0 &&
        rule.freq != ICAL_WEEKLY_RECURRENCE) {
        return std::nullopt;
    }
    return parts;
}

// Takes a raw RRULE first; otherwise the end is cut off before the step is read, so that the words
// left must all belong to the step and its "on" clause. `today` and `format` serve to read the
// date after "until".
RepeatReading read_repeat(std::string_view text, Date today, DateFormat format) {
    const std::string typed = lowered(text);
    const std::size_t first = typed.find_first_not_of(' ');
    if (first == std::string::npos) {
        return refused(form_hint);
    }
    // The prefix is tested on the lowered copy, but the rule is cut from the original at the same
    // position and raised to upper case for libical.
    if (typed.compare(first, 5, "freq=") == 0) {
        std::string upper(text.substr(first));
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        while (!upper.empty() && upper.back() == ' ') {
            upper.pop_back();
        }
        if (const auto rrule = canonical_rrule(upper)) {
            // A raw rule has no way to say "after it is done", so it counts from the due date.
            return RepeatReading{RepeatRule{*rrule, false}, {}};
        }
        return refused("Repeat: libical reads no rule of days in " + upper.substr(0, 40));
    }

    std::vector<std::string> words = words_of(typed);
    // The end comes last: "until DATE" or "N times".
    std::string end;
    // The size is tested first because the count is read from the word before the last.
    if (words.size() >= 2 && (words.back() == "times" || words.back() == "time")) {
        const auto count = number(words[words.size() - 2], largest_count);
        if (!count) {
            return refused("Repeat: a count from 1 to 999, as in 5 times");
        }
        end = ";COUNT=" + std::to_string(*count);
        words.resize(words.size() - 2);
    } else if (const auto until = std::find(words.begin(), words.end(), "until");
               until != words.end()) {
        std::string date_text;
        for (auto word = until + 1; word != words.end(); ++word) {
            // A date may be typed as several words, so they are joined again with single blanks.
            date_text += (date_text.empty() ? "" : " ") + *word;
        }
        const auto date = parse_date(date_text, today, format);
        if (!date) {
            return refused("Repeat until: " + date_hint(format));
        }
        // The later hyphen goes first so that the earlier one keeps its position: "2027-06-30"
        // becomes "2027-0630", then "20270630".
        end = ";UNTIL=" + to_iso(*date).erase(7, 1).erase(4, 1);
        words.erase(until, words.end());
    }
    // An end alone, such as "5 times", leaves nothing to repeat, and the code below reads
    // words[0].
    if (words.empty()) {
        return refused(form_hint);
    }

    std::string rule;
    bool after_done = false;
    std::size_t at = 0;
    if (words[0] == "weekdays") {
        rule = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
        at = 1;
    } else if (const auto days = weekday_list(words[0])) {
        rule = "FREQ=WEEKLY;BYDAY=" + *days;
        at = 1;
    } else {
        // Noted before read_step(), which accepts "every" and "after" alike and does not report
        // which it met.
        after_done = words[0] == "after";
        const auto step = read_step(words, at);
        if (!step) {
            return refused(form_hint);
        }
        const auto [unit, interval] = *step;
        rule = "FREQ=" + std::string(unit_names[unit]);
        if (interval > 1) {
            rule += ";INTERVAL=" + std::to_string(interval);
        }
        // After an "after" form the "on" is left unread, so the check for leftover words refuses
        // it: a rule counted from the day done takes no fixed days.
        if (at < words.size() && words[at] == "on" && !after_done) {
            ++at;
            if (at == words.size()) {
                return refused(form_hint);
            }
            const std::string& what = words[at++];
            // Units are table indexes here: 1 is the week and 2 the month.
            if (unit == 1) {
                const auto list = weekday_list(what);
                if (!list) {
                    return refused("Repeat: weekly on days like mon,wed,fri");
                }
                rule += ";BYDAY=" + *list;
            } else if (unit == 2) {
                // "15" is a day of the month. "2nd" is not a number because of its letters, so it
                // is tried as a place, which needs a further word after it.
                const auto day = number(what, 31);
                const auto place = place_named(what);
                if (day) {
                    rule += ";BYMONTHDAY=" + std::to_string(*day);
                } else if (place && at < words.size() && words[at] == "day" && *place == -1) {
                    rule += ";BYMONTHDAY=-1";
                    ++at;
                } else if (place && at < words.size() && weekday_named(words[at])) {
                    // "2nd tue" gives ";BYDAY=2TU" and "last fri" gives ";BYDAY=-1FR".
                    rule +=
                        ";BYDAY=" + std::to_string(*place) +
                        std::string(day_codes[static_cast<std::size_t>(*weekday_named(words[at]))]);
                    ++at;
                } else {
                    return refused("Repeat: monthly on 15, on last fri, on 2nd tue, on last day");
                }
            } else {
                return refused("Repeat: \"on\" goes with weekly and monthly forms");
            }
        }
    }
    // Words left over refuse the whole text instead of being dropped, as in "weekdays on fri".
    if (at != words.size()) {
        return refused(form_hint);
    }
    // The end was cut off first but goes last: "every 2w on fri 5 times" builds
    // "FREQ=WEEKLY;INTERVAL=2;BYDAY=FR;COUNT=5".
    const auto rrule = canonical_rrule(rule + end);
    if (!rrule) {
        return refused(form_hint);
    }
    return RepeatReading{RepeatRule{*rrule, after_done}, {}};
}

// Writes forms that read_repeat() accepts, or the RRULE itself where there is none.
std::string repeat_short_form(const RepeatRule& rule, DateFormat format) {
    const auto parts = rule_parts(rule.rrule);
    // The 0 is a filler for a rule without parts; the return below comes before it is used.
    const auto unit = parts ? static_cast<std::size_t>(parts->unit) : 0;
    // read_repeat() takes no "on" in an "after" form, so a rule that is counted from the day done
    // and has fixed days is shown as its RRULE.
    const bool fits = parts && (!rule.after_done || (parts->weekdays.empty() && !parts->month_day));
    if (!fits) {
        return rule.rrule;
    }
    std::string form;
    // Three letters are enough for weekday_named() to read each day back.
    const auto day_list = [&parts]() {
        std::string list;
        for (const int day : parts->weekdays) {
            list += (list.empty() ? "" : ",") +
                    std::string(day_names[static_cast<std::size_t>(day)].substr(0, 3));
        }
        return list;
    };
    const bool weekly = parts->unit == RepeatUnit::week;
    // Weekly days stand alone at interval 1, as in "mon,wed"; at interval 2 they follow the step,
    // as in "every 2w on fri".
    if (weekly && parts->interval == 1 && !parts->weekdays.empty()) {
        form = parts->weekdays == std::vector<int>{0, 1, 2, 3, 4} ? "weekdays" : day_list();
    } else {
        static constexpr std::array<std::string_view, 4> adverbs{"daily", "weekly", "monthly",
                                                                 "yearly"};
        if (rule.after_done) {
            form = "after " + std::to_string(parts->interval) + unit_letters[unit];
        } else if (parts->interval == 1) {
            form = adverbs[unit];
        } else {
            form = "every " + std::to_string(parts->interval) + unit_letters[unit];
        }
        if (weekly && !parts->weekdays.empty()) {
            form += " on " + day_list();
        } else if (parts->weekday_place != 0) {
            static constexpr std::array<std::string_view, 6> places{"last", "1st", "2nd",
                                                                    "3rd",  "4th", "5th"};
            // "last" sits at index 0 to stand for -1, and places 1 to 5 are their own index.
            // front() has a day to give because rule_parts() sets a place together with exactly
            // one weekday.
            form += " on " +
                    std::string(places[static_cast<std::size_t>(
                        parts->weekday_place < 0 ? 0 : parts->weekday_place)]) +
                    " " +
                    std::string(
                        day_names[static_cast<std::size_t>(parts->weekdays.front())].substr(0, 3));
        } else if (parts->month_day == -1) {
            form += " on last day";
        } else if (parts->month_day > 0) {
            form += " on " + std::to_string(parts->month_day);
        }
    }
    // The end is written last, where read_repeat() looks for it.
    if (parts->until) {
        form += " until " + format_date(*parts->until, format);
    } else if (parts->count > 0) {
        form += " " + std::to_string(parts->count) + (parts->count == 1 ? " time" : " times");
    }
    return form;
}

std::vector<std::string> repeat_forms_help(DateFormat format) {
    std::string until = "... until " + format_date(Date{2027, 6, 30}, format);
    // The date's length depends on the format, so this part is brought to a fixed width before the
    // text about counts follows.
    until.resize(22, ' ');
    return {
        "daily  weekly  monthly  yearly       every day, week, month, year",
        "every 3d  every 2w  every 3m  every 1y  every 3 days, 2 weeks ...",
        "mon,wed,fri  weekdays                on those days of each week",
        "every 2w on fri                      every second week, on Friday",
        "monthly on 15                        on the 15th of each month",
        "monthly on last fri  on 2nd tue      on that weekday of each month",
        "monthly on last day                  on the month's last day",
        "after 3m  after 10d                  3 months after it is done",
        until + "... 5 times  an end: a last day, or a count",
        "FREQ=...                             an iCalendar RRULE as it stands",
    };
}

}  // namespace tracker
