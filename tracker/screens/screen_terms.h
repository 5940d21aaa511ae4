#pragma once

#include "console/keys/key.h"
#include "console/screen/screen_terms.h"

namespace tracker {

// Taskwright's terms to the console: a screen as large as the window, which
// it follows, and at least 80 by 24. The list lays itself out for the size it
// gets (ListScreen): at 24 rows a row of the list gives way, never the top
// row with the menu bar, the filter and the counts. Behind the notice of a
// smaller window Esc still leaves a window and Alt-X quits. It works on the
// alternate screen and gives the shell's lines back on leaving. It takes the
// mouse, unless its settings say otherwise (ListScreen).
inline constexpr console::ScreenTerms screen_terms{
    .name = "Taskwright",
    .notice_keys = "Esc leaves a window, Alt-X quits.",
    .notice_key = {console::scan::x, 0},
    .least = {24, 80},
    .whole_window = true,
    .fixed = {},
    .alternate_screen = true,
    .mouse = true,
};

}  // namespace tracker
