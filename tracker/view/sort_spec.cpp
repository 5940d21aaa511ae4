/*
 * Gives the default sort order, the fields' names for display, and the normalized form of a sort
 * that other code compares and writes.
 */
#include "tracker/view/sort_spec.h"

#include <algorithm>

namespace tracker {

SortSpec default_sort() {
    return SortSpec{{{SortField::priority, false}, {SortField::due, false}}};
}

SortSpec normalized(SortSpec sort) {
    SortSpec result;
    for (const SortKey& key : sort.keys) {
        // The first mention of a field wins, with its direction. Priority, priority descending,
        // due, done and text become priority, due and done: the repeat takes up none of the three
        // places.
        const bool repeated =
            std::any_of(result.keys.begin(), result.keys.end(),
                        [&](const SortKey& kept) { return kept.field == key.field; });
        if (!repeated && result.keys.size() < max_sort_keys) {
            result.keys.push_back(key);
        }
    }
    return result.keys.empty() ? default_sort() : result;
}

std::string_view sort_field_name(SortField field) {
    switch (field) {
        case SortField::priority:
            return "Priority";
        case SortField::due:
            return "Due date";
        case SortField::done:
            return "Completion date";
        case SortField::category:
            return "Category";
        case SortField::text:
            return "Text";
    }
    return "";
}

}  // namespace tracker
