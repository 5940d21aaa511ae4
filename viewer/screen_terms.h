#pragma once

#include "console/screen/screen_terms.h"

namespace viewer {

// The viewer's terms to the console: the PC's fixed 25 by 80 screen on a
// window of at least 80 by 24; at 24 rows the banner row gives way, unless
// the cursor is on it. Only Esc acts behind the notice of a smaller window.
inline constexpr console::ScreenTerms screen_terms{
    .name = "The viewer",
    .notice_keys = "Esc quits.",
    .notice_key = {},
    .least = {24, 80},
    .whole_window = false,
    .fixed = {25, 80},
};

}  // namespace viewer
