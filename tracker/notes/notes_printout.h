#pragma once

#include <string>
#include <string_view>

#include "dates/date.h"
#include "store/task.h"

namespace tracker {

inline constexpr int page_lines = 66;

// Notes as printed pages, in code page 437 as reports are: each page starts with a heading (the
// task, the date, the page number) and ends with a form feed; the text is
// wrapped at `width` as the window wraps it. With `with_task`, the task's
// fields come first.
std::string notes_printout(const Task& task, std::string_view notes, int width, bool with_task,
                           Date today, DateFormat format);

}  // namespace tracker
