#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tracker {

// A calendar day between 01/01/1980 and 12/31/2079, the range task files hold.
struct Date {
    int year = 1980;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to the month's length

    friend auto operator<=>(const Date&, const Date&) = default;
};

// How dates are shown and typed in full (a setting).
enum class DateFormat { month_day_year, day_month_year, iso };

inline constexpr Date first_date{1980, 1, 1};
inline constexpr Date last_date{2079, 12, 31};

bool is_valid(Date date);
int weekday(Date date);                  // 0 Monday to 6 Sunday
Date add_days(Date date, int days);      // clamped to the range
Date add_months(Date date, int months);  // the day kept, or the month's last
int days_between(Date from, Date to);    // to - from, in days

// "03/13/86", "13/03/86" or "1986-03-13".
std::string format_date(Date date, DateFormat format);
// The day shown on the top row: "Thu 03/13/86".
std::string format_day_and_date(Date date, DateFormat format);

// The ISO form the task file stores ("1986-03-13"), and back.
std::string to_iso(Date date);
std::optional<Date> from_iso(std::string_view text);

// What a user types for a date: a full date in `format` (two-digit years
// 80-99 are 19xx, 00-79 20xx), `today`, `tom`, a weekday or its first three
// letters (this one, today if it is today), `+3`/`-3` days, `+2w` weeks,
// `+1m` months, `eom`, `eow` (Sunday), `eoy`. Letters in either case,
// spaces around ignored. Nothing when the text is none of these or the
// date falls outside the range.
std::optional<Date> parse_date(std::string_view text, Date today, DateFormat format);
// The message for a refused date, showing accepted forms.
std::string date_hint(DateFormat format);

// Today on this machine's clock, in local time.
Date today_local();

}  // namespace tracker
