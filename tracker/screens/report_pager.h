#pragma once

#include <string_view>

#include "console/console.h"
#include "tracker/screens/palette.h"

namespace tracker {

// A report's pages (UTF-8, each ending with a form feed) read-only
// over the whole screen, a form feed shown as a rule across it. The paging
// keys are the viewer's: Up, Down, PgUp, PgDn, Home and End move through the
// lines, Left and Right across long ones; Esc leaves, and the caller draws
// its own screen again.
void show_report_pages(console::Console& console, const Palette& palette, std::string_view title,
                       std::string_view pages);

}  // namespace tracker
