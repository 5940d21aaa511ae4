#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/forms/prompt_field.h"

namespace console {

enum class EndingKey { enter, escape };

// How a field takes the keys whose meaning differs between the programs.
struct FieldKeys {
    // Home and End empty the field (prompts whose answer is typed anew), or move the cursor
    // to the text's start and end (a form whose fields hold a text to edit).
    bool home_end_move = false;
    // Characters 0x80 and above (code page 437 letters and signs) are typed
    // too; otherwise only 0x1C to 0x7F are.
    bool high_characters = false;
};

// The editing keys of one prompt field drawn on the screen: Left, Right,
// Home, End, Backspace, Delete, Insert (insert or overtype, one flag that the
// caller keeps across fields) and typed characters. Enter, Escape and
// whatever else ends the input are the caller's: `edit` leaves them alone.
class FieldEditor {
public:
    // The field occupies `capacity` cells from `first_cell` on, in `attribute`.
    FieldEditor(Console& console, PromptField& field, bool& insert_mode, std::uint8_t attribute,
                Position first_cell, FieldKeys keys = {});

    // Draws the field and puts the cursor on the cursor index.
    void repaint();
    // Acts on an editing key; false for a key that is none (the field is untouched).
    bool edit(Key key);

    std::size_t index() const { return index_; }
    // Moves the cursor index, at most to the text's end (after the caller
    // replaced the text).
    void set_index(std::size_t index);
    void place_cursor();
    // Empties the field's text; the screen is left alone.
    void clear();

private:
    std::uint8_t& byte(std::size_t i) { return field_.bytes[i]; }
    bool typed_character(std::uint8_t character) const;
    void draw();
    void open_gap();
    void delete_at_cursor();
    void repaint_keeping_cursor();

    Console& console_;
    PromptField& field_;
    bool& insert_mode_;
    const std::uint8_t attribute_;
    const Position first_cell_;
    const FieldKeys keys_;
    std::size_t index_ = 0;
};

// Edits `field` in place from the cursor's cell onward until Enter or
// Escape, the cursor starting on the text's first character. Escape empties
// the field; the field stays drawn and the caller redraws.
EndingKey edit_prompt_field(Console& console, PromptField& field, bool& insert_mode,
                            std::uint8_t attribute);

}  // namespace console
