#pragma once

#include <string>
#include <vector>

#include "tracker/dates/date.h"

namespace tracker {

enum class DueFilter { any, today, this_week, this_month, between };
enum class StatusFilter { both, open, finished };
// "3 or higher" lets priorities 1 to 3 through; "7 or lower", 7 to 9.
enum class PriorityFilter { any, or_higher, or_lower };
enum class PhrasePlace { text_or_notes, text, notes };
enum class RepeatFilter { any, repeating, not_repeating };

// Which tasks the list shows. Every part set narrows the list further.
struct FilterSpec {
    // Any of these categories, compared ignoring case; none: every category.
    std::vector<std::string> categories;

    // A week runs Monday to Sunday. A task without a due date is let through
    // only when `due` is `any`.
    DueFilter due = DueFilter::any;
    Date due_from;  // `between`: both ends included
    Date due_to;

    StatusFilter status = StatusFilter::both;
    RepeatFilter repeat = RepeatFilter::any;

    PriorityFilter priority = PriorityFilter::any;
    int priority_bound = 5;

    // A word or phrase (UTF-8); empty: no condition.
    std::string phrase;
    PhrasePlace phrase_place = PhrasePlace::text_or_notes;
    bool match_case = false;

    friend bool operator==(const FilterSpec&, const FilterSpec&) = default;
};

// The same filter in one form, so that equal filters compare equal: the
// categories without repeats and in order, a backwards range turned round,
// a bound outside 1 to 9 brought inside, and the values of parts that are not
// set put back to their defaults.
FilterSpec normalized(FilterSpec filter);

// True when the filter lets every task through.
bool is_empty(const FilterSpec& filter);

}  // namespace tracker
