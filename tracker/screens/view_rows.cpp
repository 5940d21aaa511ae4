#include "tracker/screens/view_rows.h"

#include <algorithm>
#include <string>

#include "tracker/view/list_query.h"

namespace tracker {

namespace {

// Row numbers that stand in until the list is counted: a task far from
// both ends is put this far down, so that no key reaches the top before the
// count ends, and the length at twice that leaves as much room below.
constexpr std::size_t standing_row = std::size_t{1} << 30;
constexpr std::size_t uncounted_size = std::size_t{1} << 31;
// Ids counted through at a time where the whole list is counted before an
// answer.
constexpr std::size_t whole_count_ids = 1 << 16;

}  // namespace

void ViewRows::start(TaskStore& store, std::int64_t version, const SortSpec& sort,
                     const FilterSpec& filter, Date today, std::optional<TaskId> keep) {
    store_ = &store;
    query_ = list_query(sort, filter, today);
    counts_ = store.counts(today);
    version_ = version;
    count(keep);
}

void ViewRows::compute(TaskStore& store, std::int64_t version, const SortSpec& sort,
                       const FilterSpec& filter, Date today, std::optional<TaskId> keep) {
    start(store, version, sort, filter, today, keep);
    settle();
}

void ViewRows::apply(std::int64_t from, std::int64_t to, TaskCounts counts,
                     std::optional<TaskId> keep) {
    if (store_ == nullptr || version_ != from) {
        return;
    }
    counts_ = counts;
    version_ = to;
    count(keep);
}

void ViewRows::count(std::optional<TaskId> task) {
    found_.reset();
    placed_.reset();
    numbering_ = Numbering::from_top;
    moved_ = 0;
    window_.clear();
    window_version_.reset();
    read_query_ = query_;
    end_met_ = false;
    count_.reset();
    counted_task_.reset();
    if (!query_.phrase) {
        size_ = store_->query_count(query_);
        size_counted_ = true;
        return;
    }
    // Every task the full-text index finds is checked: once for both counts.
    size_ = uncounted_size;
    size_counted_ = false;
    count_ = store_->count_list(query_, task, most_held_ids_);
    counted_task_ = task;
}

bool ViewRows::count_on(std::size_t ids) {
    if (!count_) {
        return true;
    }
    if (!count_->count_on(ids)) {
        return false;
    }
    end_count();
    return true;
}

void ViewRows::end_count() {
    const TaskStore::ListCount& counted = *count_;
    std::ptrdiff_t shift = 0;
    if (numbering_ == Numbering::from_found) {
        shift = found_ == counted_task_ && counted.listed
                    ? static_cast<std::ptrdiff_t>(counted.before) -
                          static_cast<std::ptrdiff_t>(found_index_)
                    : -static_cast<std::ptrdiff_t>(window_first_);  // gone: shown from the top
    } else if (numbering_ == Numbering::from_end) {
        shift = static_cast<std::ptrdiff_t>(counted.size) - static_cast<std::ptrdiff_t>(size_);
    }
    renumber(shift);
    numbering_ = Numbering::from_top;
    if (!size_counted_) {
        size_ = counted.size;
        size_counted_ = true;
        end_met_ = false;
    }
    if (counted_task_) {
        placed_ = counted_task_;
        if (counted.listed) {
            found_ = counted_task_;
            found_index_ = counted.before;
        }
    }
    if (counted.ids) {
        read_query_ = TaskQuery{};
        read_query_.order = query_.order;
        std::string ids;
        for (const TaskId id : *counted.ids) {
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        }
        read_query_.where = "id IN (" + ids + ")";
    }
    count_.reset();
    counted_task_.reset();
}

void ViewRows::renumber(std::ptrdiff_t shift) {
    const auto moved = [shift](std::size_t row) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(row) + shift);
    };
    window_first_ = moved(window_first_);
    found_index_ = moved(found_index_);
    moved_ += shift;
}

std::ptrdiff_t ViewRows::settle() {
    while (!count_on(whole_count_ids)) {
    }
    return renumbered();
}

std::ptrdiff_t ViewRows::renumbered() {
    const std::ptrdiff_t moved = moved_;
    moved_ = 0;
    return moved;
}

std::size_t ViewRows::known_size() const {
    if (size_counted_) {
        return size_;
    }
    std::size_t known = count_ ? count_->size : 0;
    if (numbering_ == Numbering::from_top && window_version_ == version_) {
        known = std::max(known, window_first_ + window_.size());
    }
    return known;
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

std::optional<std::optional<std::size_t>> ViewRows::known_index(TaskId id) {
    if (const auto placed = placed_index(id)) {
        return placed;
    }
    if (store_ == nullptr || !store_->query_lists(read_query_, id)) {
        return std::optional<std::size_t>();
    }
    found_ = id;
    return std::nullopt;
}

std::optional<std::size_t> ViewRows::index_of(TaskId id) {
    while (!count_on(whole_count_ids)) {
    }
    if (const auto known = known_index(id)) {
        return *known;
    }
    found_index_ = store_->query_count(read_query_, id);
    return found_index_;
}

std::optional<std::size_t> ViewRows::index_near(TaskId id, std::size_t reach) {
    if (const auto known = known_index(id)) {
        return *known;
    }
    window_version_.reset();  // the rows are numbered afresh
    numbering_ = Numbering::from_top;
    if (!size_counted_) {
        size_ = uncounted_size;
        end_met_ = false;
    }
    const std::size_t before =
        store_->query_window(read_query_, WindowStart{id, true, 0}, reach).size();
    if (before < reach) {
        found_index_ = before;
        return found_index_;
    }
    if (size_counted_) {
        const std::size_t after =
            store_->query_window(read_query_, WindowStart{id, false, 0}, reach).size();
        if (after < reach) {
            found_index_ = size_ - 1 - after;
            return found_index_;
        }
    }
    // Far from the top, and from the end or its end not yet counted: its
    // place is counted a part at a time, with the list's length if need be.
    if (!count_ || counted_task_ != id) {
        count_ = store_->count_list(size_counted_ ? read_query_ : query_, id, most_held_ids_);
        counted_task_ = id;
    }
    numbering_ = Numbering::from_found;
    found_index_ = size_counted_ ? std::clamp(size_ / 2, reach, size_ - 1 - reach) : standing_row;
    return found_index_;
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

void ViewRows::learn_from(std::size_t first, std::size_t count, const WindowStart& start) {
    if (window_.size() >= count) {
        return;
    }
    const auto numbered_from_top = [this] {
        numbering_ = Numbering::from_top;
        if (size_counted_) {
            count_.reset();  // nothing left to count
            counted_task_.reset();
        }
    };
    if (!start.backwards) {
        // Read forward and come short: the list ends with the window.
        const std::size_t end = first + window_.size();
        if (size_counted_) {
            if (numbering_ != Numbering::from_top) {
                renumber(static_cast<std::ptrdiff_t>(size_) - static_cast<std::ptrdiff_t>(end));
                numbered_from_top();
            }
            return;
        }
        size_ = end;
        end_met_ = true;
        if (numbering_ == Numbering::from_top) {
            size_counted_ = true;
            end_met_ = false;
            numbered_from_top();
        }
        return;
    }
    if (numbering_ == Numbering::from_top) {
        return;
    }
    // Read backwards and come short: the window begins the list, and the
    // rows are numbered from it.
    window_first_ = first + count - window_.size();
    const auto shift = -static_cast<std::ptrdiff_t>(window_first_);
    renumber(shift);
    if (end_met_) {
        size_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(size_) + shift);
        size_counted_ = true;
        end_met_ = false;
    }
    numbered_from_top();
}

std::vector<Task> ViewRows::rows(std::size_t first, std::size_t count) {
    if (store_ == nullptr || first >= size_) {
        return {};
    }
    count = std::min(count, size_ - first);
    if (window_version_ == version_ && window_first_ == first && window_.size() == count) {
        return window_;
    }
    // The top, and the counted end, are rows of their own numbers whatever
    // stood in before.
    const auto number_from_top = [this] {
        if (numbering_ != Numbering::from_top) {
            numbering_ = Numbering::from_top;
            found_.reset();
            window_version_.reset();
            if (!size_counted_) {
                size_ = uncounted_size;
                end_met_ = false;
            }
        }
    };
    WindowStart start;
    if (first == 0) {
        number_from_top();
        start = WindowStart{};
    } else if (first + count == size_) {
        start = WindowStart{std::nullopt, true, 0};  // the end: read backwards from it
        if (size_counted_) {
            number_from_top();
        } else if (!end_met_) {
            numbering_ = Numbering::from_end;  // until the count ends
            end_met_ = true;
            found_.reset();
        }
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
    learn_from(first, count, start);
    return window_;
}

}  // namespace tracker
