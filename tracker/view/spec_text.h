#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tracker/view/filter_spec.h"
#include "tracker/view/sort_spec.h"

namespace tracker {

// Sort orders and filters as the task file keeps them among its settings:
// plain ASCII, every byte of a typed phrase or category escaped, so that
// what a user typed comes back exactly. Reading refuses a text that is not
// wholly of this form: the caller falls back to the default.

// "category,due-,text": the keys in order, a minus for descending.
std::string sort_to_text(const SortSpec& sort);
std::optional<SortSpec> sort_from_text(std::string_view text);

// "category=HOUSE,MONEY;due=between,1986-03-01,1986-03-31;status=open;..."
// with only the parts that are set; "" for no filter.
std::string filter_to_text(const FilterSpec& filter);
std::optional<FilterSpec> filter_from_text(std::string_view text);

// Any bytes as letters, digits, "-", "_", "." and %XX escapes, and back.
std::string escape_setting_value(std::string_view bytes);
std::optional<std::string> unescape_setting_value(std::string_view text);

}  // namespace tracker
