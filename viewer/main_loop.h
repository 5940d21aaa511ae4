#pragma once

#include "viewer/viewer.h"

namespace viewer {

// The start routine: runs the main loop from the top of the document until
// the quit command, then ends the program through the console.
void run_viewer(Viewer& viewer);

// Runs the main loop from `point` to the next command, and returns where the
// command wants the loop to resume.
ReEntry resume_at(Viewer& viewer, ReEntry point);

}  // namespace viewer
