#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tracker/store/task_store.h"
#include "tracker/view/task_table.h"
#include "tracker/view/task_view.h"

namespace tracker {

// A list kept in its order while single tasks change: every task in a
// compact table and the listed ones' positions in the sort's order. A change
// of one task moves that task alone, as working the list out afresh would
// place it.
class LiveView {
public:
    LiveView(TaskTable table, const SortSpec& sort, TaskFilter filter);

    // Another order or filter over the same tasks.
    void show(const SortSpec& sort, TaskFilter filter);

    // The task as it now stands, new or changed, put in its place (or out of
    // the list when the filter no longer lets it through).
    void put(const Task& task);
    void take_out(TaskId id);

    std::size_t size() const { return order_.size(); }
    TaskId id_at(std::size_t row) const { return table_.id(order_[row]); }
    std::optional<std::size_t> row_of(TaskId id) const;
    // Every task of the table, listed or not.
    TaskCounts counts(Date today) const;

private:
    void leave_list(std::size_t position);

    TaskTable table_;
    SortSpec sort_;
    TaskFilter filter_;
    std::vector<std::uint32_t> order_;
};

// The counts once one task changed: `was` as it stood (none for a new task),
// `now` as it stands (none when removed).
TaskCounts counts_after_change(TaskCounts counts, const std::optional<Task>& was,
                               const std::optional<Task>& now, Date today);

}  // namespace tracker
