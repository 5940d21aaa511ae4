#include "tracker/screens/view_rows.h"

#include <algorithm>
#include <string>

#include "tracker/view/list_query.h"

namespace tracker {

void ViewRows::compute(TaskStore& store, std::int64_t version, const SortSpec& sort,
                       const FilterSpec& filter, Date today, std::optional<TaskId> keep) {
    store_ = &store;
    query_ = list_query(sort, filter, today);
    count(keep);
    counts_ = store.counts(today);
    version_ = version;
    window_.clear();
    window_version_.reset();
}

void ViewRows::apply(std::int64_t from, std::int64_t to, TaskCounts counts,
                     std::optional<TaskId> keep) {
    if (store_ == nullptr || version_ != from) {
        return;
    }
    count(keep);
    counts_ = counts;
    version_ = to;
}

void ViewRows::count(std::optional<TaskId> keep) {
    found_.reset();
    found_index_stands_in_ = false;
    placed_.reset();
    read_query_ = query_;
    if (!query_.phrase) {
        size_ = store_->query_count(query_);
        return;
    }
    // Every task the full-text index finds is checked: once for both counts.
    TaskStore::QueryPlace place = store_->query_place(query_, keep, most_held_ids_);
    size_ = place.size;
    if (keep) {
        placed_ = keep;
        if (place.before) {
            found_ = keep;
            found_index_ = *place.before;
        }
    }
    if (place.ids) {
        read_query_ = TaskQuery{};
        read_query_.order = query_.order;
        std::string ids;
        for (const TaskId id : *place.ids) {
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        }
        read_query_.where = "id IN (" + ids + ")";
    }
}

std::optional<std::optional<std::size_t>> ViewRows::placed_index(TaskId id) {
    if (placed_ != id) {
        placed_.reset();  // another task is looked for: the one placed is no longer found_
        return std::nullopt;
    }
    return found_ == id ? std::optional(found_index_) : std::nullopt;
}

void ViewRows::pass(std::int64_t from, std::int64_t to) {
    if (version_ == from) {
        version_ = to;
        if (window_version_ == from) {
            window_version_ = to;
        }
    }
}

std::optional<std::size_t> ViewRows::index_of(TaskId id) {
    if (const auto placed = placed_index(id)) {
        return *placed;
    }
    if (store_ == nullptr || !store_->query_lists(read_query_, id)) {
        return std::nullopt;
    }
    found_ = id;
    found_index_stands_in_ = false;
    found_index_ = store_->query_count(read_query_, id);
    return found_index_;
}

std::optional<std::size_t> ViewRows::index_near(TaskId id, std::size_t reach) {
    if (const auto placed = placed_index(id)) {
        return *placed;
    }
    if (store_ == nullptr || !store_->query_lists(read_query_, id)) {
        return std::nullopt;
    }
    found_ = id;
    found_index_stands_in_ = false;
    const std::size_t before =
        store_->query_window(read_query_, WindowStart{id, true, 0}, reach).size();
    if (before < reach) {
        found_index_ = before;
        return found_index_;
    }
    const std::size_t after =
        store_->query_window(read_query_, WindowStart{id, false, 0}, reach).size();
    if (after < reach) {
        found_index_ = size_ - 1 - after;
        return found_index_;
    }
    // Far from both ends (the list holds at least 2 * reach + 1 rows).
    found_index_ = std::clamp(size_ / 2, reach, size_ - 1 - reach);
    found_index_stands_in_ = true;
    return found_index_;
}

std::ptrdiff_t ViewRows::settle() {
    if (!found_index_stands_in_ || store_ == nullptr || !found_) {
        return 0;
    }
    found_index_stands_in_ = false;
    const std::size_t counted = store_->query_count(read_query_, *found_);
    const std::ptrdiff_t shift =
        static_cast<std::ptrdiff_t>(counted) - static_cast<std::ptrdiff_t>(found_index_);
    found_index_ = counted;
    window_first_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(window_first_) + shift);
    return shift;
}

// A window that starts or ends beside a row of the one last read begins at
// that row's place in the index.
std::optional<WindowStart> ViewRows::start_near_window(std::size_t first, std::size_t count) const {
    if (window_.empty() || window_version_ != version_) {
        return std::nullopt;
    }
    const std::size_t window_end = window_first_ + window_.size();
    if (first > window_first_) {
        if (first <= window_end) {
            return WindowStart{window_[first - 1 - window_first_].id, false, 0};
        }
        return WindowStart{window_.back().id, false, first - window_end};
    }
    const std::size_t end = first + count;
    if (end < window_end) {
        if (end >= window_first_) {
            return WindowStart{window_[end - window_first_].id, true, 0};
        }
        return WindowStart{window_.front().id, true, window_first_ - end};
    }
    return std::nullopt;
}

// The rows before the found task read backwards from it, the task, then the
// rows after it: each read begins at its place in the index.
std::vector<Task> ViewRows::read_around_found(std::size_t first, std::size_t count) {
    const std::size_t end = first + count;
    std::vector<Task> result;
    if (found_index_ >= end) {
        result =
            store_->query_window(read_query_, WindowStart{found_, true, found_index_ - end}, count);
    } else if (found_index_ < first) {
        result = store_->query_window(read_query_,
                                      WindowStart{found_, false, first - found_index_ - 1}, count);
    } else {
        result =
            store_->query_window(read_query_, WindowStart{found_, true, 0}, found_index_ - first);
        const std::vector<Task> from_found = store_->query_window(
            read_query_, WindowStart{found_, false, 0}, end - found_index_ - 1);
        if (const auto task = store_->task(*found_)) {
            result.push_back(*task);
        }
        result.insert(result.end(), from_found.begin(), from_found.end());
    }
    window_ = std::move(result);
    window_first_ = first;
    window_version_ = version_;
    return window_;
}

std::vector<Task> ViewRows::rows(std::size_t first, std::size_t count) {
    if (store_ == nullptr || first >= size_) {
        return {};
    }
    count = std::min(count, size_ - first);
    if (window_version_ == version_ && window_first_ == first && window_.size() == count) {
        return window_;
    }
    WindowStart start;
    if (first == 0) {
        start = WindowStart{};
    } else if (first + count == size_) {
        start = WindowStart{std::nullopt, true, 0};  // the end: read backwards from it
    } else if (const auto near = start_near_window(first, count)) {
        start = *near;
    } else if (found_) {
        return read_around_found(first, count);
    } else {
        start = WindowStart{std::nullopt, false, first};
    }
    window_ = store_->query_window(read_query_, start, count);
    window_first_ = first;
    window_version_ = version_;
    return window_;
}

}  // namespace tracker
