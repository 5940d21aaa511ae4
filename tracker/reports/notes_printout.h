#pragma once

#include <string>
#include <string_view>

#include "tracker/reports/report_pages.h"
#include "tracker/store/task.h"

namespace tracker {

// A task's notes (UTF-8) on the reports' pages: the text wrapped at
// `width` as the notes window wraps it, and with `with_task` the task's
// fields first.
std::string notes_printout(const Task& task, std::string_view notes, int width, bool with_task,
                           const PageHeading& heading);

}  // namespace tracker
