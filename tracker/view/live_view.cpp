/*
 * Keeps a filtered, sorted list of tasks in step with single changes. The constructor and show
 * work the whole order out with compute_view, while put and take_out move one entry. The order
 * holds positions in the table, not task ids, so table and order have to change together.
 */
#include "tracker/view/live_view.h"

#include <algorithm>

#include "tracker/view/task_order.h"

namespace tracker {

namespace {

// An open task counts, and is due when its day is today or past.
void count_in(TaskCounts& counts, bool done, const std::optional<Date>& due, Date today, int step) {
    if (done) {
        return;
    }
    counts.open += step;
    if (due && *due <= today) {
        counts.due += step;
    }
}

}  // namespace

LiveView::LiveView(TaskTable table, const SortSpec& sort, TaskFilter filter)
    : table_(std::move(table)), sort_(sort), filter_(std::move(filter)) {
    order_ = compute_view(table_, sort_, filter_);
}

void LiveView::show(const SortSpec& sort, TaskFilter filter) {
    sort_ = sort;
    filter_ = std::move(filter);
    order_ = compute_view(table_, sort_, filter_);
}

void LiveView::put(const Task& task) {
    const auto known = table_.position_of(task.id);
    std::size_t position = 0;
    if (known) {
        // The old entry must go before the search below: the order compares the table's new
        // values, so an entry left at its old place could break the sorting that lower_bound
        // relies on, and the task would be listed twice.
        leave_list(*known);
        table_.update(*known, task);
        position = *known;
    } else {
        position = table_.add(task);
    }
    if (!filter_.passes(table_, position)) {
        return;
    }
    const TaskOrder order(table_, sort_);
    const auto place = std::lower_bound(
        order_.begin(), order_.end(), position,
        [&order](std::uint32_t listed, std::size_t added) { return order.before(listed, added); });
    order_.insert(place, static_cast<std::uint32_t>(position));
}

void LiveView::take_out(TaskId id) {
    if (const auto position = table_.position_of(id)) {
        // The position leaves the list as well as the table, else a row would still point at a
        // removed task.
        leave_list(*position);
        table_.remove(*position);
    }
}

std::optional<std::size_t> LiveView::row_of(TaskId id) const {
    const auto found = std::find_if(order_.begin(), order_.end(), [&](std::uint32_t position) {
        return table_.id(position) == id;
    });
    if (found == order_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - order_.begin());
}

TaskCounts LiveView::counts(Date today) const {
    TaskCounts counts;
    for (std::size_t position = 0; position < table_.size(); ++position) {
        // Removed tasks still take up positions within the table's size, so they are passed over
        // here.
        if (!table_.is_removed(position)) {
            count_in(counts, table_.is_done(position), table_.due(position), today, 1);
        }
    }
    return counts;
}

TaskCounts counts_after_change(TaskCounts counts, const std::optional<Task>& was,
                               const std::optional<Task>& now, Date today) {
    // The old state is taken off and the new one added. An open task due today that gets finished
    // takes one off both counts and adds nothing back. `today` must be the day the counts were
    // made for.
    if (was) {
        count_in(counts, was->is_done(), was->due, today, -1);
    }
    if (now) {
        count_in(counts, now->is_done(), now->due, today, 1);
    }
    return counts;
}

void LiveView::leave_list(std::size_t position) {
    // A search by position from the front, which does not depend on the sort values. A task the
    // filter had kept out is not found, and nothing changes.
    const auto found = std::find(order_.begin(), order_.end(), position);
    if (found != order_.end()) {
        order_.erase(found);
    }
}

}  // namespace tracker
