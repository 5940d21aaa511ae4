#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/reports/report.h"
#include "tracker/store/file_settings.h"

namespace tracker {

// The reports of the user's own design that a task file keeps, one line a
// design: "NAME<tab>FIELDS<tab>SORT<tab>FILTER<tab>NOTES", the name escaped,
// the fields "text:40,due:9", the sort and filter as the list keeps them,
// notes "1" or "0". A line that does not read as one is left out.
std::string designs_to_text(const std::vector<ReportDesign>& designs);
std::vector<ReportDesign> designs_from_text(std::string_view text);

// A design's columns as its line keeps them, "text:40,due:9"; nothing for
// text that does not read as columns.
std::string columns_to_text(const std::vector<ReportColumn>& columns);
std::optional<std::vector<ReportColumn>> columns_from_text(std::string_view text);

std::vector<ReportDesign> read_report_designs(FileSettings& settings);
// Saves the design in place of one of the same name (capitals aside), or
// adds it.
void save_report_design(FileSettings& settings, const ReportDesign& design);
std::optional<ReportDesign> find_report_design(FileSettings& settings, std::string_view name);

}  // namespace tracker
