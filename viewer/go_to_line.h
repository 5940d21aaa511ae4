#pragma once

#include <optional>

#include "console/forms/prompt_field.h"
#include "viewer/viewer.h"

namespace viewer {

// Reads a line number from `line_field`: leading blanks, then up to four
// digits ended by a blank or the text's end. Anything else is refused.
std::optional<int> parse_line_number(const PromptField& field);

// N: asks for a line number on the status row and shows that line on row 1.
ReEntry go_to_line(Viewer& viewer);

}  // namespace viewer
