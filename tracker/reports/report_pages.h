#pragma once

#include <cstddef>
#include <string>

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

// The report as one run of lines for a pipe or a script: the title, the
// column heads and a rule, the lines; no pages.
std::string plain_report(const ReportBody& body);

}  // namespace tracker
