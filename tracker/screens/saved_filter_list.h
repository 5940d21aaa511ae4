#pragma once

#include <optional>
#include <string_view>

#include "console/console.h"
#include "tracker/screens/palette.h"
#include "tracker/view/saved_filters.h"

namespace tracker {

// A window listing the saved filters by key and name: Up, Down and Enter, or
// the filter's key, choose one; Esc none. The key of the one chosen.
std::optional<char> choose_saved_filter(console::Console& console, const Palette& palette,
                                        const SavedFilters& saved, std::string_view title);

}  // namespace tracker
