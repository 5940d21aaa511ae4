/*
 * Turns calendar dates into day counts and back, and builds date arithmetic, formatting and the
 * reading of typed dates on that. Steps in days and weeks go through a serial day number, steps in
 * months through a month index, and both are held to the range from first_date to last_date. When
 * a typed date leads outside that range, parsing gives nullopt, while add_days and add_months stop
 * at the nearer end. parse_date looks at the typed word, or its first character, to pick the
 * helper that reads it. Nothing is kept between calls but constants.
 */
#include "tracker/dates/date.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace tracker {

namespace {

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table unchecked.
int month_length(int year, int month) {
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap(year)) {
        return 29;
    }
    return lengths[static_cast<std::size_t>(month - 1)];
}

bool is_calendar_day(int year, int month, int day) {
    // The month is tested first, so that the short circuit keeps month_length from indexing
    // outside its table.
    return month >= 1 && month <= 12 && day >= 1 && day <= month_length(year, month);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back: the usual
// era-based arithmetic, exact for any year an int holds here.
int to_serial(Date date) {
    // Years are counted from March, so January and February belong to the year before. That puts
    // the leap day at the very end of a year, where it shifts no other month.
    const int year = date.month <= 2 ? date.year - 1 : date.year;
    // Integer division rounds toward zero; taking off 399 first makes it round down for negative
    // years, so year_of_era stays within 0 to 399.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int year_of_era = year - era * 400;
    const int month_from_march = date.month > 2 ? date.month - 3 : date.month + 9;
    // From March the month lengths repeat in groups of five that add up to 153 days (31, 30, 31,
    // 30, 31), and this fraction gives the days before each month: 0 for March, 31 for April, 61
    // for May.
    const int day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 146097 is the number of days in 400 years. The last constant makes 1970-01-01 zero: it has
    // era 4 and day_of_era 135080, and 584388 + 135080 is 719468.
    return era * 146097 + day_of_era - 719468;
}

Date from_serial(int serial) {
    const int shifted = serial + 719468;
    const int era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int day_of_era = shifted - era * 146097;
    // The corrections take out the leap days before dividing by 365. On the last day of an era,
    // 146096, they leave 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
    const int year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int month_from_march = (5 * day_of_year + 2) / 153;
    const int day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    const int month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    // January and February close the March-based year, so they get back the year that to_serial
    // took off.
    const int year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return Date{year, month, day};
}

// Worked out once, so that range checks compare plain integers.
const int first_serial = to_serial(first_date);
const int last_serial = to_serial(last_date);

// The refusing counterpart of add_days, for typed dates: a serial outside the range gives nothing
// instead of the nearest limit.
std::optional<Date> in_range(int serial) {
    if (serial < first_serial || serial > last_serial) {
        return std::nullopt;
    }
    return from_serial(serial);
}

// The date `months` months on, the day kept or the month's last; nothing
// when it leaves the range.
std::optional<Date> months_on(Date date, long long months) {
    // Months are counted from year 0 with January as 0, so year ends need no special case:
    // 2024-01-31 plus one month is 2024 * 12 + 0 + 1 = 24289, which splits into 2024 and month 2,
    // and the day is cut to 29.
    const long long index = static_cast<long long>(date.year) * 12 + (date.month - 1) + months;
    // The limits are whole years, January of the first to December of the last, so this test
    // relies on the range starting and ending on year boundaries.
    if (index < static_cast<long long>(first_date.year) * 12 ||
        index > static_cast<long long>(last_date.year) * 12 + 11) {
        return std::nullopt;
    }
    const int year = static_cast<int>(index / 12);
    const int month = static_cast<int>(index % 12) + 1;
    const int day = date.day < month_length(year, month) ? date.day : month_length(year, month);
    return Date{year, month, day};
}

// Both tables start on Monday, because their indexes must agree with what weekday() returns.
constexpr std::array<std::string_view, 7> weekday_names{
    "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
constexpr std::array<std::string_view, 7> weekday_labels{"Mon", "Tue", "Wed", "Thu",
                                                         "Fri", "Sat", "Sun"};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A run of at most `max_digits` digits, as a number.
std::optional<int> number(std::string_view text, std::size_t max_digits) {
    if (!all_digits(text) || text.size() > max_digits) {
        return std::nullopt;
    }
    int value = 0;
    // The result of from_chars needs no check: the text is all digits, and the callers allow five
    // at most, which fits an int.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Two-digit years: 80-99 are the 1900s, 00-79 the 2000s.
std::optional<int> year_of(std::string_view text) {
    if (text.size() == 2) {
        const int year = *number(text, 2);
        return year >= 80 ? 1900 + year : 2000 + year;
    }
    if (text.size() == 4) {
        return number(text, 4);
    }
    return std::nullopt;
}

// Takes the optionals straight from number and year_of, so one unreadable part refuses the whole
// date, as does a day such as February 30.
std::optional<Date> checked(std::optional<int> year, std::optional<int> month,
                            std::optional<int> day) {
    if (!year || !month || !day) {
        return std::nullopt;
    }
    const Date date{*year, *month, *day};
    return is_valid(date) ? std::optional<Date>{date} : std::nullopt;
}

std::optional<Date> parse_full_date(std::string_view text, DateFormat format) {
    const char separator = format == DateFormat::iso ? '-' : '/';
    const std::size_t first = text.find(separator);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t second = text.find(separator, first + 1);
    // There must be exactly two separators; a third refuses the text.
    if (second == std::string_view::npos || text.find(separator, second + 1) != text.npos) {
        return std::nullopt;
    }
    const std::string_view a = text.substr(0, first);
    const std::string_view b = text.substr(first + 1, second - first - 1);
    const std::string_view c = text.substr(second + 1);
    switch (format) {
        case DateFormat::month_day_year:
            // Day and month may have one digit or two: "3/13/86" splits into "3", "13" and "86".
            return checked(year_of(c), number(a, 2), number(b, 2));
        case DateFormat::day_month_year:
            return checked(year_of(c), number(b, 2), number(a, 2));
        case DateFormat::iso:
            return a.size() == 4 ? checked(number(a, 4), number(b, 2), number(c, 2)) : std::nullopt;
    }
    return std::nullopt;
}

// "+3", "-3", "+2w", "+1m": a step from today. Five digits are more than
// the range holds in days, and keep the arithmetic far from overflow.
std::optional<Date> parse_step(std::string_view text, Date today) {
    // The text must not be empty and must start with its sign, which parse_date has checked.
    const int sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
    char unit = 'd';
    // Days have no letter of their own, so "+3" works but "+3d" fails the digit test below, as
    // does a bare "+" or "+w".
    if (!text.empty() && (text.back() == 'w' || text.back() == 'm')) {
        unit = text.back();
        text.remove_suffix(1);
    }
    const std::optional<int> count = number(text, 5);
    if (!count) {
        return std::nullopt;
    }
    const int amount = sign * *count;
    switch (unit) {
        case 'w':
            return in_range(to_serial(today) + amount * 7);
        case 'm':
            return months_on(today, amount);
        default:
            return in_range(to_serial(today) + amount);
    }
}

std::optional<Date> parse_weekday(std::string_view word, Date today) {
    for (std::size_t index = 0; index < weekday_names.size(); ++index) {
        const std::string_view name = weekday_names[index];
        // Only the full name or its first three letters match, and the word must already be in
        // lower case.
        if (word == name || word == name.substr(0, 3)) {
            // Gives 0 to 6 days ahead, so naming today's weekday means today. On a Friday (4),
            // "wed" (2) gives (2 - 4 + 7) % 7 = 5.
            const int ahead = (static_cast<int>(index) - weekday(today) + 7) % 7;
            return in_range(to_serial(today) + ahead);
        }
    }
    return std::nullopt;
}

std::string two_digits(int value) {
    if (value >= 0 && value <= 99) {  // every day and month: a list prints millions
        return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    }
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%02d", value);
    return buffer.data();
}

}  // namespace

bool is_valid(Date date) {
    return date >= first_date && date <= last_date &&
           is_calendar_day(date.year, date.month, date.day);
}

int weekday(Date date) {
    // 1970-01-01 was a Thursday (3, counting Monday as 0).
    return ((to_serial(date) % 7) + 7 + 3) % 7;
}

Date add_days(Date date, int days) {
    // Added as long long, because a large step could overflow an int before the limits are tested.
    const long long serial = static_cast<long long>(to_serial(date)) + days;
    if (serial < first_serial) {
        return first_date;
    }
    if (serial > last_serial) {
        return last_date;
    }
    return from_serial(static_cast<int>(serial));
}

Date add_months(Date date, int months) {
    if (const auto moved = months_on(date, months)) {
        return *moved;
    }
    // For a starting date within the range, the sign of the step tells which end was passed.
    return months < 0 ? first_date : last_date;
}

int days_between(Date from, Date to) {
    return to_serial(to) - to_serial(from);
}

std::string format_date(Date date, DateFormat format) {
    switch (format) {
        case DateFormat::month_day_year:
            // Two year digits are enough for 1980 to 2079, as year_of turns them back into the
            // same year: 86 into 1986, 07 into 2007.
            return two_digits(date.month) + "/" + two_digits(date.day) + "/" +
                   two_digits(date.year % 100);
        case DateFormat::day_month_year:
            return two_digits(date.day) + "/" + two_digits(date.month) + "/" +
                   two_digits(date.year % 100);
        case DateFormat::iso:
            return to_iso(date);
    }
    return to_iso(date);
}

std::string format_day_and_date(Date date, DateFormat format) {
    return std::string(weekday_labels[static_cast<std::size_t>(weekday(date))]) + " " +
           format_date(date, format);
}

std::string to_iso(Date date) {
    return std::to_string(date.year) + "-" + two_digits(date.month) + "-" + two_digits(date.day);
}

std::optional<Date> from_iso(std::string_view text) {
    // The length is tested first, so the indexing and substr calls stay inside the text. Unlike
    // typed ISO dates, this form needs both digits of month and day.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    return checked(number(text.substr(0, 4), 4), number(text.substr(5, 2), 2),
                   number(text.substr(8, 2), 2));
}

std::optional<Date> parse_date(std::string_view text, Date today, DateFormat format) {
    // Every form is refused when today is out of range, even a full date that does not use it.
    if (!is_valid(today)) {
        return std::nullopt;
    }
    const std::string word = lowered(trimmed(text));
    if (word.empty()) {
        return std::nullopt;
    }
    if (word == "today") {
        return today;
    }
    if (word == "tom" || word == "tomorrow") {
        return in_range(to_serial(today) + 1);
    }
    if (word == "eow") {
        // The week ends on Sunday (6), so on a Sunday this is today.
        return in_range(to_serial(today) + 6 - weekday(today));
    }
    if (word == "eom") {
        // No range check is needed here or for eoy: today is valid, and the range is taken to hold
        // whole years.
        return Date{today.year, today.month, month_length(today.year, today.month)};
    }
    if (word == "eoy") {
        return Date{today.year, 12, 31};
    }
    if (word.front() == '+' || word.front() == '-') {
        return parse_step(word, today);
    }
    if (std::isdigit(static_cast<unsigned char>(word.front())) != 0) {
        return parse_full_date(word, format);
    }
    return parse_weekday(word, today);
}

std::string date_hint(DateFormat format) {
    // The 13 cannot be a month, so the example shows the order of the parts without doubt.
    std::string_view example = "03/13/86";
    if (format == DateFormat::day_month_year) {
        example = "13/03/86";
    } else if (format == DateFormat::iso) {
        example = "1986-03-13";
    }
    return "Dates 1980-2079: " + std::string(example) +
           ", today, tom, fri, +3, -3, +2w, +1m, eow, eom, eoy";
}

Date today_local() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    const Date today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    // A clock outside the range is brought to its nearest end, since parse_date refuses to work
    // from an invalid today.
    if (today < first_date) {
        return first_date;
    }
    return today > last_date ? last_date : today;
}

}  // namespace tracker
