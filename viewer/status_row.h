#pragma once

#include "viewer.h"

namespace viewer {

// Fills Row (`top_line` + 1) and Col (`column_offset` + 1) into the status
// template and draws it on the status row, leaving the cursor in its last cell.
void status_row_draw(Viewer& viewer);

}  // namespace viewer
