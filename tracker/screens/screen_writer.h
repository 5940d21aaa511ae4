#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace tracker {

// Forms and menus keep the size and the place they have on the PC's screen of
// 25 rows, whatever the window's size.
inline constexpr int form_screen_rows = 25;

// The longest start of `text` that takes at most `columns` columns.
std::string_view within_columns(std::string_view text, std::size_t columns);

// Text (UTF-8) at a cell, cut at the row's end; the cursor is left on the
// last cell written.
void write_text(console::Console& console, int row, int column, std::string_view text,
                std::uint8_t attribute);
// `text` broken at spaces into lines of at most `width` cells, written from
// `column` on the rows from `row` on, at most `rows` of them; the rows used.
int write_wrapped(console::Console& console, int row, int column, int width, int rows,
                  std::string_view text, std::uint8_t attribute);
// A message cut to `width` cells where it does not fit: at the last space
// that leaves room for "...", which shows that there is more.
std::string fitted(std::string_view text, std::size_t width);
// The row from `column` to its end in blanks of `attribute`.
void clear_row(console::Console& console, int row, std::uint8_t attribute, int column = 0);
// A framed window with single lines, its inside blank, the title centred on its top.
void draw_window(console::Console& console, int top, int left, int bottom, int right,
                 std::uint8_t attribute, std::string_view title);
// The rows from `top` to `bottom` and the cursor as they stand, put back
// whole when this goes: a window drawn over them leaves nothing behind. If
// the terminal's window changed size meanwhile, what they held is stale: the
// open windows paint themselves again instead.
class KeptRows {
public:
    KeptRows(console::Console& console, int top, int bottom);
    ~KeptRows();
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

private:
    console::Console& console_;
    int top_;
    int rows_;
    int columns_;
    std::vector<console::Cell> cells_;
    console::Position cursor_;
};

// A label with one letter marked by `&` before it, the marked letter in `letter_attribute`.
void write_marked(console::Console& console, int row, int column, std::string_view label,
                  std::uint8_t attribute, std::uint8_t letter_attribute);
// The label without its mark, and the marked letter (in capitals; 0 for none).
std::string_view::size_type marked_length(std::string_view label);
char marked_letter(std::string_view label);

}  // namespace tracker
