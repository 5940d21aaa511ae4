#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "console/console.h"
#include "tracker/reports/report.h"
#include "tracker/screens/palette.h"

namespace tracker {

// A line of the report choice: a ready-made report (the list as it stands
// among them), one of the user's designs, or the way to a new design.
struct ReportEntry {
    enum class Kind { ready, design, new_design };
    Kind kind = Kind::ready;
    ReadyReport ready = ReadyReport::list;
    std::size_t design = 0;  // for a design, its place in the designs given
};

// A window listing "The list as it stands", the nine ready-made reports, the
// designs by name and "Design a report...". Up, Down, Home, End, PgUp and
// PgDn move; Enter chooses; Esc leaves with nothing.
std::optional<ReportEntry> choose_report(console::Console& console, const Palette& palette,
                                         const std::vector<ReportDesign>& designs);

}  // namespace tracker
