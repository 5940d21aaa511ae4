/*
 * Declares the handlers that move the window over the document, each returning where the main loop
 * resumes, and the step sizes they use.
 */
#pragma once

#include "viewer/viewer.h"

namespace viewer {

inline constexpr int column_step = 20;
inline constexpr int column_ceiling = 1020;
inline constexpr int page_step = 22;

ReEntry shift_left(Viewer& viewer);
ReEntry shift_right(Viewer& viewer);
ReEntry go_home(Viewer& viewer);
ReEntry go_end(Viewer& viewer);
ReEntry page_up(Viewer& viewer);
ReEntry page_down(Viewer& viewer);
ReEntry line_up(Viewer& viewer);
ReEntry line_down(Viewer& viewer);

}  // namespace viewer
