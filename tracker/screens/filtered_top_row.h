#pragma once

#include <cstddef>
#include <string>

#include "tracker/dates/date.h"
#include "tracker/store/task_store.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/saved_filters.h"

namespace tracker {

// The top row while a filter is set: the program, the file, how many tasks
// the filter shows and the filter, then the day and the file's counts:
// "Taskwright 2.0  HOME.TSK  2 shown by CLIENTS, open  Thu 03/13/86  23 open,
// 4 due". The filter gets the room the rest leaves (a long file name is cut
// to twelve characters), a saved filter by its name. While the tasks shown
// are still counted, the count so far is marked: "120+ shown by".
struct ShownCount {
    std::size_t tasks = 0;
    bool counted = true;
};
std::string filtered_top_row(const std::string& file_name, Date today, DateFormat format,
                             TaskCounts counts, ShownCount shown, const FilterSpec& filter,
                             const SavedFilters& saved, std::size_t row_width = 80);

}  // namespace tracker
