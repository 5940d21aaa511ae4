#pragma once

#include <string_view>

#include "viewer/viewer.h"

namespace viewer {

// Fills Row (`top_line` + 1) and Col (`column_offset` + 1) into the status
// template and draws it on the status row, leaving the cursor in its last cell.
void status_row_draw(Viewer& viewer);

}  // namespace viewer

namespace viewer {

// Draws `notice` on the status row in place of Row and Col, cut or padded to
// the row's width, leaving the cursor in its last cell.
void status_notice_draw(Viewer& viewer, std::string_view notice);

}  // namespace viewer
