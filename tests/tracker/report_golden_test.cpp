// Every ready-made report of a small task file at a fixed day, on pages, as
// kept in tests/tracker/golden/. With TASKWRIGHT_WRITE_GOLDEN set, the
// reports are written there instead, to be read over before they are kept.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/tracker/report_fixture.h"
#include "tracker/reports/report.h"
#include "tracker/reports/report_designs.h"
#include "tracker/reports/report_output.h"
#include "tracker/reports/report_pages.h"

namespace {

using tracker::ReadyReport;

// One row of the table below. The name is both the stem of the golden file and the suffix of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct GoldenCase {
    const char* name;
    ReadyReport report;
    bool with_notes;
};

const GoldenCase golden_cases[] = {
    {"list", ReadyReport::list, false},
    {"list_with_notes", ReadyReport::list, true},
    {"today", ReadyReport::today, false},
    {"week", ReadyReport::week_ahead, false},
    {"month", ReadyReport::month_ahead, false},
    {"overdue", ReadyReport::overdue, false},
    {"finished", ReadyReport::finished, false},
    {"category", ReadyReport::by_category, false},
    {"priority", ReadyReport::by_priority, false},
    {"digest", ReadyReport::notes_digest, false},
    {"summary", ReadyReport::summary, false},
};

std::string golden_path(const std::string& name) {
    // Without the variable the path starts from the current directory, so the tests must then run
    // from the top of the source tree.
    const char* source = std::getenv("VIEWER_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/tracker/golden/" + name + ".txt";
}

void compare_with_golden(const std::string& name, const std::string& utf8) {
    // In write mode the function returns before anything is read or compared. The page check in
    // the calling test has already run by then.
    if (std::getenv("TASKWRIGHT_WRITE_GOLDEN") != nullptr) {
        std::ofstream(golden_path(name), std::ios::binary) << utf8;
        return;
    }
    // Binary on both the write and the read keeps line feeds, form feeds and UTF-8 bytes as they
    // are, so the comparison is byte for byte.
    std::ifstream file(golden_path(name), std::ios::binary);
    // A failed ASSERT leaves only this function, not the test that called it. That is enough here
    // because the call is the test's last statement.
    ASSERT_TRUE(file) << golden_path(name);
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(utf8, golden.str());
}

class GoldenReport : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReport, MatchesTheKeptPages) {
    const GoldenCase& golden = GetParam();
    test_support::TemporaryDirectory folder;
    auto store = tracker::TaskStore::open(folder / "JOBS.TSK", tracker_test::report_today);
    tracker_test::fill_report_fixture(*store);
    tracker::ReportRequest request;
    request.report = golden.report;
    request.with_notes = golden.with_notes;
    // The range runs from January 31 to March 2, 2026, which takes in both finished tasks of the
    // fixture, done on February 22 and March 1.
    request.finished_from = tracker::add_days(tracker_test::report_today, -30);
    request.finished_to = tracker_test::report_today;
    const tracker::ReportContext context{tracker_test::report_today,
                                         tracker::DateFormat::month_day_year};
    const auto body = tracker::make_report(*store, request, context);
    // The pages get the width of the same request the body was laid out with, so headings and
    // lines agree.
    const std::string pages =
        tracker::paged_report(body, {"JOBS.TSK", tracker_test::report_today,
                                     tracker::DateFormat::month_day_year, request.width});
    // Every page holds at most 66 lines and ends with a form feed.
    std::size_t start = 0;
    // Each pass takes one page, from just after the previous form feed to the next. Text left
    // after the last feed finds no other and fails the assertion; when the feed is the final
    // character, start reaches the size and the loop ends.
    while (start < pages.size()) {
        const std::size_t feed = pages.find('\f', start);
        ASSERT_NE(feed, std::string::npos);
        const auto lines = std::count(pages.begin() + static_cast<long>(start),
                                      pages.begin() + static_cast<long>(feed), '\n');
        EXPECT_LE(lines, 66);
        start = feed + 1;
    }
    compare_with_golden(golden.name, pages);
}

INSTANTIATE_TEST_SUITE_P(Reports, GoldenReport, testing::ValuesIn(golden_cases),
                         [](const testing::TestParamInfo<GoldenCase>& golden) {
                             return std::string(golden.param.name);
                         });

// A design of the user's own, saved in the task file under its name and
// called back by it in other letter case.
TEST(ReportDesign, IsKeptInTheTaskFileAndLaysOutItsColumns) {
    test_support::TemporaryDirectory folder;
    auto store = tracker::TaskStore::open(folder / "JOBS.TSK", tracker_test::report_today);
    tracker_test::fill_report_fixture(*store);
    tracker::ReportDesign design;
    // The name mixes accented Latin with Greek that has both forms of small sigma, so finding it
    // by capitals takes more than ASCII case folding.
    design.name = "Friday \u00e9t\u00e9 \u03c3\u03bf\u03c6\u03cc\u03c2";  // été σοφός
    design.columns = {{tracker::ReportField::category, 8},
                      {tracker::ReportField::due, 11},
                      {tracker::ReportField::text, 30}};
    design.sort = tracker::SortSpec{{{tracker::SortField::due, true}}};
    // The fixture spells it CLIENTS, so the filter has to match across letter case. The open
    // status drops the finished HOUSE task about the porch light.
    design.filter.categories = {"clients", "HOUSE"};
    design.filter.status = tracker::StatusFilter::open;
    tracker::save_report_design(*store, design);
    // Letting go of the first store means the design found below comes through a newly opened one,
    // not from anything the first held in memory.
    store.reset();

    store = tracker::TaskStore::open(folder / "JOBS.TSK", tracker_test::report_today);
    // Capital sigma stands for both small forms, so the last letter matches only if the final form
    // folds to the same key.
    const auto found =
        tracker::find_report_design(*store, "FRIDAY \u00c9T\u00c9 \u03a3\u039f\u03a6\u038c\u03a3");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, design);
    tracker::ReportRequest request;
    request.design = found;
    const auto body = tracker::make_report(*store, request,
                                           {tracker_test::report_today, tracker::DateFormat::iso});
    EXPECT_EQ(body.title, design.name);
    // Columns stand two spaces apart: 8 + 2 puts Due at position 10, and 11 + 2 more puts Task at
    // 23, which is also the indent of the wrapped lines below.
    EXPECT_EQ(body.heads, "Category  Due          Task");
    // Latest due date first. Text wraps at words within 30 columns: "Fix the gutter over the back"
    // takes 28, so "door" moves down. The date fills 10 of its 11 columns, leaving one for the
    // mark on the overdue task.
    const std::vector<std::string> expected = {
        "HOUSE     2026-03-11   Fix the gutter over the back",
        "                       door",
        "CLIENTS   2026-03-04   Order lumber for the Hendricks",
        "                       porch, pressure treated,",
        "                       twelve-footers",
        "CLIENTS   2026-02-27!  Send the Miller estimate",
    };
    EXPECT_EQ(body.lines, expected);
}

}  // namespace
