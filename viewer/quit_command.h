#pragma once

#include "viewer/viewer.h"

namespace viewer {

// Escape: blanks the status row, parks the cursor and ends the loop.
ReEntry quit_command(Viewer& viewer);

}  // namespace viewer
