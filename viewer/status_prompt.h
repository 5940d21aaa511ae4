#pragma once

#include "viewer/field_editor.h"

namespace viewer {

// Writes `prompt` (a carriage return, then text up to column 78) over the
// status row in teletype fashion, so the row keeps its attribute, and edits
// `field` from column `field_column` of that row.
EndingKey prompt_on_status_row(Viewer& viewer, const char* prompt, int field_column,
                               PromptField& field);

}  // namespace viewer
