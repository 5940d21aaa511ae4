/*
 * Turns field text into task values and back for the exchange formats: rule checks, category
 * fitting, dates, UTC times, and format names. Times go through whole days since 1970 and integer
 * calendar arithmetic, with a cache of the local zone's offsets per thread; the C library is asked
 * only where that quick way does not apply. Readers of dates give back a reason or nothing instead
 * of throwing, while read_all() turns a BrokenFile into a result that holds only the problem.
 */
#include "tracker/exchange/task_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "tracker/rules/task_rules.h"

namespace tracker {

// The first broken rule wins, in the order text, priority, notes; fields the file did not carry
// are passed over. The category is not checked here, since fit_category() alters it instead of
// refusing the task.
std::optional<std::string> refusal_of(const IncomingTask& incoming) {
    std::optional<RuleBreak> broken;
    if (incoming.text) {
        broken = text_rule_break(*incoming.text);
    }
    if (!broken && incoming.priority) {
        broken = priority_rule_break(*incoming.priority);
    }
    if (!broken && incoming.notes) {
        broken = notes_rule_break(*incoming.notes);
    }
    if (broken) {
        return broken->message();
    }
    return std::nullopt;
}

// The check is made on the normal form, but a category that passes is left as it came. One that
// breaks the rule is replaced, by nothing if need be, and the change is noted.
void fit_category(ReadTask& read) {
    auto& category = read.incoming.category;
    if (!category || !category_rule_break(normal_category(*category))) {
        return;
    }
    const std::string valid = valid_category(*category);
    // The note quotes the old category, so it has to be built before the assignment below.
    read.changes.push_back("category '" + *category + "' stored as " +
                           (valid.empty() ? std::string("none") : valid));
    category = valid;
}

std::string from_file_text(std::string_view utf8) {
    return in_nfc(utf8);
}

std::string notes_from_file(std::string_view utf8) {
    return in_nfc(notes_with_line_feeds(utf8));
}

// Returns the reason for a refusal, or nothing when all went well. Empty text is no error and
// clears the date; after a refusal the date is empty too. The ISO form is tried first, whatever
// the user's format.
std::optional<std::string> read_file_date(std::string_view text, std::string_view field,
                                          DateFormat format, std::optional<Date>& date) {
    if (text.empty()) {
        date.reset();
        return std::nullopt;
    }
    date = from_iso(text);
    // Only a full date in the user's format: words such as "today" mean
    // nothing fixed in a file.
    if (!date && format != DateFormat::iso && std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '/';
        })) {
        date = parse_date(text, first_date, format);
    }
    if (!date) {
        const std::string example = format == DateFormat::iso
                                        ? std::string()
                                        : " or " + format_date(Date{2026, 12, 20}, format);
        return std::string(field) + " '" + std::string(text) +
               "' is no date from 1980 to 2079 (write 2026-12-20" + example + ")";
    }
    return std::nullopt;
}

namespace {

// Rounds down, where plain division rounds towards zero: second -1 gives day -1 (1969-12-31), not
// day 0.
std::int64_t days_of(std::int64_t seconds) {
    return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
}

// The day of a count of days since 1970-01-01 (the proleptic Gregorian
// calendar, by eras of 400 years).
void civil_day(std::int64_t days, std::int64_t& year, int& month, int& day) {
    // Counts from 0000-03-01, so that years start in March and a leap day is the last of its year.
    // Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it and day 306 of that year,
    // which gives 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t of_era = days - era * 146097;
    // The corrections take out the leap days, so that the last day of a leap year does not fall
    // into the next year.
    const std::int64_t year_of_era =
        (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
    const std::int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March as 0, and five of them from March on have 153 days. Day 306 gives
    // month 10, which is January and belongs to the next calendar year.
    const std::int64_t shifted_month = (5 * of_year + 2) / 153;
    day = static_cast<int>(of_year - (153 * shifted_month + 2) / 5 + 1);
    month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
}

// The local time's offset from UTC (seconds east) at a time.
std::int64_t offset_at(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local.tm_gmtoff;
}

// The zone's answers for the days an export asks about: the C library looks
// at the zone's rules under a lock on every call, and a million tasks fall on
// few days. Forgotten when TZ changes, and kept to a few thousand days.
class ZoneDays {
public:
    static ZoneDays& current() {
        // One cache per thread, so no lock is needed.
        thread_local ZoneDays days;
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one leave the same tz_, so tz_set_ tells them apart.
        if ((tz != nullptr) != days.tz_set_ || (tz != nullptr && days.tz_ != tz)) {
            days = ZoneDays();
            days.tz_set_ = tz != nullptr;
            days.tz_ = tz != nullptr ? tz : "";
        }
        // Trimmed only here, before a lookup; a lookup adds at most one day, so the maps stay
        // close to the limit.
        if (days.offsets_.size() > 4096 || days.noons_.size() > 4096) {
            days.offsets_.clear();
            days.noons_.clear();
        }
        return days;
    }

    // The offset through the whole UTC day of `seconds`, when it does not
    // change that day.
    std::optional<std::int64_t> steady_offset(std::int64_t seconds) {
        const std::int64_t day = days_of(seconds);
        auto found = offsets_.find(day);
        if (found == offsets_.end()) {
            const std::int64_t start = offset_at(day * 86400);
            const std::int64_t end = offset_at(day * 86400 + 86399);
            found = offsets_.emplace(day, start == end ? std::optional(start) : std::nullopt).first;
        }
        return found->second;
    }

    // Local noon of a day (days since 1970): noon in UTC, moved by the
    // zone's offset at that time (twice, for a day whose offset changes
    // before noon).
    std::int64_t noon(std::int64_t day) {
        auto found = noons_.find(day);
        if (found == noons_.end()) {
            const std::int64_t utc_noon = day * 86400 + 12 * 3600;
            std::int64_t noon = utc_noon;
            // At an offset of 3600 the first pass turns 43200 into 39600, 11:00 UTC; the second
            // asks for the offset at that time instead of at noon UTC.
            for (int pass = 0; pass < 2; ++pass) {
                noon = utc_noon - offset_at(noon);
            }
            found = noons_.emplace(day, noon).first;
        }
        return found->second;
    }

private:
    bool tz_set_ = false;
    std::string tz_;
    std::unordered_map<std::int64_t, std::optional<std::int64_t>> offsets_;
    std::unordered_map<std::int64_t, std::int64_t> noons_;
};

// Days since 1970-01-01 of a day, the inverse of civil_day().
std::int64_t days_since_epoch(Date date) {
    const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t of_year =
        (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
    const std::int64_t of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + of_year;
    return era * 146097 + of_era - 719468;
}

// Holds for 0 to 99 only; a larger value would give a character that is no digit.
void two_digits(char* at, int value) {
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
}

// A time in UTC as "2026-12-17T21:46:27Z" or, compact, "20261217T214627Z";
// nothing for a year outside 1000 to 9999.
std::optional<std::string> utc_text(std::int64_t seconds, bool compact) {
    const std::int64_t days = days_of(seconds);
    // Between 0 and 86399 before 1970 as well, because days_of() rounds down.
    const std::int64_t of_day = seconds - days * 86400;
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    civil_day(days, year, month, day);
    // The year is written as two pairs of digits, and the buffer of 24 holds the longest form, 20
    // characters. Other years are left to the callers' fallback.
    if (year < 1000 || year > 9999) {
        return std::nullopt;
    }
    char text[24];
    char* at = text;
    two_digits(at, static_cast<int>(year / 100));
    two_digits(at + 2, static_cast<int>(year % 100));
    at += 4;
    // A separator of 0 marks a part that has none in either form, such as the hour, which follows
    // the T.
    const auto part = [&at, compact](int value, char separator) {
        if (!compact && separator != 0) {
            *at++ = separator;
        }
        two_digits(at, value);
        at += 2;
    };
    part(month, '-');
    part(day, '-');
    *at++ = 'T';
    part(static_cast<int>(of_day / 3600), 0);
    part(static_cast<int>(of_day / 60 % 60), ':');
    part(static_cast<int>(of_day % 60), ':');
    *at++ = 'Z';
    return std::string(text, at);
}

}  // namespace

Date local_day_of(std::int64_t seconds) {
    // Moves the time by the offset and takes the UTC day of the result: 23:00 UTC at an offset of
    // 3600 comes to 86400, the next day.
    if (const auto offset = ZoneDays::current().steady_offset(seconds)) {
        std::int64_t year = 0;
        int month = 0;
        int day = 0;
        civil_day(days_of(seconds + *offset), year, month, day);
        return Date{static_cast<int>(year), month, day};
    }
    // The offset changes during this UTC day, so the C library decides for the exact second.
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&time, &parts);
    return Date{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::int64_t local_noon(Date day) {
    // mktime() would find the same but looks at the zone's file again on
    // every call.
    return ZoneDays::current().noon(days_since_epoch(day));
}

std::string utc_timestamp(std::int64_t seconds) {
    if (auto text = utc_text(seconds, false)) {
        return std::move(*text);
    }
    // Only years outside 1000 to 9999 come this far.
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string compact_utc_timestamp(std::int64_t seconds) {
    if (auto text = utc_text(seconds, true)) {
        return std::move(*text);
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[96];
    // Pads the year to four digits, so 987 is written as 0987.
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<std::int64_t> from_utc_timestamp(std::string_view text) {
    // The form every export writes, read without the C library.
    constexpr std::string_view form = "0000-00-00T00:00:00Z";
    bool plain = text.size() == form.size();
    // A '0' in the form stands for any digit; every other character has to match exactly.
    for (std::size_t at = 0; plain && at < form.size(); ++at) {
        plain = form[at] == '0' ? text[at] >= '0' && text[at] <= '9' : text[at] == form[at];
    }
    if (plain) {
        const auto number = [text](std::size_t at, std::size_t digits) {
            int value = 0;
            for (std::size_t end = at + digits; at < end; ++at) {
                value = value * 10 + (text[at] - '0');
            }
            return value;
        };
        const Date day{number(0, 4), number(5, 2), number(8, 2)};
        const int hour = number(11, 2);
        const int minute = number(14, 2);
        const int second = number(17, 2);
        // Second 60 is let through for leap seconds and runs on into the next minute: 23:59:60
        // gives the same number as 00:00:00 of the next day.
        if (!is_valid(day) || hour > 23 || minute > 59 || second > 60) {
            return std::nullopt;
        }
        return days_since_epoch(day) * 86400 + hour * 3600 + minute * 60 + second;
    }
    // Takes looser spellings, such as one-digit parts: 2026-1-5T7:03:09Z.
    std::tm parts{};
    char zulu = 0;
    char end = 0;
    // sscanf() needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    // Exactly seven values have to be read: an eighth means text after the Z, fewer that a part is
    // missing.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zulu,
                    &end) != 7 ||
        zulu != 'Z' || !is_valid(Date{parts.tm_year, parts.tm_mon, parts.tm_mday}) ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0; the shift comes after the check, which
    // needs the real date. timegm() reads the parts as UTC, where mktime() would take them as
    // local time.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&parts));
}

// Names match exactly, in lower case; an unknown one gives nothing.
std::optional<ExchangeFormat> exchange_format_named(std::string_view name) {
    if (name == "csv") {
        return ExchangeFormat::csv;
    }
    if (name == "ics") {
        return ExchangeFormat::icalendar;
    }
    if (name == "todotxt") {
        return ExchangeFormat::todo_txt;
    }
    if (name == "taskwarrior" || name == "json") {
        return ExchangeFormat::taskwarrior;
    }
    return std::nullopt;
}

std::optional<ExchangeFormat> exchange_format_of_file(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a directory, as in "lists.d/tasks", and
    // the file has no extension.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string extension(path.substr(dot + 1));
    for (char& letter : extension) {
        // tolower() is undefined for negative values other than EOF, which a plain char may hold;
        // hence the cast.
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    if (extension == "csv") {
        return ExchangeFormat::csv;
    }
    if (extension == "ics" || extension == "ical" || extension == "ifb") {
        return ExchangeFormat::icalendar;
    }
    if (extension == "txt") {
        return ExchangeFormat::todo_txt;
    }
    if (extension == "json") {
        return ExchangeFormat::taskwarrior;
    }
    return std::nullopt;
}

// Keeps the whole file's items in memory, sorted by kind.
ReadTasks read_all(TaskReader& reader) {
    ReadTasks result;
    try {
        while (auto item = reader.next()) {
            switch (item->kind) {
                case FileItem::Kind::task:
                    result.tasks.push_back(std::move(item->task));
                    break;
                case FileItem::Kind::skipped:
                    result.skipped.push_back(std::move(item->note));
                    break;
                case FileItem::Kind::kept_aside:
                    result.kept_aside.push_back(std::move(item->note));
                    break;
                case FileItem::Kind::left_out:
                    result.left_out.push_back(std::move(item->note));
                    break;
            }
        }
    } catch (const BrokenFile& broken) {
        // Drops what was read before the break, so the caller gets either the whole file or just
        // the reason.
        result = {};
        result.broken = broken.problem;
    }
    return result;
}

}  // namespace tracker
