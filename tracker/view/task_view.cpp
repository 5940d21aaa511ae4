/*
 * Turns tasks, a filter and a sort order into the list of positions to show, and keeps the open
 * and due counts in step with single changes. A TaskFilter is built once, with its day range and
 * sorted note matches ready, and then asked about each table position; the positions that pass go
 * to TaskOrder for sorting. The overload for a plain task list builds a temporary table first and
 * follows the same path.
 */
#include "tracker/view/task_view.h"

#include <algorithm>
#include <string_view>

#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/view/task_order.h"

namespace tracker {

std::optional<DayRange> due_range(const FilterSpec& filter, Date today) {
    switch (filter.due) {
        case DueFilter::any:
            return std::nullopt;
        case DueFilter::today:
            return DayRange{today, today};
        // The week runs from Monday, weekday 0, to Sunday, weekday 6. For Wednesday 1986-03-05 the
        // weekday is 2, which gives 1986-03-03 to 1986-03-09.
        case DueFilter::this_week:
            // Each end on its own, so that a week cut by the first or last
            // day a task file holds still ends on its Sunday.
            return DayRange{add_days(today, -weekday(today)), add_days(today, 6 - weekday(today))};
        case DueFilter::this_month: {
            // Counts down from 31 to the month's last valid day; for February 1986 it tries 31, 30
            // and 29 and stops at 28.
            Date last{today.year, today.month, 31};
            while (!is_valid(last)) {
                --last.day;
            }
            return DayRange{Date{today.year, today.month, 1}, last};
        }
        case DueFilter::between:
            // Ends given in reverse are swapped, as a range with its first day after its last
            // would let no task through.
            return filter.due_to < filter.due_from ? DayRange{filter.due_to, filter.due_from}
                                                   : DayRange{filter.due_from, filter.due_to};
    }
    return std::nullopt;
}

// due_ is worked out from the normalized filter_, which relies on filter_ being declared before it
// in the class. The ids are sorted because phrase_passes() looks them up by binary search.
TaskFilter::TaskFilter(const FilterSpec& filter, Date today, std::vector<TaskId> notes_matches)
    : filter_(normalized(filter)),
      due_(due_range(filter_, today)),
      notes_matches_(std::move(notes_matches)) {
    std::sort(notes_matches_.begin(), notes_matches_.end());
}

// All parts of the filter must hold. The phrase search comes last, so the text is scanned only for
// tasks that passed everything else.
bool TaskFilter::passes(const TaskTable& table, std::size_t position) const {
    if (table.is_removed(position)) {
        return false;
    }
    if (filter_.repeat != RepeatFilter::any &&
        table.repeats(position) != (filter_.repeat == RepeatFilter::repeating)) {
        return false;
    }
    switch (filter_.status) {
        case StatusFilter::both:
            break;
        case StatusFilter::open:
            if (table.is_done(position)) {
                return false;
            }
            break;
        case StatusFilter::finished:
            if (!table.is_done(position)) {
                return false;
            }
            break;
    }
    const int priority = table.priority(position);
    // A smaller number is a higher priority: with a bound of 2, or_higher lets 1 and 2 through,
    // and or_lower lets 2 and 3 through. The bound itself passes both ways.
    if ((filter_.priority == PriorityFilter::or_higher && priority > filter_.priority_bound) ||
        (filter_.priority == PriorityFilter::or_lower && priority < filter_.priority_bound)) {
        return false;
    }
    return due_passes(table.due(position)) && category_passes(table.category(position)) &&
           phrase_passes(table, position);
}

bool TaskFilter::due_passes(const std::optional<Date>& due) const {
    if (!due_) {
        return true;
    }
    // Both ends count as inside. Once a range is set, a task with no due date fails.
    return due && due_->first <= *due && *due <= due_->last;
}

bool TaskFilter::category_passes(std::string_view category) const {
    // An empty list of categories lets every category through; otherwise one match is enough.
    return filter_.categories.empty() ||
           std::any_of(filter_.categories.begin(), filter_.categories.end(),
                       [&](const std::string& wanted) { return same_category(wanted, category); });
}

bool TaskFilter::phrase_passes(const TaskTable& table, std::size_t position) const {
    if (filter_.phrase.empty()) {
        return true;
    }
    // When the phrase may be in either place, a hit in one is enough. The notes are not read here:
    // the task's id only has to be among the matches handed in.
    const bool in_text = filter_.phrase_place != PhrasePlace::notes &&
                         find_phrase(table.text(position), filter_.phrase, filter_.match_case) !=
                             std::string_view::npos;
    const bool in_notes =
        filter_.phrase_place != PhrasePlace::text &&
        std::binary_search(notes_matches_.begin(), notes_matches_.end(), table.id(position));
    return in_text || in_notes;
}

std::vector<std::uint32_t> compute_view(const TaskTable& table, const SortSpec& sort,
                                        const TaskFilter& filter) {
    std::vector<std::uint32_t> view;
    for (std::size_t position = 0; position < table.size(); ++position) {
        if (filter.passes(table, position)) {
            view.push_back(static_cast<std::uint32_t>(position));
        }
    }
    TaskOrder(table, sort).sort(view);
    return view;
}

std::vector<std::size_t> compute_view(const std::vector<Task>& tasks, const SortSpec& sort,
                                      const FilterSpec& filter, Date today,
                                      std::vector<TaskId> notes_matches) {
    // The table gets one row per task in the same order, so its positions are also indexes into
    // `tasks`.
    const TaskTable table(tasks);
    const TaskFilter task_filter(filter, today, std::move(notes_matches));
    const std::vector<std::uint32_t> view = compute_view(table, sort, task_filter);
    return std::vector<std::size_t>(view.begin(), view.end());
}

namespace {

// An open task counts, and is due when its day is today or past.
void count_in(TaskCounts& counts, const Task& task, Date today, int step) {
    if (task.is_done()) {
        return;
    }
    counts.open += step;
    if (task.due && *task.due <= today) {
        counts.due += step;
    }
}

}  // namespace

// Takes out what the old state contributed and adds what the new one does. Finishing an open task
// due today lowers both counts by 1; moving a due date from yesterday to tomorrow leaves open
// unchanged and lowers due by 1. `counts` must have been made for the same `today`, or the due
// count drifts.
TaskCounts counts_after_change(TaskCounts counts, const std::optional<Task>& was,
                               const std::optional<Task>& now, Date today) {
    if (was) {
        count_in(counts, *was, today, -1);
    }
    if (now) {
        count_in(counts, *now, today, 1);
    }
    return counts;
}

// The result is an index into `view`, not into `tasks`. Each position in the view must be valid
// for `tasks`, so the two have to belong together.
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
