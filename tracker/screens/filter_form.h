#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/forms/text_field.h"
#include "tracker/dates/date.h"
#include "tracker/screens/palette.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/saved_filters.h"

namespace tracker {

struct FilterFormSetting {
    console::Console& console;
    const Palette& palette;
    Date today;
    DateFormat format;
    const std::vector<std::string>& categories;  // in use, in capitals
    const SavedFilters& saved;
    console::FieldState& field_state;
};

// The filter form (F6) over the list, filled from `current`, the saved
// filters listed under it. A letter or digit as the first key calls the
// filter saved under it back at once. The filter chosen with Enter (the
// dates typed in any form the date fields take), or nothing after Esc.
std::optional<FilterSpec> run_filter_form(const FilterFormSetting& setting,
                                          const FilterSpec& current);

}  // namespace tracker
