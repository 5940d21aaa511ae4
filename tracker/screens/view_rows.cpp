#include "tracker/screens/view_rows.h"

#include <algorithm>

#include "tracker/view/view_settings.h"

namespace tracker {

void ViewRows::compute(TaskStore& store, std::int64_t version, const SortSpec& sort,
                       const FilterSpec& filter, Date today) {
    TaskFilter task_filter(filter, today, notes_matches(store, filter));
    if (live_ && version_ == version) {
        live_->show(sort, std::move(task_filter));
        return;
    }
    live_.reset();  // the old table goes before the new one is read
    TaskTable table;
    store.scan_tasks([&table](const TaskFields& task) {
        table.add(task.id, task.priority, task.category, task.due, task.done, task.text,
                  !task.repeat.empty());
    });
    live_.emplace(std::move(table), sort, std::move(task_filter));
    version_ = version;
}

void ViewRows::apply(std::int64_t from, std::int64_t to, TaskId id,
                     const std::optional<Task>& task) {
    if (!live_ || version_ != from) {
        return;
    }
    if (task) {
        live_->put(*task);
    } else {
        live_->take_out(id);
    }
    version_ = to;
}

void ViewRows::pass(std::int64_t from, std::int64_t to) {
    if (version_ == from) {
        version_ = to;
    }
}

std::optional<std::size_t> ViewRows::index_of(TaskId id) const {
    return live_ ? live_->row_of(id) : std::nullopt;
}

std::vector<Task> ViewRows::rows(TaskStore& store, std::size_t first, std::size_t count) const {
    std::vector<Task> result;
    for (std::size_t i = first; i < size() && i < first + count; ++i) {
        if (auto task = store.task(live_->id_at(i))) {
            result.push_back(std::move(*task));
        }
    }
    return result;
}

TaskCounts ViewRows::counts(Date today) const {
    return live_ ? live_->counts(today) : TaskCounts{};
}

bool is_file_order(const SortSpec& sort, const FilterSpec& filter) {
    return normalized(sort) == default_sort() && is_empty(filter);
}

}  // namespace tracker
