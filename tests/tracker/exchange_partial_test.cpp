// Imports of files that carry part of a task, old copies, and what other
// programs write beyond Taskwright's fields: nothing the file does not carry
// is cleared, an older copy does not win, and what is not modelled goes back
// out as it came.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tracker/exchange_strings.h"
#include "tests/tracker/task_file_fixture.h"
#include "tracker/exchange/task_exchange.h"

namespace {

using tracker::Date;
using tracker::ExchangeFormat;

// The zone the user lives in, for the test's length.
class LocalZone {
public:
    // Copies the current zone before replacing it, since the pointer from getenv may not survive
    // the setenv below.
    explicit LocalZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        setenv("TZ", zone, 1);
        // The C library keeps its own reading of TZ, so tzset is called after each change for
        // local-time conversions to follow it.
        tzset();
    }
    // Runs on an early return from a failed ASSERT too, so the Berlin zone does not leak into
    // later tests in this process.
    ~LocalZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty means TZ was not set at all. That differs from a TZ set to an empty string, so the
    // destructor must unset it in that case.
    std::optional<std::string> old_;
};

class PartialImport : public testing::Test {
protected:
    // Reads the task back after the notes are written, so callers get the state the store holds
    // then, with its id, and not the value handed to add. Callers pass this copy to change as the
    // state they start from.
    tracker::Task stored_task() {
        auto task = tracker_test::make_task("Fix the roof", 2, "HOUSE");
        task.due = Date{2026, 12, 24};
        const auto added = store_->add(task);
        store_->set_notes(*store_->task(added.id), "Ask Tom.");
        return *store_->task(added.id);
    }

    // Cuts the first field out of the first line after the header, so it needs uid to be the first
    // column and the wanted task to be the first one exported. In "uid,...\nabc,Fix..." start is
    // just past the newline and the result is "abc".
    std::string uid_of_first() {
        const std::string csv = tracker_test::export_string(*store_, ExchangeFormat::csv, 0);
        const std::size_t start = csv.find('\n') + 1;
        return csv.substr(start, csv.find(',', start) - start);
    }

    // Declared before store_, so it is destroyed after it: the store is gone before the folder
    // that holds its file.
    test_support::TemporaryDirectory folder_;
    std::unique_ptr<tracker::TaskStore> store_ =
        tracker::TaskStore::open(folder_ / "tasks.tsk", tracker_test::day_one);
};

TEST_F(PartialImport, AbsentColumnsLeaveTheStoredFields) {
    const auto before = stored_task();
    const std::string uid = uid_of_first();
    // The row is matched by its uid and carries text alone. Priority, category, due day and notes
    // have no column here, which must mean "not told" and not "empty".
    const auto report = tracker_test::import_string(*store_, ExchangeFormat::csv,
                                                    "uid,text\n" + uid + ",Fix the whole roof\n");
    EXPECT_EQ(report.updated, 1u);
    const auto after = *store_->task(before.id);
    EXPECT_EQ(after.text, "Fix the whole roof");
    EXPECT_EQ(after.priority, 2);
    EXPECT_EQ(after.category, "HOUSE");
    EXPECT_EQ(after.due, before.due);
    EXPECT_EQ(store_->notes(before.id), "Ask Tom.");
}

TEST_F(PartialImport, AnOlderCopyIsAConflictUnlessTold) {
    const auto before = stored_task();
    // Taken while the task is still open, so this text is older than the change made next.
    const std::string exported = tracker_test::export_string(*store_, ExchangeFormat::csv, 0);
    auto finished = before;
    finished.done = tracker_test::day(2);
    ASSERT_EQ(store_->change(before, finished), tracker::ChangeOutcome::stored);
    // The copy was made before the task was finished: it must not reopen it.
    auto report = tracker_test::import_string(*store_, ExchangeFormat::csv, exported);
    ASSERT_EQ(report.conflicts.size(), 1u);
    EXPECT_EQ(report.conflicts[0].line, 2u);
    EXPECT_EQ(store_->task(before.id)->done, tracker_test::day(2));
    tracker::ImportOptions force;
    // The same text that was refused above is now let through. The finished day is cleared by it,
    // because the export does carry that field, with nothing in it; compare the missing columns in
    // the test before.
    force.older_wins = true;
    report = tracker_test::import_string(*store_, ExchangeFormat::csv, exported, force);
    EXPECT_EQ(report.updated, 1u);
    EXPECT_FALSE(store_->task(before.id)->done);
}

TEST_F(PartialImport, ICalendarKeepsWhatTaskwrightDoesNotModel) {
    // Must stand before the import and last until the final export: both turn a time in UTC into a
    // day in Berlin or back.
    const LocalZone berlin("Europe/Berlin");
    // One event and three VTODO blocks. Two of the blocks share the UID "chore"; the second is a
    // single occurrence, marked by RECURRENCE-ID, and counts as a task of its own, hence "Added 3"
    // below.
    const std::string calendar =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
        "BEGIN:VEVENT\r\nUID:party\r\nDTSTART:20261231T200000Z\r\nSUMMARY:Party\r\nEND:VEVENT\r\n"
        "BEGIN:VTODO\r\nUID:chore\r\nSUMMARY:Water the plants\r\nDTSTART;VALUE=DATE:20261201\r\n"
        "DUE;VALUE=DATE:20261201\r\nRRULE:FREQ=WEEKLY\r\nLOCATION:Kitchen\r\n"
        "CATEGORIES:Home.Kitchen,Chores\r\nX-OTHER-THING:kept\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Water\r\nEND:VALARM\r\n"
        "END:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:chore\r\nRECURRENCE-ID;VALUE=DATE:20261208\r\n"
        "SUMMARY:Water the plants\r\nSTATUS:COMPLETED\r\nCOMPLETED:20261208T090000Z\r\n"
        "END:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:late\r\nSUMMARY:Send the cards\r\nDUE:20261230T233000Z\r\n"
        "STATUS:CANCELLED\r\nLAST-MODIFIED:20261202T100000Z\r\nCATEGORIES:Administration\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n";
    const auto report = tracker_test::import_string(*store_, ExchangeFormat::icalendar, calendar);
    EXPECT_EQ(tracker::describe(report),
              "Added 3, updated 0, unchanged 0, conflicts 0, skipped 0, kept aside 1, left out 0.\n"
              "line 4: kept aside: an event (VEVENT), not imported: Taskwright holds tasks only\n"
              "line 9: category 'Home.Kitchen' stored as HOMEKITCHE\n"
              "line 31: category 'Administration' stored as ADMINISTRA\n");
    // A copy held by the test, so the iterator cards stays usable after the store changes further
    // down.
    const auto tasks = store_->all_tasks();
    ASSERT_EQ(tasks.size(), 3u);
    // A time in UTC is the user's day: 23:30 UTC on the 30th is the 31st in Berlin.
    const auto cards = std::find_if(tasks.begin(), tasks.end(),
                                    [](const auto& task) { return task.text == "Send the cards"; });
    EXPECT_EQ(cards->due, (Date{2026, 12, 31}));
    // This block has no COMPLETED line, so the day comes from LAST-MODIFIED: 10:00 UTC on 2
    // December is 11:00 in Berlin, the same day.
    EXPECT_EQ(cards->done, (Date{2026, 12, 2}));  // cancelled is finished

    const std::string exported =
        tracker_test::export_string(*store_, ExchangeFormat::icalendar, 1'800'000'000);
    // The export must give back the original spellings, not the stored forms: Home.Kitchen and not
    // HOMEKITCHE, and the due time in UTC rather than a bare day. The two categories arrived on
    // one line and are looked for as separate CATEGORIES lines.
    for (const char* kept :
         {"RRULE:FREQ=WEEKLY", "LOCATION:Kitchen", "X-OTHER-THING:kept", "BEGIN:VALARM",
          "CATEGORIES:Home.Kitchen", "CATEGORIES:Chores", "RECURRENCE-ID;VALUE=DATE:20261208",
          "STATUS:CANCELLED", "DUE:20261230T233000Z", "DTSTART;VALUE=DATE:20261201",
          "DUE;VALUE=DATE:20261201", "CATEGORIES:Administration"}) {
        EXPECT_NE(exported.find(kept), std::string::npos) << kept << " in\n" << exported;
    }
    // An event that was kept aside is reported, but does not return in the export.
    EXPECT_EQ(exported.find("VEVENT"), std::string::npos);

    // The same file again changes nothing; a due date moved keeps its time of day.
    EXPECT_EQ(tracker_test::import_string(*store_, ExchangeFormat::icalendar, exported).unchanged,
              3u);
    auto moved = *cards;
    // The due time was 00:30 in Berlin. On 5 January 2027 that is 23:30 UTC on the 4th, as Berlin
    // is one hour ahead in winter, which gives the DUE line expected below.
    moved.due = Date{2027, 1, 5};
    ASSERT_EQ(store_->change(*cards, moved), tracker::ChangeOutcome::stored);
    const std::string again =
        tracker_test::export_string(*store_, ExchangeFormat::icalendar, 1'800'000'000);
    EXPECT_NE(again.find("DUE:20270104T233000Z"), std::string::npos) << again;
}

TEST_F(PartialImport, UndoOfARemovalBringsBackWhatOtherProgramsWrote) {
    // Carries what a stored task has no field for, the X- line and a count of changes already at
    // 7, so a removal that kept the plain task alone would lose them.
    const std::string calendar =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
        "BEGIN:VTODO\r\nUID:chore\r\nSUMMARY:Water the plants\r\nSEQUENCE:7\r\n"
        "X-OTHER-THING:kept\r\nDESCRIPTION:Twice\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    tracker_test::import_string(*store_, ExchangeFormat::icalendar, calendar);
    const std::string before =
        tracker_test::export_string(*store_, ExchangeFormat::icalendar, 1'800'000'000);
    // at(0) throws if the import added nothing, which fails the test here instead of reading past
    // the end.
    const auto task = store_->all_tasks().at(0);
    ASSERT_EQ(store_->remove(task), tracker::ChangeOutcome::stored);
    ASSERT_TRUE(store_->undo());
    EXPECT_EQ(store_->notes(task.id), "Twice");
    const std::string after =
        tracker_test::export_string(*store_, ExchangeFormat::icalendar, 1'800'000'000);
    for (const char* kept : {"UID:chore", "X-OTHER-THING:kept", "DESCRIPTION:Twice"}) {
        EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;
    }
    // Its count of changes goes on from the other program's, one change on.
    EXPECT_NE(before.find("SEQUENCE:7"), std::string::npos) << before;
    // The import by itself left the count at 7, as the line above shows. The removal and its undo
    // together raise it by one, not by two.
    EXPECT_NE(after.find("SEQUENCE:8"), std::string::npos) << after;
    EXPECT_EQ(tracker_test::import_string(*store_, ExchangeFormat::icalendar, after).unchanged, 1u);
}

TEST_F(PartialImport, ICalendarWithoutCategoriesKeepsTheCategory) {
    const auto before = stored_task();
    // The edits below stand in for the other program. If a searched string is not in the export,
    // find gives npos and replace throws, so a changed export format fails the test instead of
    // passing unnoticed. The lengths are those of the searched strings: 18 counts the line's \r\n,
    // so the whole CATEGORIES line goes.
    std::string exported =
        tracker_test::export_string(*store_, ExchangeFormat::icalendar, 1'800'000'000);
    // Another program drops CATEGORIES and changes the text, counting one change.
    exported.replace(exported.find("CATEGORIES:HOUSE\r\n"), 18, "");
    // The higher count marks this copy as newer than the stored task; the new text is to be taken
    // over and not reported as a conflict.
    exported.replace(exported.find("SEQUENCE:1"), 10, "SEQUENCE:2");
    exported.replace(exported.find("SUMMARY:Fix the roof"), 20, "SUMMARY:Fix the barn");
    const auto report = tracker_test::import_string(*store_, ExchangeFormat::icalendar, exported);
    EXPECT_EQ(report.updated, 1u);
    const auto after = *store_->task(before.id);
    EXPECT_EQ(after.text, "Fix the barn");
    EXPECT_EQ(after.category, "HOUSE");
    EXPECT_EQ(after.due, before.due);
}

struct TodoLine {
    const char* name;
    const char* line;
    const char* text;
    // The letter's place in the alphabet, (A) being 1 and (C) being 3; a line without a letter
    // gets 5.
    int priority;
    const char* category;
    std::optional<Date> due;
    // Empty for an open task. The day 2026-03-02 has a special meaning in the test body: finished,
    // on a day that is not compared.
    std::optional<Date> done;
};

const TodoLine todo_lines[] = {
    {"TagsAnywhere", "(C) Pay bill due:2026-12-28 +Bills @home", "Pay bill @home", 3, "BILLS",
     Date{2026, 12, 28}, std::nullopt},
    {"DoneWithoutDate", "x Call Mom", "Call Mom", 5, "", std::nullopt, Date{2026, 3, 2}},
    {"DoneWithBothDates", "x 2026-03-03 2026-03-01 Call Mom", "Call Mom", 5, "", std::nullopt,
     Date{2026, 3, 3}},
    {"NoPriorityIsTheMiddle", "2026-03-01 Read +Books and +Papers", "Read +Books and", 5, "PAPERS",
     std::nullopt, std::nullopt},
    {"LongProjectMadeValid", "(A) Sync +TodoTxtTouch", "Sync", 1, "TODOTXTTOU", std::nullopt,
     std::nullopt},
};

class TodoTxtLine : public testing::TestWithParam<TodoLine> {};

TEST_P(TodoTxtLine, ReadsByTheFormatsRules) {
    const TodoLine& line = GetParam();
    test_support::TemporaryDirectory folder;
    auto store = tracker::TaskStore::open(folder / "tasks.tsk", tracker_test::day_one);
    // The clock's day stands in for a missing completion date.
    const auto report = tracker_test::import_string(*store, ExchangeFormat::todo_txt,
                                                    std::string(line.line) + "\n");
    // Stops here if nothing was added, since front() below needs a task.
    ASSERT_EQ(report.added, 1u) << tracker::describe(report);
    const auto task = store->all_tasks().front();
    EXPECT_EQ(task.text, line.text);
    EXPECT_EQ(task.priority, line.priority);
    EXPECT_EQ(task.category, line.category);
    EXPECT_EQ(task.due, line.due);
    // DoneWithBothDates expects 3 March and is compared exactly. DoneWithoutDate takes its day
    // from the clock, so for it, and for open tasks, the test asks just whether there is a day at
    // all.
    if (line.done && line.done != Date{2026, 3, 2}) {
        EXPECT_EQ(task.done, line.done);
    } else {
        EXPECT_EQ(task.done.has_value(), line.done.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, TodoTxtLine, testing::ValuesIn(todo_lines),
                         [](const testing::TestParamInfo<TodoLine>& line) {
                             return std::string(line.param.name);
                         });

TEST_F(PartialImport, TodoTxtLineWithoutItsUidIsFoundByTextAndDay) {
    const auto before = stored_task();
    std::string exported = tracker_test::export_string(*store_, ExchangeFormat::todo_txt, 0);
    // A program rewrote the line without the uid and marked it done.
    const std::size_t uid = exported.find(" uid:");
    // Skips the four characters of the priority, "(B) ", and cuts the line off before the uid.
    // What remains starts with the day the task was made, so the new line reads "x", the day
    // finished, the day made, then the text.
    exported = "x 2026-03-04 " + exported.substr(4, uid - 4) + "\n";
    const auto report = tracker_test::import_string(*store_, ExchangeFormat::todo_txt, exported);
    EXPECT_EQ(report.added, 0u) << tracker::describe(report);
    EXPECT_EQ(report.updated, 1u);
    ASSERT_EQ(report.changes.size(), 1u);
    // The rewritten line must land on the stored task; a second, finished copy beside the open one
    // is the failure to catch.
    EXPECT_EQ(store_->task_count(), 1u);
    EXPECT_EQ(store_->task(before.id)->done, (Date{2026, 3, 4}));
    EXPECT_EQ(store_->task(before.id)->priority, 2);  // a done line's missing letter
}

// A line rewritten without its uid (as `todo.sh replace` does) is the task
// last exported on that line only where the file around it is still that
// export, and no other line names the task.
struct ReplacedLine {
    const char* name;
    // The exported lines 1 to 3 as the file now holds them: "1", "2", "3"
    // as exported, "R" for line 2 rewritten, "D" for it on another day.
    std::vector<std::string> lines;
    // True where the rewritten line must change the stored task, false where it must be added as a
    // new one.
    bool found;
};

const ReplacedLine replaced_lines[] = {
    {"InPlace", {"1", "R", "3"}, true},
    {"LastLineWithOneNeighbour", {"1", "3", "R"}, false},
    {"MovedAmongOthers", {"R", "1", "3"}, false},
    {"NamedAgainLater", {"1", "R", "3", "2"}, false},
    {"MadeAnotherDay", {"1", "D", "3"}, false},
    {"Alone", {"R"}, false},
    {"AfterABlankLine", {"1", "R", "", "3"}, true},
};

class ReplacedTodoTxtLine : public testing::TestWithParam<ReplacedLine> {
protected:
    test_support::TemporaryDirectory folder_;
    std::unique_ptr<tracker::TaskStore> store_ =
        tracker::TaskStore::open(folder_ / "tasks.tsk", tracker_test::day_one);
};

TEST_P(ReplacedTodoTxtLine, IsTheTaskExportedThereOnlyWhereThatIsSure) {
    // All three get the same defaults, so nothing but the text tells them apart; the check on
    // lines[1] below confirms that the bill is the middle line.
    for (const char* text : {"Call Mom", "Pay the bill", "Read a book"}) {
        store_->add(tracker_test::make_task(text));
    }
    const std::string exported = tracker_test::export_string(*store_, ExchangeFormat::todo_txt, 0);
    std::vector<std::string> lines;
    // Splits at each newline. After the last one start equals the size, which ends the loop.
    for (std::size_t start = 0; start < exported.size();) {
        const std::size_t end = exported.find('\n', start);
        lines.push_back(exported.substr(start, end - start));
        start = end + 1;
    }
    // The indexing below needs three lines, so a different number must stop the test.
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_NE(lines[1].find("Pay the bill"), std::string::npos);
    // With no priority letter in front, the first ten characters are the day the task was made, as
    // in 2001-01-01. "R" keeps that day, so it differs from "D" in nothing else.
    const std::string made = lines[1].substr(0, 10);
    std::string file;
    for (const auto& line : GetParam().lines) {
        if (line == "R") {
            file += made + " Pay the rent";
        } else if (line == "D") {
            file += "2001-01-01 Pay the rent";
        } else if (!line.empty()) {
            // "1" to "3" count from 1 and the vector from 0, so "2" picks lines[1]. An empty entry
            // adds no text and leaves a blank line.
            file += lines[static_cast<std::size_t>(std::stoi(line) - 1)];
        }
        file += "\n";
    }
    const auto report = tracker_test::import_string(*store_, ExchangeFormat::todo_txt, file);
    EXPECT_EQ(report.added, GetParam().found ? 0u : 1u) << tracker::describe(report);
    // Tasks that the file leaves out stay in the store: even for Alone, with a single line, the
    // count is the three old tasks and the new one.
    EXPECT_EQ(store_->task_count(), GetParam().found ? 3u : 4u);
    const auto tasks = store_->all_tasks();
    // A found task has its text overwritten with "Pay the rent", so the old text must be gone;
    // otherwise the bill stays as it was beside the new task.
    const bool bill_kept = std::any_of(
        tasks.begin(), tasks.end(), [](const auto& task) { return task.text == "Pay the bill"; });
    EXPECT_EQ(bill_kept, !GetParam().found);
    EXPECT_EQ(tracker::describe(report).find("last exported on this line") != std::string::npos,
              GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Files, ReplacedTodoTxtLine, testing::ValuesIn(replaced_lines),
                         [](const testing::TestParamInfo<ReplacedLine>& line) {
                             return std::string(line.param.name);
                         });

// The export keeps which task each line held in parts of lines: a line
// rewritten on either side of a part's edge is found by neighbours in both
// parts, and every other line is read as it was.
TEST_F(PartialImport, TodoTxtLinesReplacedAtThePartsEdgeAreFound) {
    constexpr std::size_t part = tracker::TaskStore::exported_lines_part;
    // Fills one part and puts two lines in the next, so that line part + 1, the first of the
    // second part, still has a neighbour after it.
    constexpr std::size_t task_count = part + 2;
    std::string file;
    for (std::size_t n = 1; n <= task_count; ++n) {
        file += "Task " + std::to_string(n) + "\n";
    }
    ASSERT_EQ(tracker_test::import_string(*store_, ExchangeFormat::todo_txt, file).added,
              task_count);
    // The last line of the first part, then the first line of the second. Each round exports anew,
    // because the lines are compared with the last export and the first round changes a text.
    for (const std::size_t replaced : {part, part + 1}) {
        SCOPED_TRACE(replaced);
        const std::string exported =
            tracker_test::export_string(*store_, ExchangeFormat::todo_txt, 0);
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < exported.size();) {
            const std::size_t end = exported.find('\n', start);
            lines.push_back(exported.substr(start, end - start));
            start = end + 1;
        }
        ASSERT_EQ(lines.size(), task_count);
        std::string& line = lines[replaced - 1];
        // Takes what lies between the day made, which is ten characters and a space, and the uid:
        // "Task 7" from a line that holds task 7.
        const std::string text = line.substr(11, line.find(" uid:") - 11);
        line = line.substr(0, 11) + text + " again";  // rewritten without its uid
        std::string rewritten;
        for (const std::string& kept : lines) {
            rewritten += kept + "\n";
        }
        const auto report =
            tracker_test::import_string(*store_, ExchangeFormat::todo_txt, rewritten);
        EXPECT_EQ(report.added, 0u) << tracker::describe(report);
        EXPECT_EQ(report.updated, 1u) << tracker::describe(report);
        // Reading the lines of both parts must not shift or drop one: all but the rewritten line
        // have to match their tasks exactly.
        EXPECT_EQ(report.unchanged, task_count - 1);
        EXPECT_NE(tracker::describe(report).find("last exported on this line"), std::string::npos);
        EXPECT_EQ(store_->task_count(), task_count);
        const auto tasks = store_->all_tasks();
        // Exactly one task may carry the new text; together with the unchanged count above, this
        // rules out a duplicate.
        EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
                                [&text](const auto& task) { return task.text == text + " again"; }),
                  1);
    }
}

TEST_F(PartialImport, CsvIsSafeInSpreadsheetsAndReadsTheirForms) {
    // Spreadsheets take a cell that starts with = or - as a formula. The first text also holds a
    // comma and quotes, so both the apostrophe and the CSV quoting are needed in one field.
    const auto added = store_->add(tracker_test::make_task("=HYPERLINK(\"http://x\",\"y\")"));
    store_->add(tracker_test::make_task("-3 degrees: @cover the roses"));
    const std::string exported = tracker_test::export_string(*store_, ExchangeFormat::csv, 0);
    // The apostrophe goes inside the quoted field and the inner quotes are doubled. The other text
    // has no comma or quote, so it gets the apostrophe alone.
    EXPECT_NE(exported.find(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos)
        << exported;
    EXPECT_NE(exported.find(",'-3 degrees: @cover the roses,"), std::string::npos) << exported;
    // The import must take the apostrophe off again, or both texts would differ from the stored
    // ones and count as updated.
    EXPECT_EQ(tracker_test::import_string(*store_, ExchangeFormat::csv, exported).unchanged, 2u);
    // A spreadsheet's own save: a byte-order mark, semicolons.
    const auto report = tracker_test::import_string(
        *store_, ExchangeFormat::csv,
        "\xEF\xBB\xBFtext;priority;due\r\n'+1 for the idea;3;2026-04-01\r\n");
    EXPECT_EQ(report.added, 1u) << tracker::describe(report);
    EXPECT_EQ(store_->all_tasks().front().text, "+1 for the idea");
    EXPECT_EQ(store_->task(added.id)->text, "=HYPERLINK(\"http://x\",\"y\")");
}

}  // namespace
