// Repeating tasks through iCalendar and todo.txt, and what calendar
// programs read of them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/support/temporary_directory.h"
#include "tests/tracker/exchange_strings.h"
#include "tracker/repeat/recur_value.h"
#include "tracker/repeat/series.h"
#include "tracker/store/task_store.h"

namespace {

using tracker::Date;
using tracker::ExchangeFormat;
using tracker::Task;
using tracker::TaskStore;

// A Monday, fixed so that the tests do not depend on the clock. The due days below are chosen
// around it, and it is also the day on which the first weekly report is finished.
constexpr Date today{2027, 1, 4};
// Handed to the exports as their present time, so that the same store gives the same file on each
// run.
constexpr std::int64_t now = 1798000000;

// One repeating task as it is before anything is finished: due is the day of its first occurrence.
// With after_done the next occurrence is counted from the day the last was finished, otherwise
// from the day it was due.
struct Repeating {
    std::string text;
    Date due;
    std::string rule;
    bool after_done;
};

// Each row tries another kind of rule: a count that runs down, an interval counted from
// completion, several weekdays, and the last Friday of the month up to an end date. Each due day
// fits its rule: 8 January 2027 is a Friday and 29 January the last Friday of that month. Tests
// look up "Weekly report" by its text, so a new name here must be carried over to them and to
// file_with_series.
const std::vector<Repeating> repeating = {
    {"Weekly report", {2027, 1, 8}, "FREQ=WEEKLY;COUNT=4;BYDAY=FR", false},
    {"Change the filter", {2027, 1, 10}, "FREQ=MONTHLY;INTERVAL=3", true},
    {"Standup", {2027, 1, 4}, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", false},
    {"Pay the rent", {2027, 1, 29}, "FREQ=MONTHLY;UNTIL=20271231;BYDAY=-1FR", false},
};

// A series and its finished occurrences share one text, so done tells them apart. The result is
// the first match, or null, and points into tasks: the vector must outlive it and stay unchanged.
const Task* named(const std::vector<Task>& tasks, const std::string& text, bool done) {
    for (const Task& task : tasks) {
        if (task.text == text && task.is_done() == done) {
            return &task;
        }
    }
    return nullptr;
}

// A file with the repeating tasks, the first finished once.
std::unique_ptr<TaskStore> file_with_series(const std::filesystem::path& path) {
    // Adds the rows in order as unfinished tasks, then finishes the first weekly report, which
    // leaves five tasks in the store: four series and one finished occurrence.
    auto store = TaskStore::open(path, today);
    for (const Repeating& r : repeating) {
        Task task;
        task.text = r.text;
        task.due = r.due;
        task.repeat = r.rule;
        task.repeat_after_done = r.after_done;
        store->add(task);
    }
    // Copied at once, because the pointer from named leads into a temporary vector that is gone at
    // the end of this statement.
    const Task first = *named(store->all_tasks(), "Weekly report", false);
    // The free function works out both halves without touching the store; the store's own method
    // then writes them. The series moves on from 8 to 15 January with COUNT=3 in place of COUNT=4,
    // while the occurrence keeps 8 January and gets today as its done day.
    const auto completion = tracker::complete_occurrence(first, today);
    EXPECT_TRUE(completion.occurrence);
    store->complete_occurrence(first, completion.series, *completion.occurrence);
    return store;
}

// googletest builds a new fixture for each format, so each run starts with an empty folder and the
// store names A.TSK and B.TSK can be used again.
class RepeatExchange : public testing::TestWithParam<ExchangeFormat> {
protected:
    test_support::TemporaryDirectory folder;
};

TEST_P(RepeatExchange, ASeriesComesBackWithItsRuleAndItsFinishedOccurrence) {
    auto source = file_with_series(folder / "A.TSK");
    // Only this string passes from the source store to the target, so whatever the target knows
    // must have been in the file.
    const std::string file = tracker_test::export_string(*source, GetParam(), now);
    auto target = TaskStore::open(folder / "B.TSK", today);
    const auto report = tracker_test::import_string(*target, GetParam(), file);
    // Four series and the one finished occurrence.
    EXPECT_EQ(report.added, 5u) << tracker::describe(report) << file;

    const auto tasks = target->all_tasks();
    const auto sent = source->all_tasks();
    for (const Repeating& r : repeating) {
        SCOPED_TRACE(r.text);
        const Task* task = named(tasks, r.text, false);
        ASSERT_NE(task, nullptr) << file;
        // Rule and due day are compared with the source store, not with the table: for the weekly
        // report the table still says COUNT=4 and 8 January, but finishing one occurrence has
        // changed both.
        const Task* was = named(sent, r.text, false);
        EXPECT_EQ(task->repeat, was->repeat);
        // Finishing an occurrence leaves this flag alone, so the table still holds the right
        // value.
        EXPECT_EQ(task->repeat_after_done, r.after_done);
        EXPECT_EQ(task->due, was->due);
    }
    const Task* finished = named(tasks, "Weekly report", true);
    ASSERT_NE(finished, nullptr) << file;
    // The finished occurrence keeps the day it was due, not the 15 January its series has moved on
    // to.
    EXPECT_EQ(finished->due, (Date{2027, 1, 8}));
    EXPECT_EQ(finished->done, today);
    // It must not carry the rule itself, or the target would hold two weekly series.
    EXPECT_FALSE(finished->repeats());
    // The link to the series is checked for iCalendar alone. Both ids come from the target store,
    // since ids of the source need not match them.
    if (GetParam() == ExchangeFormat::icalendar) {
        EXPECT_EQ(finished->series, named(tasks, "Weekly report", false)->id);
    }
    // Imported again: each known by its identity, nothing added.
    const auto again = tracker_test::import_string(*target, GetParam(), file);
    EXPECT_EQ(again.added, 0u) << tracker::describe(again);
}

INSTANTIATE_TEST_SUITE_P(Formats, RepeatExchange,
                         testing::Values(ExchangeFormat::icalendar, ExchangeFormat::todo_txt),
                         [](const auto& param) {
                             return param.param == ExchangeFormat::icalendar ? "ICalendar"
                                                                             : "TodoTxt";
                         });

TEST(RepeatExchangeTodoTxt, RecTagsReadAsTheirRules) {
    // A plus sign counts from the due day, so rec:+1m gives after_done false, and rec:3m without
    // it gives true. The unit b means business days and becomes a weekly rule over Monday to
    // Friday. The last two lines must be refused: x is no unit, and "Stretch" has a proper rec tag
    // but no due date to count from.
    const std::string file =
        "Pay the rent due:2027-01-01 rec:+1m\n"
        "Change the filter due:2027-01-10 rec:3m\n"
        "Standup due:2027-01-04 rec:+1b\n"
        "Water the plants due:2027-01-04 rec:2x\n"
        "Stretch rec:1d\n";
    // Reads without a store, which shows the parsed fields and the refused lines directly.
    const auto read = tracker_test::read_string(ExchangeFormat::todo_txt, file);
    // Asserted before the indexing below: of five lines three are read and two skipped.
    ASSERT_EQ(read.tasks.size(), 3u);
    EXPECT_EQ(read.tasks[0].incoming.repeat, "FREQ=MONTHLY");
    EXPECT_EQ(read.tasks[0].incoming.repeat_after_done, false);
    EXPECT_EQ(read.tasks[1].incoming.repeat, "FREQ=MONTHLY;INTERVAL=3");
    EXPECT_EQ(read.tasks[1].incoming.repeat_after_done, true);
    EXPECT_EQ(read.tasks[2].incoming.repeat, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
    ASSERT_EQ(read.skipped.size(), 2u);
    EXPECT_EQ(read.skipped[0].line, 4u);
    // The reason quotes the tag, so that the user can find it in the file.
    EXPECT_NE(read.skipped[0].reason.find("rec:2x"), std::string::npos);
    EXPECT_EQ(read.skipped[1].line, 5u);
    EXPECT_NE(read.skipped[1].reason.find("without a due date"), std::string::npos);
}

TEST(RepeatExchangeICalendar, AnOccurrenceFinishedInACalendarProgramIsKept) {
    // A calendar program that marks one occurrence done writes it under the
    // series' UID with RECURRENCE-ID.
    const std::string file =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\n"
        "BEGIN:VTODO\r\nUID:rent\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:Pay the rent\r\n"
        "DTSTART;VALUE=DATE:20270101\r\nRRULE:FREQ=MONTHLY\r\nEND:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:rent\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:Pay the rent\r\n"
        "RECURRENCE-ID;VALUE=DATE:20270101\r\nSTATUS:COMPLETED\r\n"
        "COMPLETED:20270102T100000Z\r\nEND:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:hourly\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:Stretch\r\n"
        "DTSTART:20270101T090000Z\r\nRRULE:FREQ=HOURLY\r\nEND:VTODO\r\n"
        "END:VCALENDAR\r\n";
    test_support::TemporaryDirectory folder;
    auto store = TaskStore::open(folder / "A.TSK", today);
    const auto report = tracker_test::import_string(*store, ExchangeFormat::icalendar, file);
    // Two of the three VTODOs: the monthly series and its finished occurrence. Although these
    // share the UID rent, they become two tasks. The hourly one is skipped, as a task is due on a
    // day and its rule cannot step by hours.
    EXPECT_EQ(report.added, 2u) << tracker::describe(report);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_NE(report.skipped[0].reason.find("not a rule of days"), std::string::npos);
    const auto tasks = store->all_tasks();
    const Task* series = named(tasks, "Pay the rent", false);
    const Task* finished = named(tasks, "Pay the rent", true);
    // Stops here if either is missing, since the lines below follow both pointers.
    ASSERT_TRUE(series && finished);
    // The series has no DUE, so its due day comes from DTSTART, and the finished occurrence does
    // not move it on.
    EXPECT_EQ(series->due, (Date{2027, 1, 1}));
    EXPECT_EQ(series->repeat, "FREQ=MONTHLY");
    // The occurrence has neither DUE nor DTSTART; RECURRENCE-ID says which day of the series it
    // stands for.
    EXPECT_EQ(finished->due, (Date{2027, 1, 1}));
    // Taken from COMPLETED, a day after the occurrence was due.
    EXPECT_EQ(finished->done, (Date{2027, 1, 2}));
    EXPECT_EQ(finished->series, series->id);
}

// Runs the command through the shell and returns its standard output. The exit status is dropped,
// so a failed command shows only in what the caller finds in the text; checked_output is the
// strict form.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t read = 0;
    // fread gives 0 at the end of the output. Appending by count also keeps zero bytes, which
    // would end a C string.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, read);
    }
    ::pclose(pipe);
    return out;
}

// What calendar programs read of the file: python's icalendar library finds
// the rules and the relation, todoman lists the series as repeating and the
// finished occurrence as done.
TEST(RepeatExchangeICalendar, CalendarProgramsReadTheSeriesAndTheFinishedOccurrence) {
    test_support::TemporaryDirectory folder;
    auto store = file_with_series(folder / "A.TSK");
    std::string series_uid;
    // The UID is not part of Task, so it is picked up from the tasks as they go out. The test for
    // is_done matters: the finished occurrence has the same text but another UID.
    store->each_outgoing_task("", [&series_uid](const tracker::OutgoingTask& task) {
        if (task.task.text == "Weekly report" && !task.task.is_done()) {
            series_uid = task.uid;
        }
    });
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before python opens it.
    std::ofstream(folder / "out.ics")
        << tracker_test::export_string(*store, ExchangeFormat::icalendar, now);
    // Must exist before the script runs, because python's open makes files but no folders.
    std::filesystem::create_directories(folder / "vdir/tasks");
    // One VTODO to a file, as a calendar folder holds them.
    const std::string split =
        "import icalendar, sys\n"
        "folder = sys.argv[1]\n"
        "cal = icalendar.Calendar.from_ical(open(folder + '/out.ics', 'rb').read())\n"
        "for n, todo in enumerate(cal.walk('VTODO')):\n"
        "    rel = todo.get('RELATED-TO')\n"
        "    print(todo['SUMMARY'], todo.get('RRULE').to_ical().decode() if todo.get('RRULE') "
        "else '-', rel.params.get('RELTYPE') + ':' + str(rel) if rel else '-', "
        "todo.get('X-TASKWRIGHT-REPEAT-FROM', '-'))\n"
        "    one = icalendar.Calendar()\n"
        "    one.add('prodid', '-//test//test//EN')\n"
        "    one.add('version', '2.0')\n"
        "    one.add_component(todo)\n"
        "    open('%s/vdir/tasks/%d.ics' % (folder, n), 'wb').write(one.to_ical())\n";
    // The script prints one line for each VTODO: summary, rule, relation, and the property that
    // says what the repeat counts from, with a hyphen for each that is missing. The searches below
    // depend on that order and on the single spaces between.
    std::ofstream(folder / "split.py") << split;
    const std::string python =
        output_of("/usr/bin/python3 " + (folder / "split.py") + " " + folder.path());
    // COUNT=3 because one of the four is finished. The two hyphens say that the series points to
    // no other task and counts from its due day.
    EXPECT_NE(python.find("Weekly report FREQ=WEEKLY;COUNT=3;BYDAY=FR - -"), std::string::npos)
        << python;
    EXPECT_NE(python.find("Change the filter FREQ=MONTHLY;INTERVAL=3 - COMPLETION"),
              std::string::npos)
        << python;
    // The finished occurrence has no rule of its own and names the series by its UID.
    EXPECT_NE(python.find("Weekly report - SIBLING:" + series_uid + " -"), std::string::npos)
        << python;

    std::ofstream(folder / "todoman.py")
        << "path = \"" << (folder / "vdir") << "/*\"\n"
        << "date_format = \"%Y-%m-%d\"\ndefault_list = \"tasks\"\n";
    const std::string listed =
        output_of("XDG_CACHE_HOME=" + folder.path() + " todoman --color never --config " +
                  (folder / "todoman.py") + " list --status ANY 2>&1");
    EXPECT_NE(listed.find("2027-01-15 \xE2\x9F\xB3Weekly report"), std::string::npos) << listed;
    EXPECT_NE(listed.find("[X]"), std::string::npos) << listed;
    EXPECT_NE(listed.find("2027-01-08 Weekly report"), std::string::npos) << listed;
}

// Taskwarrior's times are in UTC; the days they fall on are the user's.
class UtcDays : public testing::Test {
protected:
    // Puts the whole process on UTC until TearDown, so that a time in the file falls on the same
    // day wherever the test runs.
    void SetUp() override {
        if (const char* old = std::getenv("TZ")) {
            // Copied into a string, because setenv may make the pointer from getenv invalid.
            old_ = old;
        }
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ now.
        tzset();
    }
    void TearDown() override {
        // Later tests run in the same process, so TZ is put back as it was, or removed if it was
        // not set.
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    test_support::TemporaryDirectory folder;

private:
    // Empty when TZ was not set, which differs from TZ set to an empty text.
    std::optional<std::string> old_;
};

// FIXTURES is a string macro that the build must define. Binary mode keeps the bytes as they are;
// a file that cannot be opened gives an empty string.
std::string fixture(const char* name) {
    std::ifstream in(std::string(FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Finds the series and its finished occurrences together, where named returns just one. The
// pointers lead into tasks and last no longer than it does.
std::vector<const Task*> all_named(const std::vector<Task>& tasks, const std::string& text) {
    std::vector<const Task*> found;
    for (const Task& task : tasks) {
        if (task.text == text) {
            found.push_back(&task);
        }
    }
    return found;
}

// Made by Taskwarrior 2.6 itself (task add ... recur:..., task list, some
// occurrences done or deleted, task export): six recurring parents, their
// occurrences pending, completed and deleted, and a task that does not repeat.
TEST_F(UtcDays, TaskwarriorsRecurringTasksComeInAsOneRepeatingTaskEach) {
    auto store = TaskStore::open(folder / "A.TSK", today);
    const std::string file = fixture("taskwarrior_recurring.json");
    const auto report = tracker_test::import_string(*store, ExchangeFormat::taskwarrior, file);
    // Six series, the task that does not repeat, four finished occurrences.
    EXPECT_EQ(report.added, 11u) << tracker::describe(report);
    EXPECT_EQ(report.kept_aside.size(), 14u) << tracker::describe(report);
    EXPECT_EQ(report.left_out.size(), 1u) << tracker::describe(report);
    EXPECT_TRUE(report.skipped.empty()) << tracker::describe(report);

    // One series as it should arrive; finished is how many done occurrences are stored beside it.
    struct Expected {
        std::string text;
        std::string rule;
        Date due;
        std::size_t finished;
    };
    // The finished counts add up to the four occurrences in the total above: 2 + 1 + 0 + 1 + 0 +
    // 0.
    const std::vector<Expected> expected = {
        {"Pay the rent", "FREQ=MONTHLY", {2027, 1, 1}, 2},
        {"Weekly report", "FREQ=WEEKLY;UNTIL=20270301", {2026, 12, 11}, 1},
        {"Standup", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", {2026, 12, 14}, 0},
        {"Change the filter", "FREQ=MONTHLY;INTERVAL=3", {2027, 1, 8}, 1},
        {"Water the plants", "FREQ=DAILY;INTERVAL=3", {2026, 12, 15}, 0},
        {"Renew the domain", "FREQ=YEARLY", {2027, 2, 1}, 0},
    };
    const auto tasks = store->all_tasks();
    for (const Expected& series : expected) {
        SCOPED_TRACE(series.text);
        const auto found = all_named(tasks, series.text);
        const Task* series_task = named(tasks, series.text, false);
        ASSERT_NE(series_task, nullptr);
        // For the rent this is 3: the series and two finished occurrences. A pending occurrence
        // stored as a task of its own would make it more.
        EXPECT_EQ(found.size(), 1 + series.finished);  // the pending occurrences folded
        EXPECT_EQ(series_task->repeat, series.rule);
        EXPECT_FALSE(series_task->repeat_after_done);
        EXPECT_EQ(series_task->due, series.due);
        for (const Task* task : found) {
            if (task != series_task) {
                EXPECT_TRUE(task->is_done());
                EXPECT_FALSE(task->repeats());
                EXPECT_EQ(task->series, series_task->id);
                // The fixture's occurrences were all completed on 18 December 2026, read as a day
                // in UTC.
                EXPECT_EQ(task->done, (Date{2026, 12, 18}));
            }
        }
    }
    const Task* rent = named(tasks, "Pay the rent", false);
    EXPECT_EQ(rent->priority, 2);
    EXPECT_EQ(rent->category, "HOME");
    EXPECT_FALSE(named(tasks, "Buy milk", false)->repeats());

    // The same file a second time must neither add nor change anything, which also shows that the
    // folded occurrences are recognised again.
    const auto again = tracker_test::import_string(*store, ExchangeFormat::taskwarrior, file);
    EXPECT_EQ(again.added, 0u) << tracker::describe(again);
    EXPECT_EQ(again.updated, 0u) << tracker::describe(again);
    EXPECT_EQ(store->task_count(), tasks.size());
}

TEST(RepeatExchangeTaskwarrior, RecurValuesReadAsTheirRulesAndBack) {
    // written is what the rule becomes on the way back, which need not be the spelling that was
    // read.
    struct Case {
        std::string recur;
        std::string rule;  // "" for none
        std::string written;
    };
    // Different spellings of one rule meet in one written form: quarterly, 3m, 3mo and 1q all come
    // back as 3mo. Here m means months, and minutes are min. Hours, minutes, unknown words and an
    // interval of 0 give no rule.
    const std::vector<Case> cases = {
        {"daily", "FREQ=DAILY", "1d"},
        {"weekly", "FREQ=WEEKLY", "1w"},
        {"biweekly", "FREQ=WEEKLY;INTERVAL=2", "2w"},
        {"monthly", "FREQ=MONTHLY", "1mo"},
        {"quarterly", "FREQ=MONTHLY;INTERVAL=3", "3mo"},
        {"yearly", "FREQ=YEARLY", "1y"},
        {"weekdays", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "weekdays"},
        {"3d", "FREQ=DAILY;INTERVAL=3", "3d"},
        {"2w", "FREQ=WEEKLY;INTERVAL=2", "2w"},
        {"3m", "FREQ=MONTHLY;INTERVAL=3", "3mo"},
        {"3mo", "FREQ=MONTHLY;INTERVAL=3", "3mo"},
        {"1q", "FREQ=MONTHLY;INTERVAL=3", "3mo"},
        {"2y", "FREQ=YEARLY;INTERVAL=2", "2y"},
        {"P2W", "FREQ=WEEKLY;INTERVAL=2", "2w"},
        {"2h", "", ""},
        {"30min", "", ""},
        {"sometimes", "", ""},
        {"0d", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recur);
        const auto rule = tracker::rule_of_recur(c.recur);
        EXPECT_EQ(rule ? rule->rrule : "", c.rule);
        if (rule) {
            EXPECT_EQ(tracker::recur_value(*rule)->value, c.written);
            // Whole means that recur alone carries the rule and nothing is lost.
            EXPECT_TRUE(tracker::recur_value(*rule)->whole);
        }
    }
    // What recur cannot say goes whole in twrrule.
    EXPECT_FALSE(tracker::recur_value({"FREQ=MONTHLY;BYDAY=-1FR", false})->whole);
    // Neither a count nor, below, counting from completion fits into recur. A value still comes
    // back in these cases, and the checks follow it without a test for none. An end date does fit,
    // as Taskwarrior has an until date beside recur.
    EXPECT_FALSE(tracker::recur_value({"FREQ=WEEKLY;COUNT=5", false})->whole);
    EXPECT_FALSE(tracker::recur_value({"FREQ=MONTHLY", true})->whole);
    EXPECT_TRUE(tracker::recur_value({"FREQ=WEEKLY;UNTIL=20270630", false})->whole);
}

// As output_of, but a command that cannot start or does not end with status 0 fails the test. The
// output is returned even then, so the checks that follow can show it.
std::string checked_output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, read);
    }
    // Called after the output is read to its end; closing earlier could cut the command off while
    // it still writes and spoil its status.
    const int status = ::pclose(pipe);
    // The exit status has a meaning only if the command ended by itself, so WIFEXITED is asked
    // first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
    return out;
}

// Taskwright's repeating tasks to Taskwarrior and back: Taskwarrior takes each
// as a recurring task and makes its occurrences, and what it gives back
// comes in as the same series, its occurrences folded in, nothing doubled.
TEST_F(UtcDays, RepeatingTasksGoThroughTaskwarriorAndComeBackTheSame) {
    // The real program is optional: without it the test counts as skipped, not failed, and
    // GTEST_SKIP leaves the test at once.
    if (std::system("command -v task >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "taskwarrior is not installed";
    }
    auto source = file_with_series(folder / "A.TSK");
    const std::string data = folder / "taskdata";
    std::filesystem::create_directories(data);
    // With confirmation off Taskwarrior does not stop to ask a question that nobody would answer.
    std::ofstream(data + "/rc") << "data.location=" << data
                                << "\nconfirmation=off\nverbose=nothing\n";
    // Both variables point into the temporary folder, which keeps the user's own tasks out of the
    // test. The space at the end separates the subcommands added below.
    const std::string taskwarrior = "TASKRC=" + data + "/rc TASKDATA=" + data + " task ";
    std::ofstream(folder / "out.json")
        << tracker_test::export_string(*source, ExchangeFormat::taskwarrior, now);
    checked_output(taskwarrior + "import " + (folder / "out.json") + " 2>&1");
    // A report makes the occurrences of the recurring tasks.
    checked_output(taskwarrior + "rc.recurrence.limit=2 list >/dev/null 2>&1; true");
    const std::string back = checked_output(taskwarrior + "export");
    EXPECT_NE(back.find("\"recur\":\"1w\""), std::string::npos) << back;
    // Only a generated occurrence names a parent. Without this check the test could pass with no
    // occurrences made and nothing folded.
    EXPECT_NE(back.find("\"parent\":"), std::string::npos) << back;

    auto target = TaskStore::open(folder / "B.TSK", today);
    const auto report = tracker_test::import_string(*target, ExchangeFormat::taskwarrior, back);
    EXPECT_TRUE(report.skipped.empty()) << tracker::describe(report);
    const auto tasks = target->all_tasks();
    const auto sent = source->all_tasks();
    // Five on both sides; an occurrence that was not folded into its series would make the target
    // larger.
    EXPECT_EQ(tasks.size(), sent.size()) << tracker::describe(report) << back;
    for (const Repeating& r : repeating) {
        SCOPED_TRACE(r.text);
        const Task* task = named(tasks, r.text, false);
        const Task* was = named(sent, r.text, false);
        ASSERT_NE(task, nullptr) << back;
        // Compared with the source store for the same reason as in the first test: the weekly
        // report has moved on since the table was written.
        EXPECT_EQ(task->repeat, was->repeat);
        EXPECT_EQ(task->repeat_after_done, was->repeat_after_done);
        EXPECT_EQ(task->due, was->due);
    }
    const Task* finished = named(tasks, "Weekly report", true);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->series, named(tasks, "Weekly report", false)->id);
}

}  // namespace
