#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dates/date.h"
#include "store/task.h"
#include "view/filter_spec.h"
#include "view/sort_spec.h"

namespace tracker {

// The first and last day a due filter lets through, counted from `today`;
// nothing when the filter has no due part.
struct DayRange {
    Date first;
    Date last;
};
std::optional<DayRange> due_range(const FilterSpec& filter, Date today);

// The list as the screen shows it: the positions in `tasks` of the tasks the
// filter lets through, in the sort's order. `notes_matches` holds the ids of
// the tasks whose notes hold the filter's phrase, as the task file answered;
// it is only read when the filter looks in notes.
std::vector<std::size_t> compute_view(const std::vector<Task>& tasks, const SortSpec& sort,
                                      const FilterSpec& filter, Date today,
                                      std::vector<TaskId> notes_matches = {});

// The row of the view that shows the task, if it is in the view.
std::optional<std::size_t> row_of_task(const std::vector<std::size_t>& view,
                                       const std::vector<Task>& tasks, TaskId id);

}  // namespace tracker
