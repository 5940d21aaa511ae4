#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "tracker/reports/report.h"

namespace tracker {

inline constexpr std::size_t page_lines = 66;
// Lines left blank at the foot of a page, over the perforation.
inline constexpr std::size_t foot_lines = 3;

// What every page's heading says besides the title.
struct PageHeading {
    std::string file_name;  // the task file's
    Date today;
    DateFormat format = DateFormat::month_day_year;
    std::size_t width = 80;
};

// The report on pages of 66 lines, each ending with a form feed: the title
// and the page number, the file's name and the day and date, a blank line,
// the column heads and a rule, then the report's lines.
std::string paged_report(const ReportBody& body, const PageHeading& heading);

// The same pages written to `out` as the report's lines come, a page at a
// time, so that a long report is never held whole; finish() ends the last
// page (a report without lines is one page of headings).
class PagedReportStream final : public ReportLines {
public:
    PagedReportStream(std::ostream& out, PageHeading heading)
        : out_(out), heading_(std::move(heading)) {}

    void start(std::string_view title, std::string_view heads) override;
    void line(std::string_view text) override;
    void finish();

private:
    void start_page();

    std::ostream& out_;
    PageHeading heading_;
    std::string title_;
    std::string heads_;
    std::size_t page_ = 0;          // the page begun last; 0 before the first
    std::size_t left_on_page_ = 0;  // lines the page still takes
    bool page_open_ = false;        // begun and not yet ended by its form feed
};

// The report as one run of lines for a pipe or a script: the title, the
// column heads and a rule, the lines; no pages.
std::string plain_report(const ReportBody& body);

}  // namespace tracker
