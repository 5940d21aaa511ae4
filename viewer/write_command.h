#pragma once

#include "viewer/viewer.h"

namespace viewer {

// T: asks for a file or printer name and writes the whole document there.
ReEntry write_command(Viewer& viewer);

}  // namespace viewer
