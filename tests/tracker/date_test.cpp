/*
 * Checks how typed text becomes a date, and the arithmetic and formatting that go with it. A table
 * gives each text with the day it is typed on and the format in force, so its results do not
 * depend on the clock; an accepted date is also formatted and parsed again to show that both
 * directions agree. Parsing and arithmetic differ at the ends of the range: a typed step beyond
 * them is refused, while add_days and add_months return the end itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tracker/dates/date.h"

namespace tracker {

// Has to stand in Date's own namespace, outside the unnamed one, because GoogleTest finds it by
// argument-dependent lookup; inside the unnamed namespace it would be missed and a failure would
// print raw bytes.
void PrintTo(const Date& date, std::ostream* out) {
    *out << to_iso(date);
}

namespace {

constexpr auto mdy = DateFormat::month_day_year;
constexpr auto dmy = DateFormat::day_month_year;
constexpr auto iso = DateFormat::iso;

// 13 March 1986 is a Thursday, which the weekday cases rest on: "thu" gives the day itself, "fri"
// the next one, and "wed" goes forward six days to the 19th, not back to the 12th.
constexpr Date thursday{1986, 3, 13};

struct ParseCase {
    const char* text;
    Date today;
    DateFormat format;
    std::optional<Date> expected;  // nothing: refused
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" on " << to_iso(c.today);
}

class ParseDate : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDate, GivesTheDayOrRefuses) {
    const ParseCase& c = GetParam();
    const std::optional<Date> parsed = parse_date(c.text, c.today, c.format);
    EXPECT_EQ(parsed, c.expected);
    if (parsed) {
        EXPECT_TRUE(is_valid(*parsed));
        // Formatting must lose nothing. Even a two-digit year is enough, because the range from
        // 1980 to 2079 is exactly a hundred years and each pair of digits names one year in it: 79
        // can only be 2079 and 80 only 1980.
        EXPECT_EQ(parse_date(format_date(*parsed, c.format), c.today, c.format), parsed);
    }
}

// A step of months keeps the day but shortens it to the month's end: +1m from 31 January gives 28
// February in 1986 and 29 February in 2000. A step of days runs on over the month's end: +20 from
// 13 March uses 18 days to reach the 31st and stops on 2 April. "+1" on last_date is refused
// although add_days(last_date, 1) returns last_date, so the parser cannot simply take the clamped
// result.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseDate,
    testing::Values(
        // A full date in the current format.
        ParseCase{"03/13/86", thursday, mdy, Date{1986, 3, 13}},
        ParseCase{"3/1/86", thursday, mdy, Date{1986, 3, 1}},
        ParseCase{"03/13/1986", thursday, mdy, Date{1986, 3, 13}},
        ParseCase{"13/03/86", thursday, mdy, std::nullopt},
        ParseCase{"04/31/86", thursday, mdy, std::nullopt},
        ParseCase{"03-13-86", thursday, mdy, std::nullopt},
        ParseCase{"03/13", thursday, mdy, std::nullopt},
        ParseCase{"03/13/86/1", thursday, mdy, std::nullopt},
        ParseCase{"03/13/986", thursday, mdy, std::nullopt},
        ParseCase{"003/13/86", thursday, mdy, std::nullopt},
        ParseCase{"13/03/86", thursday, dmy, Date{1986, 3, 13}},
        ParseCase{"03/13/86", thursday, dmy, std::nullopt},
        ParseCase{"1986-03-13", thursday, iso, Date{1986, 3, 13}},
        ParseCase{"86-03-13", thursday, iso, std::nullopt},
        ParseCase{"03/13/86", thursday, iso, std::nullopt},
        // The range's ends and the century window.
        ParseCase{"01/01/80", thursday, mdy, Date{1980, 1, 1}},
        ParseCase{"12/31/79", thursday, mdy, Date{2079, 12, 31}},
        ParseCase{"12/31/99", thursday, mdy, Date{1999, 12, 31}},
        ParseCase{"01/01/00", thursday, mdy, Date{2000, 1, 1}},
        ParseCase{"12/31/1979", thursday, mdy, std::nullopt},
        ParseCase{"01/01/2080", thursday, mdy, std::nullopt},
        ParseCase{"2079-12-31", thursday, iso, Date{2079, 12, 31}},
        ParseCase{"2080-01-01", thursday, iso, std::nullopt},
        ParseCase{"1979-12-31", thursday, iso, std::nullopt},
        // Leap days: 2000 is one, 1985 and 2100 are not (and 2100 is out of range).
        ParseCase{"02/29/84", thursday, mdy, Date{1984, 2, 29}},
        ParseCase{"02/29/00", thursday, mdy, Date{2000, 2, 29}},
        ParseCase{"29/02/00", thursday, dmy, Date{2000, 2, 29}},
        ParseCase{"02/29/85", thursday, mdy, std::nullopt},
        ParseCase{"2100-02-28", thursday, iso, std::nullopt},
        ParseCase{"2100-02-29", thursday, iso, std::nullopt},
        // Words, in either case, spaces around ignored.
        ParseCase{"today", thursday, mdy, thursday}, ParseCase{"  TODAY ", thursday, mdy, thursday},
        ParseCase{"tom", thursday, mdy, Date{1986, 3, 14}},
        ParseCase{"Tomorrow", thursday, mdy, Date{1986, 3, 14}},
        ParseCase{"tom", Date{1986, 2, 28}, mdy, Date{1986, 3, 1}},
        ParseCase{"tom", Date{1984, 2, 28}, mdy, Date{1984, 2, 29}},
        ParseCase{"tom", Date{1999, 12, 31}, mdy, Date{2000, 1, 1}},
        ParseCase{"tom", last_date, mdy, std::nullopt},
        // Weekdays: this one, today if it is today.
        ParseCase{"thu", thursday, mdy, thursday},
        ParseCase{"fri", thursday, mdy, Date{1986, 3, 14}},
        ParseCase{"Sun", thursday, mdy, Date{1986, 3, 16}},
        ParseCase{"monday", thursday, mdy, Date{1986, 3, 17}},
        ParseCase{"WED", thursday, mdy, Date{1986, 3, 19}},
        ParseCase{"mon", Date{1986, 12, 31}, mdy, Date{1987, 1, 5}},
        ParseCase{"fr", thursday, mdy, std::nullopt},
        ParseCase{"thurs", thursday, mdy, std::nullopt},
        // Steps of days, weeks and months.
        ParseCase{"+3", thursday, mdy, Date{1986, 3, 16}},
        ParseCase{"-3", thursday, mdy, Date{1986, 3, 10}}, ParseCase{"+0", thursday, mdy, thursday},
        ParseCase{"+20", thursday, mdy, Date{1986, 4, 2}},
        ParseCase{"+365", thursday, mdy, Date{1987, 3, 13}},
        ParseCase{"+2w", thursday, mdy, Date{1986, 3, 27}},
        ParseCase{"-1W", thursday, mdy, Date{1986, 3, 6}},
        ParseCase{"+1m", thursday, mdy, Date{1986, 4, 13}},
        ParseCase{"+1m", Date{1986, 1, 31}, mdy, Date{1986, 2, 28}},
        ParseCase{"+1m", Date{2000, 1, 31}, mdy, Date{2000, 2, 29}},
        ParseCase{"-1m", Date{2000, 3, 31}, mdy, Date{2000, 2, 29}},
        ParseCase{"+12m", Date{2000, 2, 29}, mdy, Date{2001, 2, 28}},
        ParseCase{"+10m", thursday, mdy, Date{1987, 1, 13}},
        ParseCase{"+1", last_date, mdy, std::nullopt},
        ParseCase{"-1", first_date, mdy, std::nullopt},
        ParseCase{"+1m", Date{2079, 12, 1}, mdy, std::nullopt},
        ParseCase{"+99999", thursday, mdy, std::nullopt},
        ParseCase{"+9999999999", thursday, mdy, std::nullopt},
        ParseCase{"+", thursday, mdy, std::nullopt}, ParseCase{"+w", thursday, mdy, std::nullopt},
        ParseCase{"+3d", thursday, mdy, std::nullopt},
        ParseCase{"+ 3", thursday, mdy, std::nullopt},
        ParseCase{"++3", thursday, mdy, std::nullopt},
        // Ends of the week (Sunday), month and year.
        ParseCase{"eow", thursday, mdy, Date{1986, 3, 16}},
        ParseCase{"eow", Date{1986, 3, 16}, mdy, Date{1986, 3, 16}},
        ParseCase{"eow", Date{1986, 12, 29}, mdy, Date{1987, 1, 4}},
        ParseCase{"eom", thursday, mdy, Date{1986, 3, 31}},
        ParseCase{"eom", Date{1986, 2, 10}, mdy, Date{1986, 2, 28}},
        ParseCase{"EOM", Date{2000, 2, 10}, mdy, Date{2000, 2, 29}},
        ParseCase{"eoy", thursday, mdy, Date{1986, 12, 31}},
        // Anything else.
        ParseCase{"", thursday, mdy, std::nullopt}, ParseCase{"   ", thursday, mdy, std::nullopt},
        ParseCase{"yesterday", thursday, mdy, std::nullopt},
        ParseCase{"next fri", thursday, mdy, std::nullopt},
        ParseCase{"to day", thursday, mdy, std::nullopt}));

TEST(DateHint, ShowsAFormThatIsAcceptedAndFitsTheMessageRow) {
    for (const DateFormat format : {mdy, dmy, iso}) {
        const std::string hint = date_hint(format);
        // date_hint has to quote this very date in the given format. Changing the example in the
        // hint means changing `thursday` too, which moves the expected dates of the table above.
        const std::string example = format_date(thursday, format);
        EXPECT_NE(hint.find(example), std::string::npos) << hint;
        EXPECT_TRUE(parse_date(example, thursday, format).has_value());
        // size() counts bytes, so a character outside ASCII would use up more than one of the 80.
        EXPECT_LE(hint.size(), 80U) << hint;
    }
}

TEST(DateArithmetic, StaysInTheRangeAndShowsTheDay) {
    EXPECT_EQ(add_days(last_date, 1), last_date);
    EXPECT_EQ(add_days(first_date, -1), first_date);
    // The parentheses around the expected date keep the macro from splitting its braces at the
    // commas.
    EXPECT_EQ(add_days(Date{1999, 12, 31}, 1), (Date{2000, 1, 1}));
    EXPECT_EQ(add_months(Date{2000, 1, 31}, 1), (Date{2000, 2, 29}));
    // Seven months after June 2079 is January 2080, past the range, so the result is 31 December
    // 2079 and not the first of a month. The next line does the same downwards: November 1979
    // becomes 1 January 1980.
    EXPECT_EQ(add_months(Date{2079, 6, 1}, 7), last_date);
    EXPECT_EQ(add_months(Date{1980, 6, 1}, -7), first_date);
    // A hundred years of 365 days and 25 leap days, from 1980 to 2076 with 2000 among them, make
    // 36525 days; the distance from the first to the last is one less.
    EXPECT_EQ(days_between(first_date, last_date), 36524);
    // Weekdays are numbered from Monday as 0.
    EXPECT_EQ(weekday(first_date), 1);        // a Tuesday
    EXPECT_EQ(weekday(Date{2000, 1, 1}), 5);  // a Saturday
    EXPECT_EQ(format_day_and_date(thursday, mdy), "Thu 03/13/86");
    EXPECT_EQ(format_day_and_date(thursday, dmy), "Thu 13/03/86");
    EXPECT_EQ(format_date(last_date, iso), "2079-12-31");
    EXPECT_EQ(from_iso(to_iso(Date{2000, 2, 29})), (Date{2000, 2, 29}));
    // Month and day need both digits here, unlike the slash forms of parse_date, which accept
    // "3/1/86".
    EXPECT_EQ(from_iso("1986-3-13"), std::nullopt);
    EXPECT_EQ(from_iso("2100-02-29"), std::nullopt);
    EXPECT_FALSE(is_valid(Date{1985, 2, 29}));
    // This check reads the clock, so it can assert no particular day; it holds while the clock
    // stands between 1980 and 2079.
    EXPECT_TRUE(is_valid(today_local()));
}

}  // namespace
}  // namespace tracker
