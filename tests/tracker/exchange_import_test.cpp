// Imports into task files: broken files refused whole with their line, tasks
// left out with their reason, a second import updating instead of adding.

#include <string>

#include <gtest/gtest.h>

#include "tests/tracker/exchange_strings.h"
#include "tests/tracker/task_file_fixture.h"
#include "tracker/exchange/task_exchange.h"

namespace {

using tracker::ExchangeFormat;

// A file that must be refused as a whole, with the line and the reason the report has to give.
// Lines count from 1 and are lines of the file, not records.
struct BrokenFile {
    const char* name;
    ExchangeFormat format;
    std::string bytes;
    std::size_t line;
    const char* reason;
};

// A calendar with components nested `depth` deep inside it.
std::string nested_calendar(std::size_t depth) {
    std::string bytes = "BEGIN:VCALENDAR\r\n";
    for (std::size_t i = 0; i < depth; ++i) {
        bytes += "BEGIN:X\r\n";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        bytes += "END:X\r\n";
    }
    return bytes + "END:VCALENDAR\r\n";
}

const BrokenFile broken_files[] = {
    {"CsvUnclosedQuote", ExchangeFormat::csv,
     "text,notes\r\nfirst,one\r\nsecond,\"open\r\nand on\r\n", 3, "a quoted field is not closed"},
    {"CsvStrayQuote", ExchangeFormat::csv, "text,priority\r\nfirst,1\r\nsec\"ond,2\r\n", 3,
     "a quote inside a field that is not quoted"},
    {"CsvTextAfterQuote", ExchangeFormat::csv, "text\n\"first\"x\n", 2,
     "text after the closing quote of a field"},
    {"CsvFieldCount", ExchangeFormat::csv, "text,priority\nfirst,1\n\"two\nlines\",2\nthird\n", 5,
     "1 fields where the header has 2 (the header is delimited by commas)"},
    {"CsvNoTextColumn", ExchangeFormat::csv, "title,priority\nfirst,1\n", 1,
     "the header row ('title', 'priority') names neither a \"text\" nor a \"uid\" column"},
    {"CsvSemicolonsCountedAgainstTheHeader", ExchangeFormat::csv, "text;priority\nfirst;1;2\n", 2,
     "3 fields where the header has 2 (the header is delimited by semicolons)"},
    {"JsonNotClosed", ExchangeFormat::taskwarrior,
     "[\n{\"description\":\"a\",\"status\":\"pending\"},\n{\"description\":\"b\"\n", 3,
     "an object that is never closed"},
    {"JsonNoObject", ExchangeFormat::taskwarrior, "[\n1\n]\n", 2,
     "an element that is not a task object"},
    {"CsvNotUtf8", ExchangeFormat::csv, "text\nfine\nbad \xFF byte\n", 3,
     "bytes that are not UTF-8"},
    {"TodoNotUtf8", ExchangeFormat::todo_txt, "(A) fine\n(B) bad \xC3\n", 2,
     "bytes that are not UTF-8"},
    {"IcsNoProperty", ExchangeFormat::icalendar,
     "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:a\r\nnonsense\r\nEND:VTODO\r\nEND:VCALENDAR\r\n", 4,
     "a line that is no NAME:VALUE property"},
    {"IcsUnpaired", ExchangeFormat::icalendar,
     "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:a\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", 4,
     "END:VEVENT closes nothing open"},
    {"IcsNotCalendar", ExchangeFormat::icalendar, "BEGIN:VTODO\r\nSUMMARY:a\r\nEND:VTODO\r\n", 1,
     "the file does not begin with a VCALENDAR"},
    {"IcsNestedAMillionDeep", ExchangeFormat::icalendar, nested_calendar(1'000'000), 101,
     "components nested more than 100 deep"},
};

class BrokenImport : public testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenImport, AddsNothingAndNamesTheLine) {
    const BrokenFile& file = GetParam();
    test_support::TemporaryDirectory folder;
    auto store = tracker::TaskStore::open(folder / "tasks.tsk", tracker_test::day_one);
    // With one task already in the store, the count at the end reveals both a task that slipped in
    // and one that got lost.
    store->add(tracker_test::make_task("already there"));
    const tracker::ImportReport report =
        tracker_test::import_string(*store, file.format, file.bytes);
    // Has to stop the test when nothing was reported, since the next lines dereference `broken`.
    ASSERT_TRUE(report.broken);
    EXPECT_EQ(report.broken->line, file.line);
    EXPECT_EQ(report.broken->reason, file.reason);
    EXPECT_EQ(report.added, 0u);
    EXPECT_EQ(store->task_count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenImport, testing::ValuesIn(broken_files),
                         [](const testing::TestParamInfo<BrokenFile>& file) {
                             // GoogleTest makes this part of the test's name, so the names in the
                             // table must be unique and free of spaces and punctuation.
                             return std::string(file.param.name);
                         });

TEST(Import, LeavesOutTasksThatCannotBeStoredAndSaysWhy) {
    test_support::TemporaryDirectory folder;
    auto store = tracker::TaskStore::open(folder / "tasks.tsk", tracker_test::day_one);
    const std::string csv =
        "text,priority,category,due\n"
        "Call the bank,2,money,2026-03-05\n"
        ",3,,\n"
        "Pay the rent,12,,\n"
        "Fix the roof,4,HOUSE,03/05/26\n"
        "" +
        std::string(71, 'a') +
        ",5,,\n"
        "Plant roses,9,ABOUT ELEVEN,\n";
    tracker::ImportOptions options;
    // Only the slash date follows this setting: 03/05/26 becomes 3 May 2026, while 2026-03-05 in
    // the same column stays 5 March.
    options.context.date_format = tracker::DateFormat::day_month_year;
    const auto report = tracker_test::import_string(*store, ExchangeFormat::csv, csv, options);
    // A category that does not fit is altered, not refused: 'ABOUT ELEVEN' loses its space and its
    // eleventh letter and earns a note, while 'money' becomes MONEY without one.
    EXPECT_EQ(
        tracker::describe(report),
        "Added 3, updated 0, unchanged 0, conflicts 0, skipped 3, kept aside 0, left out 0.\n"
        "line 3: skipped: Task: type what is to be done\n"
        "line 4: skipped: priority '12' is not a number from 1 to 9\n"
        "line 6: skipped: Task: up to 70 columns (a wide character takes 2) and 70 characters\n"
        "line 7: category 'ABOUT ELEVEN' stored as ABOUTELEVE\n");
    const auto tasks = store->all_tasks();
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[1].text, "Fix the roof");
    EXPECT_EQ(tasks[1].due, (tracker::Date{2026, 5, 3}));  // the user's day/month/year
    EXPECT_EQ(tasks[0].text, "Call the bank");
    EXPECT_EQ(tasks[0].category, "MONEY");
    EXPECT_EQ(tasks[0].due, (tracker::Date{2026, 3, 5}));
}

class SecondImport : public testing::TestWithParam<ExchangeFormat> {};

// Exported from one file, imported into another twice, changed there and
// exported back: the identities carry every update to the task it came from.
TEST_P(SecondImport, UpdatesTheTasksOfTheFirst) {
    const ExchangeFormat format = GetParam();
    test_support::TemporaryDirectory folder;
    auto first = tracker::TaskStore::open(folder / "first.tsk", tracker_test::day_one);
    const auto roof = first->add(tracker_test::make_task("Fix the roof", 2, "HOUSE"));
    first->set_notes(*first->task(roof.id), "Ask Tom.\nLadder in the shed.");
    first->add(tracker_test::make_task("Call the bank, today", 1, "MONEY"));

    auto second = tracker::TaskStore::open(folder / "second.tsk", tracker_test::day_one);
    const std::string exported = tracker_test::export_string(*first, format, 1'772'000'000);
    auto report = tracker_test::import_string(*second, format, exported);
    EXPECT_EQ(report.added, 2u);
    report = tracker_test::import_string(*second, format, exported);
    EXPECT_EQ(report.added, 0u);
    EXPECT_EQ(report.unchanged, 2u);
    ASSERT_EQ(second->task_count(), 2u);

    auto copy = second->all_tasks();
    // Picks the task by its text, so the test does not rest on the order all_tasks() gives.
    auto roof_copy = copy[0].text == "Fix the roof" ? copy[0] : copy[1];
    EXPECT_EQ(second->notes(roof_copy.id), "Ask Tom.\nLadder in the shed.");
    // change() is given the task as it was read and the task as it should become, so the edit goes
    // into a copy and roof_copy stays as read.
    auto finished = roof_copy;
    finished.done = tracker_test::day(3);
    ASSERT_EQ(second->change(roof_copy, finished), tracker::ChangeOutcome::stored);

    // Only the roof was changed in the second file, so it is the one update on the way back and
    // the bank counts as unchanged.
    report = tracker_test::import_string(*first, format,
                                         tracker_test::export_string(*second, format, 0));
    EXPECT_EQ(report.added, 0u);
    EXPECT_EQ(report.updated, 1u);
    EXPECT_EQ(report.unchanged, 1u);
    // Looking the task up by the id it got at the start shows that the update reached the original
    // and not a new task.
    EXPECT_EQ(first->task(roof.id)->done, tracker_test::day(3));
    EXPECT_EQ(first->task_count(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Formats, SecondImport,
                         testing::Values(ExchangeFormat::csv, ExchangeFormat::icalendar,
                                         ExchangeFormat::todo_txt, ExchangeFormat::taskwarrior));

}  // namespace
