#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/task_store.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/live_view.h"
#include "tracker/view/sort_spec.h"

namespace tracker {

// The list in a sort order or under a filter other than the task file's own
// order. The fields it is worked out from are held compact (a few megabytes
// at 100,000 tasks) and read again only when the file changed by another
// hand; the rows on the screen are read by id.
class ViewRows {
public:
    // The list in this order and under this filter, the file being at
    // `version` (its data_version()).
    void compute(TaskStore& store, std::int64_t version, const SortSpec& sort,
                 const FilterSpec& filter, Date today);
    // This program's own change of one task took the file from version `from`
    // to `to`, and nothing else came in between: `task` as it now stands,
    // none when it was removed.
    void apply(std::int64_t from, std::int64_t to, TaskId id, const std::optional<Task>& task);
    // This program's own commit that changed no task, alone between the two.
    void pass(std::int64_t from, std::int64_t to);

    std::size_t size() const { return live_ ? live_->size() : 0; }
    std::optional<std::size_t> index_of(TaskId id) const;
    // The tasks from `first` on, at most `count`; a task another program
    // removed since is left out.
    std::vector<Task> rows(TaskStore& store, std::size_t first, std::size_t count) const;
    TaskCounts counts(Date today) const;

private:
    std::optional<LiveView> live_;
    std::optional<std::int64_t> version_;  // of the file when the tasks were read
};

// True when the order and filter are the task file's own: the list is then
// read from the file a screen at a time and nothing is held.
bool is_file_order(const SortSpec& sort, const FilterSpec& filter);

}  // namespace tracker
