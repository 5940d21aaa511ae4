#include "console/forms/field_editor.h"

#include <algorithm>
#include <optional>

#include "console/text/code_page_437.h"

namespace console {

namespace {

constexpr std::uint8_t blank = ' ';

}  // namespace

FieldEditor::FieldEditor(Console& console, PromptField& field, bool& insert_mode,
                         std::uint8_t attribute, Position first_cell, FieldKeys keys)
    : console_(console),
      field_(field),
      insert_mode_(insert_mode),
      attribute_(attribute),
      first_cell_(first_cell),
      keys_(keys) {}

void FieldEditor::repaint() {
    console_.set_cursor(first_cell_.row, first_cell_.column);
    draw();
    place_cursor();
}

void FieldEditor::clear() {
    for (std::size_t i = 0; i < field_.capacity; ++i) {
        byte(i) = 0;
    }
}

// The field is drawn from the first cell, where the cursor stands and is left.
void FieldEditor::draw() {
    console_.put_cell(blank, attribute_, field_.capacity);
    for (int i = 0; i < field_.capacity; ++i) {
        const std::uint8_t value = byte(static_cast<std::size_t>(i));
        if (value == 0 || value == '\r') {
            break;
        }
        console_.set_cursor(first_cell_.row, first_cell_.column + i);
        console_.put_cell(value, attribute_, 1);
    }
    console_.set_cursor(first_cell_.row, first_cell_.column);
}

bool FieldEditor::typed_character(std::uint8_t character) const {
    if (character >= 0x80) {
        return keys_.high_characters;
    }
    return character >= 0x1C;
}

bool FieldEditor::edit(Key key) {
    switch (key.scan_code) {
        case scan::del:
            delete_at_cursor();
            return true;
        case scan::left:
            if (index_ > 0) {
                // A blank at the text's end leaves the text as the cursor moves off it.
                if (byte(index_) == 0 && byte(index_ - 1) == blank) {
                    byte(index_ - 1) = 0;
                }
                --index_;
            }
            place_cursor();
            return true;
        case scan::right:
            if (index_ < field_.capacity) {
                // Moving past the text's end stores blanks to reach the cursor.
                if (byte(index_) == 0) {
                    byte(index_) = blank;
                }
                ++index_;
            }
            place_cursor();
            return true;
        case scan::insert:
            insert_mode_ = !insert_mode_;
            return true;
        case scan::home:
        case scan::end:
            if (keys_.home_end_move) {
                index_ = key.scan_code == scan::home ? 0 : field_.text_length();
                place_cursor();
                return true;
            }
            clear();
            index_ = 0;
            place_cursor();
            draw();
            return true;
        default:
            break;
    }
    if (key.character == 0x08) {
        if (index_ > 0) {
            --index_;
            place_cursor();
            delete_at_cursor();
        }
        return true;
    }
    // The field holds code page 437: a character that it lacks is not typed.
    const std::optional<std::uint8_t> typed =
        key.character < 0x80 ? std::optional(static_cast<std::uint8_t>(key.character))
                             : code_page_437_byte(key.character);
    if (index_ == field_.capacity || !typed || !typed_character(*typed)) {
        return false;
    }
    if (insert_mode_) {
        open_gap();
    }
    byte(index_) = *typed;
    place_cursor();
    console_.put_cell(*typed, attribute_, 1);
    ++index_;
    place_cursor();
    return true;
}

// Makes room at the cursor; in a full field the last character is lost.
void FieldEditor::open_gap() {
    for (std::size_t i = field_.capacity - 1u; i > index_; --i) {
        byte(i) = byte(i - 1);
    }
    repaint_keeping_cursor();
}

// Removes the character at the cursor; the terminator's zero moves into the
// last text byte.
void FieldEditor::delete_at_cursor() {
    for (std::size_t i = index_; i < field_.capacity; ++i) {
        byte(i) = byte(i + 1);
    }
    repaint_keeping_cursor();
}

void FieldEditor::repaint_keeping_cursor() {
    console_.set_cursor(first_cell_.row, first_cell_.column);
    draw();
    place_cursor();
}

void FieldEditor::set_index(std::size_t index) {
    index_ = std::min(index, field_.text_length());
    place_cursor();
}

void FieldEditor::place_cursor() {
    console_.set_cursor(first_cell_.row, first_cell_.column + static_cast<int>(index_));
}

EndingKey edit_prompt_field(Console& console, PromptField& field, bool& insert_mode,
                            std::uint8_t attribute) {
    FieldEditor editor(console, field, insert_mode, attribute, console.get_cursor());
    editor.repaint();
    for (;;) {
        const Key key = console.read_key();
        if (key.character == character::escape) {
            editor.clear();
            return EndingKey::escape;
        }
        if (key.character == character::enter) {
            return EndingKey::enter;
        }
        editor.edit(key);
    }
}

}  // namespace console
