#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen/console.h"

namespace tracker {

// Text at a cell, cut at the row's end; the cursor is left where it was put last.
void write_text(console::Console& console, int row, int column, std::string_view text,
                std::uint8_t attribute);
// A message cut to `width` cells where it does not fit: at the last space
// that leaves room for "...", which shows that there is more.
std::string fitted(std::string_view text, std::size_t width);
// The row from `column` to its end in blanks of `attribute`.
void clear_row(console::Console& console, int row, std::uint8_t attribute, int column = 0);
// A framed window with single lines, its inside blank, the title centred on its top.
void draw_window(console::Console& console, int top, int left, int bottom, int right,
                 std::uint8_t attribute, std::string_view title);
// A label with one letter marked by `&` before it, the marked letter in `letter_attribute`.
void write_marked(console::Console& console, int row, int column, std::string_view label,
                  std::uint8_t attribute, std::uint8_t letter_attribute);
// The label without its mark, and the marked letter (in capitals; 0 for none).
std::string_view::size_type marked_length(std::string_view label);
char marked_letter(std::string_view label);

}  // namespace tracker
