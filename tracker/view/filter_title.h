#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/saved_filters.h"

namespace tracker {

// The parts of a filter in words, in the order the filter form asks for
// them: "CLIENTS/HOUSE", "due this month", "open", "pri 1-3", "notes "roof"".
std::vector<std::string> filter_parts(const FilterSpec& filter, DateFormat format);

// What the top row names the filter by: a saved filter's name, else its parts
// joined by commas; "" when the filter lets every task through. Longer than
// `width`, the parts that fit whole are kept and "..." ends the text; a first
// part too long on its own is cut.
std::string filter_title(const FilterSpec& filter, const SavedFilters& saved, DateFormat format,
                         std::size_t width);

}  // namespace tracker
