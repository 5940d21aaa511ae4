#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/files/cancel_watch.h"

namespace tracker {

// Characters to the line at a printer's pitch (10, 12 or 17 to the inch) on
// eight-inch lines: 80, 96, 136.
std::size_t line_width_at(int pitch);

// A report (code page 437) as the UTF-8 text files and printers take, its
// form feeds kept.
std::string report_as_utf8(std::string_view report);

// Writes the report as the file at `path`, whole or not at all. Nothing on
// success, else why not.
std::optional<std::string> save_report(const std::string& path, std::string_view report);

// Hands the report to the system's print spooler with the pitch as its own
// option ("-o cpi=12"), waiting until the spooler has taken it or `watch`
// gives up. Nothing when the spooler took it, else why not.
std::optional<std::string> print_report(std::string_view report, int pitch,
                                        console::CancelWatch& watch);

}  // namespace tracker
