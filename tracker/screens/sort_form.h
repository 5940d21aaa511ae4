#pragma once

#include <optional>

#include "console/console.h"
#include "tracker/screens/palette.h"
#include "tracker/view/sort_spec.h"

namespace tracker {

// The sort form (F5): up to three keys, each a field and a direction, the
// second and third "(none)" when unused. Up and Down (or Tab) move between the
// keys' parts; Space, Right and Left change the part under the cursor. The
// order chosen with Enter, or nothing when the user left with Esc.
std::optional<SortSpec> run_sort_form(console::Console& console, const Palette& palette,
                                      const SortSpec& current);

}  // namespace tracker
