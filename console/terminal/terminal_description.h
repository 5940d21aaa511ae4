#pragma once

namespace console {

// Whether the terminal named `term` (the TERM variable) fills erased and
// scrolled-in cells with the current background colour, by its terminfo
// entry. False when the name is missing or has no entry: painting blanks as
// cells shows right on every terminal.
bool erase_fills_with_background(const char* term);

}  // namespace console
