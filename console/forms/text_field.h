#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen/console.h"

namespace console {

// What a program's text fields share: insert or overtype, and the text the
// last Ctrl-U, Ctrl-K or Ctrl-W cut, which Ctrl-Y puts back in any field.
struct FieldState {
    bool insert = true;
    std::string cut;
};

// One field of a form or a prompt as form programs edit them: a value it is
// entered with shows selected, and the first character typed replaces it
// while a movement key keeps it for editing; Insert toggles insert and
// overtype; Ctrl-A and Ctrl-E go to the start and the end, Ctrl-U cuts to
// the start, Ctrl-K to the end, Ctrl-W the word before the cursor, Ctrl-Y
// puts the cut back. A text longer than the field's window scrolls sideways.
// A full field takes no more characters: none already there is lost.
// Enter, Escape, Tab and whatever else ends the input are the caller's.
class TextField {
public:
    // The text (at most `capacity` characters) is shown in `width` cells
    // from `first_cell`, in `attribute`.
    TextField(Console& console, std::string& text, std::size_t capacity, FieldState& state,
              std::uint8_t attribute, Position first_cell, int width);

    // Entering the field: the cursor at the text's end, the text selected
    // when there is any.
    void enter();
    void repaint();
    // Acts on an editing key; false for a key that is none (nothing changed).
    bool edit(Key key);
    // After the caller replaced the text: the cursor at its end, nothing selected.
    void take_text();

    // For a caller that makes a field anew for each key: where it was left.
    void resume(std::size_t index, bool selected);

    std::size_t index() const { return index_; }
    bool selected() const { return selected_; }
    void place_cursor();

private:
    void move_to(std::size_t index);
    void insert(std::string_view text);
    void cut(std::size_t from, std::size_t to);
    void scroll_to_cursor();

    Console& console_;
    std::string& text_;
    const std::size_t capacity_;
    FieldState& state_;
    const std::uint8_t attribute_;
    const Position first_cell_;
    const int width_;
    std::size_t index_ = 0;
    std::size_t first_shown_ = 0;
    bool selected_ = false;
};

}  // namespace console
