#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console {

// What a program's text fields share: insert or overtype, and the text the
// last Ctrl-U, Ctrl-K or Ctrl-W cut, which Ctrl-Y puts back in any field.
struct FieldState {
    bool insert = true;
    std::string cut;
};

// Whether a field may hold a text: the program's own rule of size (cells,
// characters, or both as its records count them).
using FieldLimit = std::function<bool(std::string_view)>;

// A text of at most `cells` cells as the screen shows it.
FieldLimit up_to_cells(std::size_t cells);

// One field of a form or a prompt as form programs edit them: a value it is
// entered with shows selected, and the first character typed replaces it
// while a movement key keeps it for editing; Insert toggles insert and
// overtype; Ctrl-A and Ctrl-E go to the start and the end, Ctrl-U cuts to
// the start, Ctrl-K to the end, Ctrl-W the word before the cursor, Ctrl-Y
// puts the cut back. A text longer than the field's window scrolls sideways.
// A typed character that would break the field's limit is not taken: none
// already there is lost.
//
// The text is UTF-8. The cursor moves, and Backspace and Del remove, by
// what the user sees as one character (a letter with its accents, an
// emoji); a wide character takes two cells and is never shown cut in half
// at the window's edge. A character the user did not touch is kept as it
// came, even one the limit would refuse now.
// Enter, Escape, Tab and whatever else ends the input are the caller's.
class TextField {
public:
    // The text is shown in `width` cells from `first_cell`, in `attribute`.
    TextField(Console& console, std::string& text, FieldLimit limit, FieldState& state,
              std::uint8_t attribute, Position first_cell, int width);

    // Entering the field: the cursor at the text's end, the text selected
    // when there is any.
    void enter();
    void repaint();
    // Acts on an editing key; false for a key that is none (nothing changed).
    bool edit(Key key);
    // After the caller replaced the text: the cursor at its end, nothing selected.
    void take_text();

    // For a caller that makes a field anew for each key: where it was left
    // (a byte of the text, as index() gave it).
    void resume(std::size_t index, bool selected);

    std::size_t index() const { return index_; }
    bool selected() const { return selected_; }
    void place_cursor();

private:
    std::size_t next(std::size_t at) const;
    std::size_t before(std::size_t at) const;
    int cells(std::size_t from, std::size_t to) const;
    void move_to(std::size_t index);
    void insert(std::string_view text);
    void overtype(std::string_view character);
    void cut(std::size_t from, std::size_t to);
    void type(char32_t character, bool was_selected);
    void scroll_to_cursor();

    Console& console_;
    std::string& text_;
    const FieldLimit limit_;
    FieldState& state_;
    const std::uint8_t attribute_;
    const Position first_cell_;
    const int width_;
    std::size_t index_ = 0;        // a byte where a character starts, or the end
    std::size_t first_shown_ = 0;  // the same, for the window's first cell
    bool selected_ = false;
};

}  // namespace console
