#include "view/task_view.h"

#include <algorithm>
#include <string_view>

#include "console/text/case_fold.h"
#include "view/task_order.h"

namespace tracker {

namespace {

// The filter with what every task is checked against worked out once.
class TaskFilter {
public:
    TaskFilter(const FilterSpec& filter, Date today, std::vector<TaskId> notes_matches)
        : filter_(normalized(filter)),
          due_(due_range(filter_, today)),
          notes_matches_(std::move(notes_matches)) {
        std::sort(notes_matches_.begin(), notes_matches_.end());
    }

    bool passes(const Task& task) const {
        return status_passes(task) && priority_passes(task) && due_passes(task) &&
               category_passes(task) && phrase_passes(task);
    }

private:
    bool status_passes(const Task& task) const {
        switch (filter_.status) {
            case StatusFilter::both:
                return true;
            case StatusFilter::open:
                return !task.is_done();
            case StatusFilter::finished:
                return task.is_done();
        }
        return true;
    }

    bool priority_passes(const Task& task) const {
        switch (filter_.priority) {
            case PriorityFilter::any:
                return true;
            case PriorityFilter::or_higher:
                return task.priority <= filter_.priority_bound;
            case PriorityFilter::or_lower:
                return task.priority >= filter_.priority_bound;
        }
        return true;
    }

    bool due_passes(const Task& task) const {
        if (!due_) {
            return true;
        }
        return task.due && due_->first <= *task.due && *task.due <= due_->last;
    }

    bool category_passes(const Task& task) const {
        return filter_.categories.empty() ||
               std::any_of(filter_.categories.begin(), filter_.categories.end(),
                           [&](const std::string& category) {
                               return console::equal_ignoring_case(category, task.category);
                           });
    }

    bool phrase_passes(const Task& task) const {
        if (filter_.phrase.empty()) {
            return true;
        }
        const bool in_text = filter_.phrase_place != PhrasePlace::notes &&
                             console::find_phrase(task.text, filter_.phrase, filter_.match_case) !=
                                 std::string_view::npos;
        const bool in_notes =
            filter_.phrase_place != PhrasePlace::text &&
            std::binary_search(notes_matches_.begin(), notes_matches_.end(), task.id);
        return in_text || in_notes;
    }

    FilterSpec filter_;
    std::optional<DayRange> due_;
    std::vector<TaskId> notes_matches_;
};

}  // namespace

std::optional<DayRange> due_range(const FilterSpec& filter, Date today) {
    switch (filter.due) {
        case DueFilter::any:
            return std::nullopt;
        case DueFilter::today:
            return DayRange{today, today};
        case DueFilter::this_week:
            // Each end on its own, so that a week cut by the first or last
            // day a task file holds still ends on its Sunday.
            return DayRange{add_days(today, -weekday(today)), add_days(today, 6 - weekday(today))};
        case DueFilter::this_month: {
            Date last{today.year, today.month, 31};
            while (!is_valid(last)) {
                --last.day;
            }
            return DayRange{Date{today.year, today.month, 1}, last};
        }
        case DueFilter::between:
            return filter.due_to < filter.due_from ? DayRange{filter.due_to, filter.due_from}
                                                   : DayRange{filter.due_from, filter.due_to};
    }
    return std::nullopt;
}

std::vector<std::size_t> compute_view(const std::vector<Task>& tasks, const SortSpec& sort,
                                      const FilterSpec& filter, Date today,
                                      std::vector<TaskId> notes_matches) {
    const TaskFilter task_filter(filter, today, std::move(notes_matches));
    std::vector<std::size_t> view;
    view.reserve(tasks.size());
    for (std::size_t position = 0; position < tasks.size(); ++position) {
        if (task_filter.passes(tasks[position])) {
            view.push_back(position);
        }
    }
    sort_positions(tasks, view, sort);
    return view;
}

std::optional<std::size_t> row_of_task(const std::vector<std::size_t>& view,
                                       const std::vector<Task>& tasks, TaskId id) {
    const auto found = std::find_if(view.begin(), view.end(),
                                    [&](std::size_t position) { return tasks[position].id == id; });
    if (found == view.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - view.begin());
}

}  // namespace tracker
