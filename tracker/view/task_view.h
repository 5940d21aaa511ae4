#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/task.h"
#include "tracker/store/task_store.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/sort_spec.h"
#include "tracker/view/task_table.h"

namespace tracker {

// The first and last day a due filter lets through, counted from `today`;
// nothing when the filter has no due part.
struct DayRange {
    Date first;
    Date last;
};
std::optional<DayRange> due_range(const FilterSpec& filter, Date today);

// The filter with what every task is checked against worked out once.
// `notes_matches` holds the ids of the tasks whose notes hold the filter's
// phrase, as the task file answered; it is only read when the filter looks
// in notes.
class TaskFilter {
public:
    TaskFilter(const FilterSpec& filter, Date today, std::vector<TaskId> notes_matches);

    // A removed task passes no filter.
    bool passes(const TaskTable& table, std::size_t position) const;

private:
    bool due_passes(const std::optional<Date>& due) const;
    bool category_passes(std::string_view category) const;
    bool phrase_passes(const TaskTable& table, std::size_t position) const;

    FilterSpec filter_;
    std::optional<DayRange> due_;
    std::vector<TaskId> notes_matches_;
};

// The list as the screen shows it: the positions in `table` of the tasks the
// filter lets through, in the sort's order.
std::vector<std::uint32_t> compute_view(const TaskTable& table, const SortSpec& sort,
                                        const TaskFilter& filter);

// The same for tasks in a list: positions in `tasks`.
std::vector<std::size_t> compute_view(const std::vector<Task>& tasks, const SortSpec& sort,
                                      const FilterSpec& filter, Date today,
                                      std::vector<TaskId> notes_matches = {});

// The counts on the top row once one task changed: `was` as it stood (none
// for a new task), `now` as it stands (none when removed).
TaskCounts counts_after_change(TaskCounts counts, const std::optional<Task>& was,
                               const std::optional<Task>& now, Date today);

// The row of the view that shows the task, if it is in the view.
std::optional<std::size_t> row_of_task(const std::vector<std::size_t>& view,
                                       const std::vector<Task>& tasks, TaskId id);

}  // namespace tracker
