#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tracker {

enum class SortField { priority, due, done, category, text };

inline constexpr std::size_t max_sort_keys = 3;

struct SortKey {
    SortField field = SortField::priority;
    bool descending = false;

    friend bool operator==(const SortKey&, const SortKey&) = default;
};

// The order of the list: up to three keys, each within the one before. Open
// tasks always come before finished ones; a task without the key's value (no
// date, no category) comes after those with one, in either direction; ties
// keep the order of the task ids.
struct SortSpec {
    std::vector<SortKey> keys;

    friend bool operator==(const SortSpec&, const SortSpec&) = default;
};

// The most urgent first: by priority, then by due date.
SortSpec default_sort();

// Keys after the third and a field named twice dropped; no key at all gives
// the default order.
SortSpec normalized(SortSpec sort);

// "Priority", "Due date", "Completion date", "Category", "Text".
std::string_view sort_field_name(SortField field);

}  // namespace tracker
