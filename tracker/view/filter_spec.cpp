/*
 * Brings a filter into one canonical form and tests for emptiness by comparing that form with a
 * default FilterSpec. normalized() works on its own copy, whose category list
 * normalize_categories() edits in place. Since unset parts fall back to their defaults, a leftover
 * date or bound cannot make an empty filter look set.
 */
#include "tracker/view/filter_spec.h"

#include <algorithm>
#include <utility>

#include "tracker/rules/task_rules.h"
#include "tracker/store/task.h"

namespace tracker {

namespace {

void normalize_categories(std::vector<std::string>& categories) {
    std::erase_if(categories, [](const std::string& category) { return category.empty(); });
    std::sort(categories.begin(), categories.end(), [](const std::string& a, const std::string& b) {
        return category_key(a) < category_key(b);
    });
    // std::unique only drops neighbours, so it relies on the sort above.
    categories.erase(
        std::unique(categories.begin(), categories.end(),
                    [](const std::string& a, const std::string& b) { return same_category(a, b); }),
        categories.end());
}

}  // namespace

FilterSpec normalized(FilterSpec filter) {
    const FilterSpec defaults;
    normalize_categories(filter.categories);
    if (filter.due == DueFilter::between) {
        if (filter.due_to < filter.due_from) {
            std::swap(filter.due_from, filter.due_to);
        }
    } else {
        filter.due_from = defaults.due_from;
        filter.due_to = defaults.due_to;
    }
    if (filter.priority == PriorityFilter::any) {
        filter.priority_bound = defaults.priority_bound;
    } else {
        // The highest priority is the smallest number: 0 becomes 1, and 12 becomes 9.
        filter.priority_bound =
            std::clamp(filter.priority_bound, highest_priority, lowest_priority);
    }
    if (filter.phrase.empty()) {
        filter.phrase_place = defaults.phrase_place;
        filter.match_case = defaults.match_case;
    }
    return filter;
}

bool is_empty(const FilterSpec& filter) {
    return normalized(filter) == FilterSpec{};
}

}  // namespace tracker
