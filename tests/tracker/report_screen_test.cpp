// The reports of the task list (F8) driven by scripted keys against the
// in-memory screen: the choice of report and its options, the read-only
// pager, a text file, a stand-in spooler, and the user's own designs.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/tracker/list_screen_harness.h"
#include "tracker/reports/report_designs.h"

namespace {

using namespace tracker_test;
using test_support::operator+;
using test_support::keys;
using tracker::Date;

constexpr console::Key key_f8{0x42, 0};
constexpr console::Key key_page_up{0x49, 0};
const std::string page_rule(80, '\xC4');

// Enough tasks for two pages of 58 lines: "Task 01" to "Task 70".
void add_seventy(ListScreenHarness& h) {
    for (int number = 1; number <= 70; ++number) {
        h.add((number < 10 ? "Task 0" : "Task ") + std::to_string(number), 5);
    }
}

std::vector<console::Key> repeated(console::Key key, int count) {
    return std::vector<console::Key>(static_cast<std::size_t>(count), key);
}

// F8, the list as it stands, and the options form's last row ("To") moved
// `steps` choices on: 0 the screen, 1 the printer, 2 a text file.
std::vector<console::Key> list_report_to(int steps) {
    return keys(key_f8, key_enter, key_up) + repeated(key_right, steps) + keys(key_enter);
}

std::string read_file(const std::string& path) {
    std::stringstream read;
    read << std::ifstream(path).rdbuf();
    return read.str();
}

TEST(ReportScreen, ShowsTheListWithItsHeadingAndPagesOn) {
    ListScreenHarness h;
    add_seventy(h);
    h.run(list_report_to(0));
    EXPECT_EQ(h.row(0).substr(0, 27), " Taskwright 2.0  Task list ") << h.screen_text();
    EXPECT_NE(h.row(0).find("Line 1 of"), std::string::npos);
    EXPECT_EQ(h.row(1).substr(0, 25), "Taskwright 2.0  Task list");
    EXPECT_EQ(h.row(1).substr(74), "Page 1");
    EXPECT_EQ(h.row(2).substr(0, 8), "HOME.TSK");
    EXPECT_NE(h.row(2).find("Thu 03/13/86"), std::string::npos);
    EXPECT_EQ(h.row(4).substr(0, 3), "Pri");
    EXPECT_NE(h.row(6).find("Task 01"), std::string::npos);
    EXPECT_EQ(h.row(24).substr(0, 8), "Esc Back");

    // Two pages on: the form feed after the first page's 58 tasks is a rule,
    // and the second page starts with its heading.
    h.run(list_report_to(0) + keys(key_page_down, key_page_down));
    EXPECT_NE(h.row(0).find("Line 45 of"), std::string::npos) << h.screen_text();
    const int rule = h.row_of(page_rule);
    ASSERT_GT(rule, 0) << h.screen_text();
    EXPECT_NE(h.row(rule - 1).find("Task 58"), std::string::npos);
    EXPECT_EQ(h.row(rule + 1).substr(74), "Page 2");
    EXPECT_EQ(h.row(rule + 2).substr(0, 8), "HOME.TSK");

    // And back a page.
    h.run(list_report_to(0) + keys(key_page_down, key_page_down, key_page_up));
    EXPECT_NE(h.row(0).find("Line 23 of"), std::string::npos);
}

TEST(ReportScreen, EscapeGivesTheListBackAsItWas) {
    ListScreenHarness h;
    add_seventy(h);
    h.run(keys(key_down, key_down));
    const console::Screen before = h.shown;
    h.run(keys(key_down, key_down) + list_report_to(0) + keys(key_page_down, key_escape));
    for (int row = 0; row < console::ScreenSize{}.rows; ++row) {
        for (int column = 0; column < console::ScreenSize{}.columns; ++column) {
            ASSERT_EQ(h.shown.cell(row, column), before.cell(row, column))
                << "row " << row << ", column " << column << "\n"
                << h.screen_text();
        }
    }
    EXPECT_EQ(h.shown.get_cursor().row, before.get_cursor().row);
}

TEST(ReportScreen, WritesATextFileWhole) {
    ListScreenHarness h;
    add_seventy(h);
    const std::string path = h.folder / "LIST.TXT";
    h.run(list_report_to(2) + typed(path) + keys(key_enter));
    EXPECT_NE(h.row(23).find("The report is written to"), std::string::npos) << h.screen_text();
    const std::string written = read_file(path);
    EXPECT_TRUE(written.starts_with("Taskwright 2.0  Task list")) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\f'), 2);
    EXPECT_TRUE(written.ends_with("Task 70\n\f"));

    // A file that cannot be made is told of, and nothing is left behind.
    const std::string nowhere = h.folder / "NO/LIST.TXT";
    h.run(list_report_to(2) + typed(nowhere) + keys(key_enter));
    EXPECT_NE(h.row(23).find("Not written:"), std::string::npos) << h.screen_text();
    EXPECT_FALSE(std::ifstream(nowhere).good());
}

// A stand-in for the system's spooler, first on the PATH: it keeps its
// arguments and the job it was handed.
TEST(ReportScreen, PrintsThroughTheSpoolerAtThePitchOfTheSettings) {
    ListScreenHarness h;
    add_seventy(h);
    const std::string spooler = h.folder / "lp";
    std::ofstream(spooler) << "#!/bin/sh\necho \"$@\" > " << h.folder.path() << "/arguments\ncat > "
                           << h.folder.path() << "/job\n";
    ::chmod(spooler.c_str(), 0755);
    const char* old_path = std::getenv("PATH");
    const std::string kept_path = old_path != nullptr ? old_path : "/usr/bin:/bin";
    ::setenv("PATH", (h.folder.path() + ":" + kept_path).c_str(), 1);
    h.settings.printer = "LPT1";
    h.settings.printer_pitch = 17;
    h.run(list_report_to(1));
    ::setenv("PATH", kept_path.c_str(), 1);

    EXPECT_NE(h.row(23).find("The report went to LPT1"), std::string::npos) << h.screen_text();
    EXPECT_EQ(read_file(h.folder / "arguments"), "-o cpi=17\n");
    const std::string job = read_file(h.folder / "job");
    // Seventeen to the inch: lines of 136.
    const std::string first_line = job.substr(0, job.find('\n'));
    EXPECT_EQ(first_line.size(), 136u);
    EXPECT_TRUE(first_line.ends_with("Page 1"));
}

TEST(ReportScreen, APrinterThatIsAFileTakesTheReportWhole) {
    ListScreenHarness h;
    h.add("Ring the bank", 2);
    h.settings.printer = h.folder / "PRINTER.OUT";
    h.settings.printer_pitch = 12;
    h.run(list_report_to(1));
    const std::string printed = read_file(h.folder / "PRINTER.OUT");
    EXPECT_EQ(printed.substr(0, printed.find('\n')).size(), 96u) << printed;
    EXPECT_NE(printed.find("Ring the bank"), std::string::npos);
}

TEST(ReportScreen, FinishedAsksForTwoDatesTypedInAnyForm) {
    ListScreenHarness h;
    for (const auto& [text, done] : {std::pair{"Filed the taxes", Date{1986, 3, 3}},
                                     std::pair{"Painted the fence", Date{1986, 2, 1}},
                                     std::pair{"Fixed the sink", Date{1986, 3, 12}}}) {
        tracker::Task task = h.add(text, 3);
        tracker::Task finished = task;
        finished.done = done;
        h.store().change(task, finished);
    }
    // Finished is the sixth line; from "3/1/86" to yesterday ("-1").
    h.run(keys(key_f8) + repeated(key_down, 5) + keys(key_enter, key_enter) +
          repeated(key_delete, 10) + typed("3/1/86") + keys(key_enter) + repeated(key_delete, 10) +
          typed("-1") + keys(key_enter));
    const std::string shown = h.screen_text();
    EXPECT_NE(shown.find("Taskwright 2.0  Finished"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Filed the taxes"), std::string::npos);
    EXPECT_NE(shown.find("Fixed the sink"), std::string::npos);
    EXPECT_EQ(shown.find("Painted the fence"), std::string::npos);

    h.run(keys(key_f8) + repeated(key_down, 5) + keys(key_enter, key_enter) +
          repeated(key_delete, 10) + typed("someday") + keys(key_enter));
    EXPECT_NE(h.row(23).find("Dates 1980-2079: "), std::string::npos) << h.screen_text();
}

TEST(ReportScreen, ADesignIsSavedInTheTaskFileAndListedByName) {
    ListScreenHarness h;
    h.add("Ring the bank", 2, "MONEY");
    h.add("Read the paper", 7, "HOME");
    // "Design a report..." is the last line; the fields replace the list's.
    h.run(keys(key_f8, key_end, key_enter) + typed("Calls") + keys(key_enter) +
          repeated(key_delete, 70) + typed("text:30, category:10") + keys(key_enter) +
          keys(key_enter, key_enter) + typed("y"));
    EXPECT_NE(h.row(23).find("The report Calls is saved"), std::string::npos) << h.screen_text();
    const auto design = tracker::find_report_design(h.store(), "CALLS");
    ASSERT_TRUE(design.has_value());
    EXPECT_EQ(design->columns,
              (std::vector<tracker::ReportColumn>{{tracker::ReportField::text, 30},
                                                  {tracker::ReportField::category, 10}}));
    EXPECT_TRUE(design->with_notes);

    // Listed after the nine ready-made reports, and shown in its own columns.
    h.run(keys(key_f8) + repeated(key_down, 10) + keys(key_enter, key_enter));
    EXPECT_EQ(h.row(1).substr(0, 21), "Taskwright 2.0  Calls") << h.screen_text();
    EXPECT_EQ(h.row(4).substr(0, 40), "Task                            Category");
    EXPECT_NE(h.screen_text().find("Ring the bank"), std::string::npos);

    // Fields that do not read as fields are refused, nothing saved.
    h.run(keys(key_f8, key_end, key_enter) + typed("Wrong") + keys(key_enter) +
          repeated(key_delete, 70) + typed("text 30") + keys(key_enter));
    EXPECT_NE(h.row(23).find("Fields as name:width"), std::string::npos) << h.screen_text();
    EXPECT_FALSE(tracker::find_report_design(h.store(), "Wrong").has_value());
}

TEST(ReportScreen, TheReportsMenuShowsItsShortcut) {
    ListScreenHarness h;
    h.run(keys(key_f10, key_right, key_right, key_right));
    EXPECT_NE(h.screen_text().find("Print or show a report  F8"), std::string::npos)
        << h.screen_text();
    EXPECT_NE(h.screen_text().find("Design a report"), std::string::npos);
}

}  // namespace
