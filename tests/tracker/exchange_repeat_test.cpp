// Repeating tasks through iCalendar and todo.txt, and what calendar
// programs read of them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "exchange_strings.h"
#include "repeat/series.h"
#include "store/task_store.h"
#include "temporary_directory.h"

namespace {

using tracker::Date;
using tracker::ExchangeFormat;
using tracker::Task;
using tracker::TaskStore;

constexpr Date today{2027, 1, 4};
constexpr std::int64_t now = 1798000000;

struct Repeating {
    std::string text;
    Date due;
    std::string rule;
    bool after_done;
};

const std::vector<Repeating> repeating = {
    {"Weekly report", {2027, 1, 8}, "FREQ=WEEKLY;COUNT=4;BYDAY=FR", false},
    {"Change the filter", {2027, 1, 10}, "FREQ=MONTHLY;INTERVAL=3", true},
    {"Standup", {2027, 1, 4}, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", false},
    {"Pay the rent", {2027, 1, 29}, "FREQ=MONTHLY;UNTIL=20271231;BYDAY=-1FR", false},
};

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
    auto store = TaskStore::open(path, today);
    for (const Repeating& r : repeating) {
        Task task;
        task.text = r.text;
        task.due = r.due;
        task.repeat = r.rule;
        task.repeat_after_done = r.after_done;
        store->add(task);
    }
    const Task first = *named(store->all_tasks(), "Weekly report", false);
    const auto completion = tracker::complete_occurrence(first, today);
    EXPECT_TRUE(completion.occurrence);
    store->complete_occurrence(first, completion.series, *completion.occurrence);
    return store;
}

class RepeatExchange : public testing::TestWithParam<ExchangeFormat> {
protected:
    test_support::TemporaryDirectory folder;
};

TEST_P(RepeatExchange, ASeriesComesBackWithItsRuleAndItsFinishedOccurrence) {
    auto source = file_with_series(folder / "A.TSK");
    const std::string file = tracker_test::export_string(*source, GetParam(), now);
    auto target = TaskStore::open(folder / "B.TSK", today);
    const auto report = tracker_test::import_string(*target, GetParam(), file);
    EXPECT_EQ(report.added, 5u) << tracker::describe(report) << file;

    const auto tasks = target->all_tasks();
    const auto sent = source->all_tasks();
    for (const Repeating& r : repeating) {
        SCOPED_TRACE(r.text);
        const Task* task = named(tasks, r.text, false);
        ASSERT_NE(task, nullptr) << file;
        const Task* was = named(sent, r.text, false);
        EXPECT_EQ(task->repeat, was->repeat);
        EXPECT_EQ(task->repeat_after_done, r.after_done);
        EXPECT_EQ(task->due, was->due);
    }
    const Task* finished = named(tasks, "Weekly report", true);
    ASSERT_NE(finished, nullptr) << file;
    EXPECT_EQ(finished->due, (Date{2027, 1, 8}));
    EXPECT_EQ(finished->done, today);
    EXPECT_FALSE(finished->repeats());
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
    const std::string file =
        "Pay the rent due:2027-01-01 rec:+1m\n"
        "Change the filter due:2027-01-10 rec:3m\n"
        "Standup due:2027-01-04 rec:+1b\n"
        "Water the plants due:2027-01-04 rec:2x\n"
        "Stretch rec:1d\n";
    const auto read = tracker_test::read_string(ExchangeFormat::todo_txt, file);
    ASSERT_EQ(read.tasks.size(), 3u);
    EXPECT_EQ(read.tasks[0].incoming.repeat, "FREQ=MONTHLY");
    EXPECT_EQ(read.tasks[0].incoming.repeat_after_done, false);
    EXPECT_EQ(read.tasks[1].incoming.repeat, "FREQ=MONTHLY;INTERVAL=3");
    EXPECT_EQ(read.tasks[1].incoming.repeat_after_done, true);
    EXPECT_EQ(read.tasks[2].incoming.repeat, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
    ASSERT_EQ(read.skipped.size(), 2u);
    EXPECT_EQ(read.skipped[0].line, 4u);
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
    EXPECT_EQ(report.added, 2u) << tracker::describe(report);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_NE(report.skipped[0].reason.find("not a rule of days"), std::string::npos);
    const auto tasks = store->all_tasks();
    const Task* series = named(tasks, "Pay the rent", false);
    const Task* finished = named(tasks, "Pay the rent", true);
    ASSERT_TRUE(series && finished);
    EXPECT_EQ(series->due, (Date{2027, 1, 1}));
    EXPECT_EQ(series->repeat, "FREQ=MONTHLY");
    EXPECT_EQ(finished->due, (Date{2027, 1, 1}));
    EXPECT_EQ(finished->done, (Date{2027, 1, 2}));
    EXPECT_EQ(finished->series, series->id);
}

std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t read = 0;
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
    store->each_outgoing_task("", [&series_uid](const tracker::OutgoingTask& task) {
        if (task.task.text == "Weekly report" && !task.task.is_done()) {
            series_uid = task.uid;
        }
    });
    std::ofstream(folder / "out.ics")
        << tracker_test::export_string(*store, ExchangeFormat::icalendar, now);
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
    std::ofstream(folder / "split.py") << split;
    const std::string python =
        output_of("/usr/bin/python3 " + (folder / "split.py") + " " + folder.path());
    EXPECT_NE(python.find("Weekly report FREQ=WEEKLY;COUNT=3;BYDAY=FR - -"), std::string::npos)
        << python;
    EXPECT_NE(python.find("Change the filter FREQ=MONTHLY;INTERVAL=3 - COMPLETION"),
              std::string::npos)
        << python;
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

}  // namespace
