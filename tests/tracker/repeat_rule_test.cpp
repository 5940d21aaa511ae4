/*
 * Takes repeat rules from the text a user types to the due dates they lead to. A typed form is
 * read into an iCalendar rule text and a flag for counting from the day done, shown again as a
 * short form and in words, then put on a task that is finished over and over. The further tests
 * cover the date forms of an end, the forms refused, the occurrences within a range of days and
 * skipping one. The reading is given a fixed Monday as today, so no result hangs on the clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker/repeat/occurrences.h"
#include "tracker/repeat/repeat_rule.h"
#include "tracker/repeat/series.h"

namespace tracker {
namespace {

constexpr Date today{2027, 1, 4};  // a Monday
constexpr auto us = DateFormat::month_day_year;

// Puts the dates on one line with a single space between them, so a whole series is compared in
// one go and a failure prints it in full. No dates give an empty text.
std::string dates_text(const std::vector<Date>& dates) {
    std::string text;
    for (const Date& date : dates) {
        text += (text.empty() ? "" : " ") + to_iso(date);
    }
    return text;
}

// Finishes the task on its due date plus `late` days again and again: the
// due dates it moves to, until the series ends or five are seen.
std::vector<Date> dates_after_finishing(Task task, int late) {
    std::vector<Date> dates;
    while (dates.size() < 5) {
        // The task must have a due date, since it is read here unchecked. A `late` of 10 on a task
        // due 2027-01-20 finishes it on 2027-01-30, and -5 finishes it on 2027-01-15.
        const FinishedOccurrence completion = complete_occurrence(task, add_days(*task.due, late));
        // No separate occurrence means this was the last one: the series itself is now done, and
        // there is no further date to add. A rule with COUNT=3 therefore yields two dates here.
        if (!completion.occurrence) {
            EXPECT_TRUE(completion.series.is_done());
            break;
        }
        // The finished occurrence keeps the date it was due, however late or early it was done.
        // This has to be compared before `task` is replaced, as its due date then moves on.
        EXPECT_EQ(completion.occurrence->due, task.due);
        // The next round works on the series as it was moved, so that a count of occurrences runs
        // down from one round to the next.
        task = completion.series;
        dates.push_back(*task.due);
    }
    return dates;
}

// One typed form with what is expected of it at each stage: the rule read from it, the dates that
// follow, and the two ways of showing it.
struct RepeatCase {
    // May differ from `short_form` in case and length: "every 2 weeks on fri" is shown again as
    // "every 2w on fri".
    std::string typed;
    std::string rrule;
    bool after_done;
    // The first due date, which counts as an occurrence of the rule but is not listed in
    // `next_five`.
    Date due;
    int late;  // days after the due date each one is done
    // Holds fewer than five dates where the rule ends sooner. "weekly until 02/10/27" from
    // 2027-01-20 stops after three, the last day itself included.
    std::string next_five;
    std::string short_form;  // as the field shows the rule again
    std::string words;
};

// The lateness shows what a rule counts from. Weekly, due 2027-12-29 and done three days late,
// still moves to 2028-01-05, a week after the due date. "after 2 weeks", due 2027-01-20 and done
// on the 15th, moves to the 29th, two weeks after it was done, so its dates lie nine days apart.
TEST(RepeatRule, ShortFormsGiveTheRuleAndTheDatesThatFollow) {
    const std::vector<RepeatCase> cases = {
        {"daily",
         "FREQ=DAILY",
         false,
         {2027, 2, 26},
         0,
         "2027-02-27 2027-02-28 2027-03-01 2027-03-02 2027-03-03",
         "daily",
         "every day"},
        {"Weekly",
         "FREQ=WEEKLY",
         false,
         {2027, 12, 29},
         3,
         "2028-01-05 2028-01-12 2028-01-19 2028-01-26 2028-02-02",
         "weekly",
         "every week"},
        // The 31st: months without one are passed over, as iCalendar has it.
        {"monthly",
         "FREQ=MONTHLY",
         false,
         {2027, 1, 31},
         0,
         "2027-03-31 2027-05-31 2027-07-31 2027-08-31 2027-10-31",
         "monthly",
         "every month"},
        {"monthly on last day",
         "FREQ=MONTHLY;BYMONTHDAY=-1",
         false,
         {2028, 1, 31},
         0,
         "2028-02-29 2028-03-31 2028-04-30 2028-05-31 2028-06-30",
         "monthly on last day",
         "every month on the last day"},
        // 29 February comes back in leap years only.
        {"yearly",
         "FREQ=YEARLY",
         false,
         {2028, 2, 29},
         0,
         "2032-02-29 2036-02-29 2040-02-29 2044-02-29 2048-02-29",
         "yearly",
         "every year"},
        {"every 3d",
         "FREQ=DAILY;INTERVAL=3",
         false,
         {2027, 2, 26},
         0,
         "2027-03-01 2027-03-04 2027-03-07 2027-03-10 2027-03-13",
         "every 3d",
         "every 3 days"},
        {"every 2 weeks on fri",
         "FREQ=WEEKLY;INTERVAL=2;BYDAY=FR",
         false,
         {2027, 1, 8},
         1,
         "2027-01-22 2027-02-05 2027-02-19 2027-03-05 2027-03-19",
         "every 2w on fri",
         "every 2 weeks on Friday"},
        // The 30th: February is passed over, and the step of three months kept.
        {"every 3m",
         "FREQ=MONTHLY;INTERVAL=3",
         false,
         {2027, 11, 30},
         0,
         "2028-05-30 2028-08-30 2028-11-30 2029-05-30 2029-08-30",
         "every 3m",
         "every 3 months"},
        {"mon,wed,fri",
         "FREQ=WEEKLY;BYDAY=MO,WE,FR",
         false,
         {2027, 1, 8},
         0,
         "2027-01-11 2027-01-13 2027-01-15 2027-01-18 2027-01-20",
         "mon,wed,fri",
         "every week on Monday, Wednesday and Friday"},
        {"monthly on 15",
         "FREQ=MONTHLY;BYMONTHDAY=15",
         false,
         {2027, 1, 15},
         -2,
         "2027-02-15 2027-03-15 2027-04-15 2027-05-15 2027-06-15",
         "monthly on 15",
         "every month on the 15th"},
        {"monthly on last fri",
         "FREQ=MONTHLY;BYDAY=-1FR",
         false,
         {2027, 1, 29},
         0,
         "2027-02-26 2027-03-26 2027-04-30 2027-05-28 2027-06-25",
         "monthly on last fri",
         "every month on the last Friday"},
        {"monthly on 2nd tue",
         "FREQ=MONTHLY;BYDAY=2TU",
         false,
         {2027, 1, 12},
         0,
         "2027-02-09 2027-03-09 2027-04-13 2027-05-11 2027-06-08",
         "monthly on 2nd tue",
         "every month on the 2nd Tuesday"},
        // Friday to Monday, over the weekend.
        {"weekdays",
         "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
         false,
         {2027, 1, 7},
         0,
         "2027-01-08 2027-01-11 2027-01-12 2027-01-13 2027-01-14",
         "weekdays",
         "every weekday"},
        // Counted from the day it is done: done 10 days late (the 30th of
        // November, three months on, is the end of February), 5 days early.
        {"after 3m",
         "FREQ=MONTHLY;INTERVAL=3",
         true,
         {2027, 1, 20},
         10,
         "2027-04-30 2027-08-10 2027-11-20 2028-02-29 2028-06-10",
         "after 3m",
         "3 months after it is done"},
        {"after 2 weeks",
         "FREQ=WEEKLY;INTERVAL=2",
         true,
         {2027, 1, 20},
         -5,
         "2027-01-29 2027-02-07 2027-02-16 2027-02-25 2027-03-06",
         "after 2w",
         "2 weeks after it is done"},
        // Ends: a last day (in the user's date form), a count of occurrences.
        {"weekly until 02/10/27",
         "FREQ=WEEKLY;UNTIL=20270210",
         false,
         {2027, 1, 20},
         0,
         "2027-01-27 2027-02-03 2027-02-10",
         "weekly until 02/10/27",
         "every week, until 02/10/27"},
        {"every 2w on fri 3 times",
         "FREQ=WEEKLY;COUNT=3;INTERVAL=2;BYDAY=FR",
         false,
         {2027, 1, 8},
         0,
         "2027-01-22 2027-02-05",
         "every 2w on fri 3 times",
         "every 2 weeks on Friday, 3 times"},
        // A rule no short form says is kept and shown as it stands.
        {"freq=monthly;bymonth=1,7;bymonthday=1",
         "FREQ=MONTHLY;BYMONTHDAY=1;BYMONTH=1,7",
         false,
         {2027, 1, 1},
         0,
         "2027-07-01 2028-01-01 2028-07-01 2029-01-01 2029-07-01",
         "FREQ=MONTHLY;BYMONTHDAY=1;BYMONTH=1,7",
         "by the rule FREQ=MONTHLY;BYMONTHDAY=1;BYMONTH=1,7"},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const RepeatReading reading = read_repeat(c.typed, today, us);
        // The checks below read the rule through the optional, so a form that was refused has to
        // stop the test here, with its message.
        ASSERT_TRUE(reading.rule) << reading.message;
        // The rule text has one fixed spelling: capitals, and the parts in a set order whatever
        // order they were typed in. BYMONTHDAY comes before BYMONTH although the last case types
        // them the other way round.
        EXPECT_EQ(reading.rule->rrule, c.rrule);
        EXPECT_EQ(reading.rule->after_done, c.after_done);
        EXPECT_EQ(repeat_short_form(*reading.rule, us), c.short_form);
        EXPECT_EQ(repeat_in_words(*reading.rule, us), c.words);
        // The short form has to read back as the same rule, the flag included, or a rule shown in
        // the field and read again would change.
        EXPECT_EQ(read_repeat(c.short_form, today, us).rule, reading.rule);

        Task task;
        task.id = 7;
        task.text = "Pay the rent";
        task.due = c.due;
        task.repeat = reading.rule->rrule;
        // The text alone does not tell the two kinds apart: "every 3m" and "after 3m" both give
        // FREQ=MONTHLY;INTERVAL=3, and this flag makes the difference.
        task.repeat_after_done = reading.rule->after_done;
        EXPECT_EQ(dates_text(dates_after_finishing(task, c.late)), c.next_five);
    }
}

TEST(RepeatRule, EndsComeInTheUsersDateFormAndAsTheDateFieldsReadThem) {
    const auto iso = read_repeat("daily until 2027-06-30", today, DateFormat::iso);
    ASSERT_TRUE(iso.rule);
    // UNTIL is written as year, month and day without separators, whichever date form the user
    // types.
    EXPECT_EQ(iso.rule->rrule, "FREQ=DAILY;UNTIL=20270630");
    EXPECT_EQ(repeat_short_form(*iso.rule, DateFormat::iso), "daily until 2027-06-30");
    // The day comes first here; read with the month first, 30/06/27 would be no date at all.
    const auto european = read_repeat("weekly until 30/06/27", today, DateFormat::day_month_year);
    ASSERT_TRUE(european.rule);
    EXPECT_EQ(european.rule->rrule, "FREQ=WEEKLY;UNTIL=20270630");
    const auto shorthand = read_repeat("daily until eom", today, us);
    ASSERT_TRUE(shorthand.rule);
    // "eom" is taken from the day given as today, 2027-01-04, and so means 31 January 2027.
    EXPECT_EQ(shorthand.rule->rrule, "FREQ=DAILY;UNTIL=20270131");
}

TEST(RepeatRule, WrongFormsAreRefusedWithTheReason) {
    // Each form is paired with a part of its message, enough to tell which reason was given. A bad
    // date after "until" gets the message about dates, with "Repeat until:" before it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "F1 lists them"},
        {"sometimes", "F1 lists them"},
        {"every", "F1 lists them"},
        {"every 0d", "F1 lists them"},
        {"every 3x", "F1 lists them"},
        {"mon,funday", "F1 lists them"},
        {"weekly 0 times", "count from 1 to 999"},
        {"weekly until 13/45/27", "Repeat until: Dates 1980-2079: 03/13/86"},
        {"monthly on 32", "monthly on 15"},
        {"yearly on 3", "\"on\" goes with weekly and monthly"},
        {"FREQ=HOURLY", "no rule of days"},
        {"FREQ=DAILY;BYHOUR=9", "no rule of days"},
        {"FREQ=NEVER", "no rule of days"},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        const RepeatReading reading = read_repeat(typed, today, us);
        // A refused form leaves no rule behind, and the message alone says why.
        EXPECT_FALSE(reading.rule);
        EXPECT_NE(reading.message.find(message), std::string::npos) << reading.message;
    }
}

TEST(RepeatRule, OccurrencesInARangeFollowTheRuleAndItsEnd) {
    // The due date is the first of the four. From Thursday the 7th they are the 7th and 8th, then
    // over the weekend the 11th and 12th. The range opens on the 4th, yet nothing comes before the
    // due date.
    const RepeatRule weekdays{"FREQ=WEEKLY;COUNT=4;BYDAY=MO,TU,WE,TH,FR", false};
    EXPECT_EQ(dates_text(occurrences_between(weekdays, {2027, 1, 7}, {2027, 1, 4}, {2027, 1, 31})),
              "2027-01-07 2027-01-08 2027-01-11 2027-01-12");
    // Counted from the day it is done: only the date now due is known.
    const RepeatRule after{"FREQ=DAILY", true};
    EXPECT_EQ(dates_text(occurrences_between(after, {2027, 1, 7}, {2027, 1, 4}, {2027, 1, 31})),
              "2027-01-07");
    // Here the range opens after the due date: the 1st to the 3rd are passed over, and both ends
    // of the range are included.
    const RepeatRule daily{"FREQ=DAILY", false};
    EXPECT_EQ(dates_text(occurrences_between(daily, {2027, 1, 1}, {2027, 1, 4}, {2027, 1, 6})),
              "2027-01-04 2027-01-05 2027-01-06");
}

TEST(RepeatRule, SkippingMovesOnWithoutKeepingAnOccurrence) {
    Task task;
    task.due = Date{2027, 1, 8};
    task.repeat = "FREQ=WEEKLY;COUNT=2";
    const auto skipped = skip_occurrence(task, today);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->due, (Date{2027, 1, 15}));
    // The occurrence skipped is used up all the same: of two, one is left.
    EXPECT_EQ(skipped->repeat, "FREQ=WEEKLY;COUNT=1");
    // With one occurrence left there is no date to move on to, so skipping gives nothing.
    EXPECT_FALSE(skip_occurrence(*skipped, today));
}

}  // namespace
}  // namespace tracker
