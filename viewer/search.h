#pragma once

#include <cstdint>

#include "viewer/viewer.h"

namespace viewer {

// Whether the line from `p` up to its carriage return holds the search
// string (the first `length` bytes of `string`, already in capitals), with
// the letters a to z of the line folded to capitals.
bool string_matcher(const std::uint8_t* p, const std::uint8_t* string, std::size_t length);

// Looks for the section marker of `section_character` in the line from `p` up
// to its carriage return; returns the position just after the marker's
// character, or nullptr.
const std::uint8_t* marker_matcher(const std::uint8_t* p, std::uint8_t section_character);

// F: asks for a string and shows the next line that holds it.
ReEntry find_command(Viewer& viewer);
// C: shows the next line after the top line that holds the last string.
ReEntry continue_command(Viewer& viewer);
// F1 to F10: shows the line that holds the section marker.
ReEntry section_jump(Viewer& viewer, std::uint8_t section_character);

}  // namespace viewer
