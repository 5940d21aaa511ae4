#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dates/date.h"
#include "store/task_store.h"
#include "view/filter_spec.h"
#include "view/sort_spec.h"

namespace tracker {

// The list in a sort order or under a filter other than the task file's own
// order. Only the ids of the tasks in it are kept, in order (800 KB at
// 100,000 tasks); the rows on the screen are read by id.
class ViewRows {
public:
    // Works the list out afresh from the task file.
    void compute(TaskStore& store, const SortSpec& sort, const FilterSpec& filter, Date today);

    std::size_t size() const { return ids_.size(); }
    std::optional<std::size_t> index_of(TaskId id) const;
    // The tasks from `first` on, at most `count`; a task another program
    // removed since is left out.
    std::vector<Task> rows(TaskStore& store, std::size_t first, std::size_t count) const;

private:
    std::vector<TaskId> ids_;
};

// True when the order and filter are the task file's own: the list is then
// read from the file a screen at a time and nothing is held.
bool is_file_order(const SortSpec& sort, const FilterSpec& filter);

}  // namespace tracker
