#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tracker {

// Forms and menus keep the size and the place they have on the PC's screen of
// 25 rows, whatever the window's size.
inline constexpr int form_screen_rows = 25;

// The program holds text as UTF-8, and write_text() puts it into the screen's
// cells as Unicode characters. The field editor still edits code page 437:
// a field shows its text through cells_of(), one cell per column, where a
// character the field cannot hold is shown as `unshown_mark` (twice for a
// wide one), never stored.
inline constexpr char unshown_mark = '\xFE';  // a small square
std::string cells_of(std::string_view text);
// Whether every character of `text` has a cell of its own.
bool cells_hold(std::string_view text);
// What the user typed into a field (code page 437) as UTF-8.
std::string typed_text(std::string_view cells);
// A field's text after editing: `original` when the field still shows it
// unchanged, what the user typed otherwise; nothing when the user changed a
// text that held characters the field could not show (they would be lost).
std::optional<std::string> edited_text(std::string_view original, std::string_view cells);
// The longest start of `text` that takes at most `columns` columns.
std::string_view within_columns(std::string_view text, std::size_t columns);

// Text (UTF-8) at a cell, cut at the row's end; the cursor is left on the
// last cell written.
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
