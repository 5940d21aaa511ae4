#pragma once

#include <string>

#include "dates/date.h"
#include "store/task_store.h"
#include "view/filter_spec.h"
#include "view/saved_filters.h"

namespace tracker {

// The top row while a filter is set, the filter named in the program's
// title's place: "HOME.TSK  Filter: CLIENTS, open, pri 1-3  Thu 03/13/86
// 23 open, 4 due". The filter gets the room the rest leaves (a long file
// name is cut to twelve characters), a saved filter by its name.
std::string filtered_top_row(const std::string& file_name, Date today, DateFormat format,
                             TaskCounts counts, const FilterSpec& filter, const SavedFilters& saved,
                             std::size_t row_width = 80);

}  // namespace tracker
