// Repeating tasks on the list: the Repeat field, F4, U and deleting.

#include <gtest/gtest.h>

#include "tests/tracker/list_screen_harness.h"
#include "tracker/reports/report.h"
#include "tracker/screens/list_view.h"
#include "tracker/screens/screen_writer.h"

namespace tracker_test {
namespace {

using test_support::operator+;
using test_support::keys;

constexpr console::Key key_f6{0x40, 0};
constexpr console::Key key_space{0x39, ' '};

// Tab from the Task field to the Repeat field: Priority, Category, Due, Repeat.
std::vector<console::Key> to_repeat_field(const std::string& due) {
    // Starts with the cursor in the Task field, where it stands after F2 and the typed text. An
    // empty `due` types nothing, so the Due field stays as the form opened it.
    return keys(key_tab, key_tab, key_tab) + typed(due) + keys(key_tab);
}

// Puts a repeating task into the store without going through the form, so that a test of another
// key does not depend on the Repeat field.
tracker::Task repeating(ListScreenHarness& h, const std::string& text, const std::string& rule,
                        tracker::Date due) {
    tracker::Task task = h.add(text, 3, "HOME", due);
    // The store's change takes the task as it stands and as it should become, so both are kept.
    tracker::Task after = task;
    after.repeat = rule;
    EXPECT_EQ(h.store().change(task, after), tracker::ChangeOutcome::stored);
    // Read from the store again, so that the caller holds the task as stored, with its rule.
    return *h.store().task(task.id);
}

TEST(RepeatScreen, TheRepeatFieldTakesAShortFormAndSaysItBackInWords) {
    ListScreenHarness h;
    // This run ends without Enter, so the form is only looked at. The single task counted after
    // the next run shows that nothing was stored here.
    h.run(keys(key_f2) + typed("Water the plants") + to_repeat_field("today") +
          typed("every 2w on thu"));
    EXPECT_NE(h.row(14).find("Repeat    every 2w on thu"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(15).find("every 2 weeks on Thursday"), std::string::npos) << h.screen_text();

    h.run(keys(key_f2) + typed("Water the plants") + to_repeat_field("today") +
          typed("every 2w on thu 4 times") + keys(key_enter));
    const auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].repeat, "FREQ=WEEKLY;COUNT=4;INTERVAL=2;BYDAY=TH");
    EXPECT_FALSE(tasks[0].repeat_after_done);
    const int row = h.row_of("Water the plants");
    // The row is negative when the text is not on the screen, and must not be used to look up a
    // cell then.
    ASSERT_GE(row, 0);
    EXPECT_EQ(h.shown.cell(row, tracker::repeat_mark_column).character, U'\u221E');

    // Edited again, the field shows the short form.
    h.run(keys(key_f3) + keys(key_tab, key_tab, key_tab, key_tab));
    EXPECT_NE(h.row(14).find("every 2w on thu 4 times"), std::string::npos) << h.screen_text();
}

TEST(RepeatScreen, ARepeatWithoutADueDateOrInNoKnownFormIsRefused) {
    ListScreenHarness h;
    // The rule itself is a known form here, so the missing due date is the one thing to refuse.
    h.run(keys(key_f2) + typed("Pay the rent") + to_repeat_field("") + typed("monthly") +
          keys(key_enter));
    EXPECT_NE(h.screen_text().find("a repeating task needs a due date"), std::string::npos)
        << h.screen_text();
    // Now the due date is there and the form is unknown, so the message has to be the one about
    // forms.
    h.run(keys(key_f2) + typed("Pay the rent") + to_repeat_field("today") + typed("fortnightly") +
          keys(key_enter));
    EXPECT_NE(h.screen_text().find("F1 lists them"), std::string::npos) << h.screen_text();
    // Enter was pressed in both runs, and neither stored a task.
    EXPECT_TRUE(h.tasks().empty());
    // F1 in the Repeat field lists the forms.
    h.run(keys(key_f2) + to_repeat_field("today") + keys(key_f1));
    EXPECT_NE(h.screen_text().find("monthly on last fri"), std::string::npos) << h.screen_text();
}

TEST(RepeatScreen, F4KeepsTheOccurrenceDoneAndMovesOnAndUTakesBothBack) {
    ListScreenHarness h;
    // Two occurrences: the first F4 moves the task on, and a later one meets the last.
    const tracker::Task task = repeating(h, "Weekly report", "FREQ=WEEKLY;COUNT=2", today);
    h.run(keys(key_f4));
    EXPECT_NE(h.row(23).find("next due Thu 03/20/86"), std::string::npos) << h.screen_text();
    auto tasks = h.tasks();
    // One task has become two: the series, which keeps its id and moves on a week, and a new task
    // for the occurrence just done.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].id, task.id);
    EXPECT_EQ(tasks[0].due, (tracker::Date{1986, 3, 20}));
    EXPECT_EQ(tasks[0].repeat, "FREQ=WEEKLY;COUNT=1");
    EXPECT_FALSE(tasks[0].is_done());
    EXPECT_EQ(tasks[1].text, "Weekly report");
    EXPECT_EQ(tasks[1].due, today);
    EXPECT_EQ(tasks[1].done, today);
    // The finished occurrence points to its series by id and carries no rule of its own, so it
    // cannot start repeating itself.
    EXPECT_EQ(tasks[1].series, task.id);
    EXPECT_FALSE(tasks[1].repeats());

    // U in the same run takes back both at once.
    h.run(keys(key_f4) + typed("u"));
    tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].due, (tracker::Date{1986, 3, 20}));  // as the first run left it

    // The last occurrence finishes the series itself.
    h.run(keys(key_f4));
    tasks = h.tasks();
    // Still two: the last occurrence is not split off as a task of its own, since the series has
    // no next date to move to.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_TRUE(tasks[0].is_done() && tasks[1].is_done());
    const auto series = h.store().task(task.id);
    EXPECT_EQ(series->done, today);
    // The due date stays that of the last occurrence once the series is done.
    EXPECT_EQ(series->due, (tracker::Date{1986, 3, 20}));
}

TEST(RepeatScreen, ADoneDateTypedInTheFormFinishesTheOccurrenceDue) {
    ListScreenHarness h;
    // Every three days from 13 March 1986, the harness's today, so the day done and the day due
    // can be told apart in the next date.
    const tracker::Task task = repeating(h, "Water the plants", "FREQ=DAILY;INTERVAL=3", today);
    h.run(keys(key_f3, key_tab, key_tab, key_tab, key_tab, key_tab) + typed("-1") +
          keys(key_enter) + typed("u"));
    // The single task left also lets the next run press the same keys on the same starting state,
    // this time without U.
    EXPECT_EQ(h.tasks().size(), 1u);  // U took back both
    h.run(keys(key_f3, key_tab, key_tab, key_tab, key_tab, key_tab) + typed("-1") +
          keys(key_enter));
    const auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 2u);
    // Three days after the due date, the 13th. Counting from the day done, the 12th, would give
    // the 15th.
    EXPECT_EQ(tasks[0].due, (tracker::Date{1986, 3, 16}));
    EXPECT_FALSE(tasks[0].is_done());
    EXPECT_EQ(tasks[1].done, (tracker::Date{1986, 3, 12}));
    EXPECT_EQ(tasks[1].series, task.id);
}

TEST(RepeatScreen, UndoOfF4LeavesTheTaskAsItWas) {
    ListScreenHarness h;
    const tracker::Task task = repeating(h, "Water the plants", "FREQ=DAILY;INTERVAL=3", today);
    // U goes into the same run as F4, because a new run does not take back what an earlier one
    // did.
    h.run(keys(key_f4) + typed("u"));
    const auto tasks = h.tasks();
    // The finished occurrence that F4 added is gone again, not merely reopened.
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].due, today);
    EXPECT_EQ(tasks[0].repeat, task.repeat);
    EXPECT_FALSE(tasks[0].is_done());
}

TEST(RepeatScreen, DeleteAsksThisOneOrTheWholeSeries) {
    ListScreenHarness h;
    const tracker::Task task = repeating(h, "Pay the rent", "FREQ=MONTHLY", today);
    // The series is now due on 13 April, with March's occurrence kept as done.
    h.run(keys(key_f4));  // one finished occurrence kept
    // The question is left unanswered at the end of this run, and that deletes nothing: both tasks
    // are still there after the next one.
    h.run(keys(key_delete));
    EXPECT_NE(h.row(23).find("T this one, W the whole series"), std::string::npos)
        << h.screen_text();

    h.run(keys(key_delete) + typed("t"));
    auto tasks = h.tasks();
    // Two as before: leaving out an occurrence moves the series on without adding a finished task,
    // unlike F4.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].due, (tracker::Date{1986, 5, 13}));  // April's left out, nothing kept

    h.run(keys(key_delete) + typed("w"));
    // The whole series includes the finished occurrence kept from March, not just the repeating
    // task.
    EXPECT_TRUE(h.tasks().empty());

    h.run(keys(key_delete) + typed("w") + typed("u"));
    EXPECT_TRUE(h.tasks().empty());  // a new run: the deletion before stays
}

TEST(RepeatScreen, DeletingTheLastOneKeepsTheFinishedOccurrences) {
    ListScreenHarness h;
    repeating(h, "Renew the domain", "FREQ=YEARLY;COUNT=2", today);
    // F4 uses up the first of two, so "this one" is now the last. With no date to move on to, the
    // repeating task itself is deleted.
    h.run(keys(key_f4, key_delete) + typed("t"));
    const auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_TRUE(tasks[0].is_done());
    // Today's due date marks it as the first occurrence; the deleted one was due a year later.
    EXPECT_EQ(tasks[0].due, today);
}

// The repeating task deleted alone, its last occurrence open or the series
// finished: its finished occurrences stay as done tasks naming nothing, and
// U links each to it again; a finished occurrence deleted and brought back
// keeps its own link.
TEST(RepeatScreen, DeletingOneOfASeriesAndUndoKeepTheLinks) {
    struct Case {
        const char* name;
        int finished;        // F4s before the delete, of three occurrences
        bool an_occurrence;  // the first finished occurrence deleted, not the repeating task
        // A repeating task still open asks this one or the series, hence "t"; a finished series or
        // a finished occurrence takes a plain "y".
        const char* answer;  // to the delete's question
    };
    const Case cases[] = {
        {"the last occurrence, open", 2, false, "t"},
        {"the series, finished", 3, false, "y"},
        {"a finished occurrence", 2, true, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The series, and the keys that select the task to delete.
        struct Made {
            tracker::TaskId series;
            // The tasks after the F4s and before the delete, against which both outcomes are
            // compared.
            std::vector<tracker::Task> before;
            // The id of the task the delete is to hit: the series, or its first finished
            // occurrence.
            tracker::TaskId gone;
            std::vector<console::Key> select;
        };
        // Builds the same starting state in whichever harness it is given, so that deleting with
        // and without U can each begin from a fresh one.
        const auto make = [&c](ListScreenHarness& h) {
            const tracker::Task task =
                repeating(h, "Renew the domain", "FREQ=YEARLY;COUNT=3", today);
            std::vector<console::Key> finish;
            for (int i = 0; i < c.finished; ++i) {
                finish = finish + keys(key_f4);
            }
            h.run(finish);
            Made made{task.id, h.tasks(), task.id, {}};
            // Three whether F4 was pressed two or three times: two finished occurrences and the
            // series, which the third F4 only marks as done.
            EXPECT_EQ(made.before.size(), 3u);
            // The list's rows are in the store's order, the first selected.
            for (const tracker::Task& shown : made.before) {
                // Stops at the task to delete before adding a key for it, so `select` holds one
                // Down for each row above. A match in the second row gives one Down, in the first
                // none.
                if (c.an_occurrence ? shown.series == task.id : shown.id == task.id) {
                    made.gone = shown.id;
                    break;
                }
                made.select = made.select + keys(key_down);
            }
            return made;
        };

        ListScreenHarness deleted;
        const Made first = make(deleted);
        deleted.run(first.select + keys(key_delete) + typed(c.answer));
        EXPECT_FALSE(deleted.store().task(first.gone));
        for (const tracker::Task& kept : first.before) {
            if (kept.id != first.gone) {
                const auto now = deleted.store().task(kept.id);
                ASSERT_TRUE(now) << kept.id;
                // Deleting the repeating task sets the links to it to 0, so none names a task that
                // is gone. Deleting one occurrence leaves the others' links alone.
                EXPECT_EQ(now->series, c.an_occurrence ? kept.series : 0) << kept.id;
            }
        }

        // A second harness, since the delete and its U have to happen in one run and the first has
        // already deleted for good.
        ListScreenHarness undone;
        const Made second = make(undone);
        undone.run(second.select + keys(key_delete) + typed(c.answer) + typed("u"));
        // The deleted task is not left out here as it was above: it too must be back, under its
        // old id.
        for (const tracker::Task& kept : second.before) {
            const auto now = undone.store().task(kept.id);
            ASSERT_TRUE(now) << kept.id;
            EXPECT_EQ(now->series, kept.series) << kept.id;
            EXPECT_EQ(now->done, kept.done) << kept.id;
        }
    }
}

TEST(RepeatScreen, UndoOfDeletingTheSeriesBringsBackItsFinishedOccurrences) {
    ListScreenHarness h;
    const tracker::Task task = repeating(h, "Pay the rent", "FREQ=MONTHLY", today);
    ASSERT_EQ(h.store().set_notes(task, "Standing order at the bank"),
              tracker::ChangeOutcome::stored);
    // March's and April's occurrences are kept as done, and the series is due on 13 May.
    h.run(keys(key_f4, key_f4));
    // The series comes first in the list, so the second entry is a finished occurrence. It gets
    // notes of its own, to show that each task gets back its own text.
    const tracker::Task occurrence = h.tasks()[1];
    ASSERT_EQ(h.store().set_notes(occurrence, "Paid late"), tracker::ChangeOutcome::stored);
    // Both letters go into one run: W deletes all three tasks, and U has to restore them together.
    h.run(keys(key_delete) + typed("wu"));
    const auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0].id, task.id);
    EXPECT_EQ(tasks[0].due, (tracker::Date{1986, 5, 13}));
    EXPECT_EQ(tasks[0].repeat, "FREQ=MONTHLY");
    EXPECT_EQ(tasks[1].series, task.id);
    EXPECT_EQ(tasks[2].series, task.id);
    // Every row comes back whole, the notes with it.
    EXPECT_EQ(h.store().notes(task.id), "Standing order at the bank");
    EXPECT_EQ(h.store().notes(occurrence.id), "Paid late");
}

// Ends each line with a line break, so a search can span two lines, such as a day's heading and
// the line under it.
std::string report_text(ListScreenHarness& h, tracker::ReadyReport report) {
    tracker::ReportRequest request;
    request.report = report;
    // The span of the finished report, wide enough to hold the harness's today, 13 March 1986.
    request.finished_from = tracker::Date{1986, 3, 1};
    request.finished_to = tracker::Date{1986, 3, 31};
    const auto body = tracker::make_report(h.store(), request, tracker::ReportContext{today});
    std::string text;
    for (const std::string& line : body.lines) {
        text += line + "\n";
    }
    return text;
}

TEST(RepeatScreen, ReportsShowComingOccurrencesOnTheirDaysAndCountASeriesOnce) {
    ListScreenHarness h;
    repeating(h, "Water the plants", "FREQ=DAILY;INTERVAL=2", today);
    // Due on 6 March, so that finishing it moves it to today, into the week the first report
    // covers.
    repeating(h, "Weekly report", "FREQ=WEEKLY", tracker::add_days(today, -7));
    h.run(keys(key_f4));  // the report due a week ago, first in the list, done today

    const std::string week = report_text(h, tracker::ReadyReport::week_ahead);
    // Every second day from today: Thursday, Saturday, Monday, Wednesday.
    for (const std::string day : {"Thu 03/13/86", "Sat 03/15/86", "Mon 03/17/86", "Wed 03/19/86"}) {
        const auto heading = week.find(day);
        ASSERT_NE(heading, std::string::npos) << week;
        // Cuts out just the line under the day's heading. Searching the rest of the report would
        // also find the task under a later day.
        const auto line = week.find('\n', heading) + 1;
        EXPECT_NE(week.substr(line, week.find('\n', line) - line).find("Water the plants"),
                  std::string::npos)
            << day << "\n"
            << week;
    }
    // The days between get a heading too, with a line saying that nothing is due.
    EXPECT_EQ(week.find("Fri 03/14/86\n     nothing due") != std::string::npos, true) << week;
    // The report moved on to today, a week after the one done.
    EXPECT_NE(week.find("Weekly report"), std::string::npos) << week;

    const std::string month = report_text(h, tracker::ReadyReport::month_ahead);
    std::size_t plants = 0;
    // Each search starts one past the last match; from the match itself it would find the same one
    // for ever.
    for (auto at = month.find("Water the plants"); at != std::string::npos;
         at = month.find("Water the plants", at + 1)) {
        ++plants;
    }
    EXPECT_EQ(plants, 15u) << month;  // 30 days, every second one

    const std::string finished = report_text(h, tracker::ReadyReport::finished);
    // The date it was due comes first, then the date it was done, a week later.
    EXPECT_NE(finished.find("03/06/86   03/13/86  HOME        Weekly report"), std::string::npos)
        << finished;
    // Just the occurrence done counts as finished; the series it came from is still open.
    EXPECT_NE(finished.find("1 task finished"), std::string::npos) << finished;

    const std::string summary = report_text(h, tracker::ReadyReport::summary);
    // Two series give two tasks here, however many coming occurrences the month's report lists.
    EXPECT_NE(summary.find("HOME             2         0"), std::string::npos) << summary;
    const std::string by_category = report_text(h, tracker::ReadyReport::by_category);
    // The finished occurrence of the weekly report is left out of these figures: 2 open, 0
    // finished.
    EXPECT_NE(by_category.find("2 tasks: 2 open, 0 finished"), std::string::npos) << by_category;
}

TEST(RepeatScreen, TheFilterFormTellsRepeatingTasksFromOthers) {
    ListScreenHarness h;
    repeating(h, "Water the plants", "FREQ=DAILY", today);
    // The one task without a rule, which the two filters must treat the opposite way.
    h.add("Ring the bank", 5, "", today);
    // Categories, Due, between, and, Finished, Repeating.
    const auto to_repeating = keys(key_f6, key_down, key_down, key_down, key_down, key_down);
    // One Space moves the field from its first setting to repeating tasks, and Enter applies it.
    h.run(to_repeating + keys(key_space, key_enter));
    // A row of 0 or more means the task is listed, a negative one that it is not.
    EXPECT_GE(h.row_of("Water the plants"), 0);
    EXPECT_LT(h.row_of("Ring the bank"), 0);
    EXPECT_NE(h.row(0).find("shown by repeating"), std::string::npos) << h.row(0);
    // The same keys give the other result because the filter was kept from the run before: Space
    // now steps on from repeating to not repeating.
    h.run(to_repeating + keys(key_space, key_enter));
    EXPECT_LT(h.row_of("Water the plants"), 0);
    EXPECT_GE(h.row_of("Ring the bank"), 0);
    EXPECT_NE(h.row(0).find("shown by not repeating"), std::string::npos) << h.row(0);
}

}  // namespace
}  // namespace tracker_test
