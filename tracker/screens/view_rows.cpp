#include "view_rows.h"

#include <algorithm>

#include "view/view_settings.h"

namespace tracker {

namespace {

bool needs_text(const SortSpec& sort, const FilterSpec& filter) {
    const bool sorted_by_text = std::any_of(sort.keys.begin(), sort.keys.end(), [](SortKey key) {
        return key.field == SortField::text;
    });
    return sorted_by_text || (!filter.phrase.empty() && filter.phrase_place != PhrasePlace::notes);
}

}  // namespace

void ViewRows::compute(TaskStore& store, const SortSpec& sort, const FilterSpec& filter,
                       Date today) {
    const std::vector<Task> tasks = store.tasks_for_view(needs_text(sort, filter));
    const std::vector<std::size_t> view = compute_view(store, tasks, sort, filter, today);
    ids_.clear();
    ids_.shrink_to_fit();
    ids_.reserve(view.size());
    for (const std::size_t position : view) {
        ids_.push_back(tasks[position].id);
    }
}

std::optional<std::size_t> ViewRows::index_of(TaskId id) const {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    if (found == ids_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - ids_.begin());
}

std::vector<Task> ViewRows::rows(TaskStore& store, std::size_t first, std::size_t count) const {
    std::vector<Task> result;
    for (std::size_t i = first; i < ids_.size() && i < first + count; ++i) {
        if (auto task = store.task(ids_[i])) {
            result.push_back(std::move(*task));
        }
    }
    return result;
}

bool is_file_order(const SortSpec& sort, const FilterSpec& filter) {
    return normalized(sort) == default_sort() && is_empty(filter);
}

}  // namespace tracker
