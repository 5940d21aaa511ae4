/*
 * Edits a prompt field directly on the screen: a key changes the field's bytes first, and the
 * affected cells are then redrawn from them. The loop reads a key, acts on it and puts the cursor
 * back at index_, until Enter keeps the text or Escape clears it. The caller must place the cursor
 * on the field's first cell beforehand, because that position anchors all later drawing.
 */
#include "field_editor.h"

namespace viewer {

namespace {

constexpr std::uint8_t blank = ' ';

// The field is drawn from the cursor's cell; the cursor is left there.
void field_repaint(Viewer& viewer, const PromptField& field) {
    const console::Position start = viewer.console.get_cursor();
    // Filling the whole width first erases cells left over from a longer text.
    viewer.console.put_cell(blank, field_attribute, field.capacity);
    for (int i = 0; i < field.capacity; ++i) {
        const std::uint8_t byte = field.bytes[static_cast<std::size_t>(i)];
        if (byte == 0 || byte == '\r') {
            break;
        }
        viewer.console.set_cursor(start.row, start.column + i);
        viewer.console.put_cell(byte, field_attribute, 1);
    }
    viewer.console.set_cursor(start.row, start.column);
}

void field_clear(PromptField& field) {
    // Stops short of bytes[capacity], which stays zero as the terminator.
    for (std::size_t i = 0; i < field.capacity; ++i) {
        field.bytes[i] = 0;
    }
}

class FieldEditor {
public:
    FieldEditor(Viewer& viewer, PromptField& field)
        : viewer_(viewer), field_(field), first_cell_(viewer.console.get_cursor()) {}

    EndingKey run() {
        field_repaint(viewer_, field_);
        for (;;) {
            const console::Key key = viewer_.console.read_key();
            if (key.character == console::character::escape) {
                field_clear(field_);
                return EndingKey::escape;
            }
            if (key.character == console::character::enter) {
                return EndingKey::enter;
            }
            act_on(key);
            place_cursor();
        }
    }

private:
    std::uint8_t& byte(std::size_t i) { return field_.bytes[i]; }

    void act_on(console::Key key) {
        switch (key.scan_code) {
            case console::scan::del:
                delete_at_cursor();
                return;
            case console::scan::left:
                if (index_ > 0) {
                    // A blank at the text's end leaves the text as the cursor moves off it.
                    if (byte(index_) == 0 && byte(index_ - 1) == blank) {
                        // This undoes a move right past the end: "ab" had become "ab " with index_
                        // 3, and is "ab" with index_ 2 again.
                        byte(index_ - 1) = 0;
                    }
                    --index_;
                }
                return;
            case console::scan::right:
                if (index_ < field_.capacity) {
                    // Moving past the text's end stores blanks to reach the cursor.
                    if (byte(index_) == 0) {
                        byte(index_) = blank;
                    }
                    ++index_;
                }
                return;
            case console::scan::insert:
                viewer_.state.insert_mode = !viewer_.state.insert_mode;
                return;
            case console::scan::home:
            case console::scan::end:
                // Both keys empty the field rather than move within the text.
                field_clear(field_);
                index_ = 0;
                place_cursor();
                field_repaint(viewer_, field_);
                return;
            default:
                break;
        }
        if (key.character == console::character::backspace) {
            if (index_ > 0) {
                // Backspace is a step left followed by a delete, so the text after it closes up in
                // either insert mode.
                --index_;
                place_cursor();
                delete_at_cursor();
            }
            return;
        }
        // At capacity a typed byte would overwrite the terminator, so the key is dropped; this
        // also keeps index_ below capacity for open_gap.
        if (index_ == field_.capacity || key.character < 0x1C || key.character >= 0x80) {
            return;
        }
        if (viewer_.state.insert_mode) {
            open_gap();
        }
        byte(index_) = key.character;
        place_cursor();
        viewer_.console.put_cell(key.character, field_attribute, 1);
        ++index_;
    }

    // Makes room at the cursor; in a full field the last character is lost.
    void open_gap() {
        // Runs from the right so that no byte is overwritten before it is copied: with capacity 5
        // and index_ 1, "abcde" becomes "abbcd", and act_on then stores the key over the first b.
        for (std::size_t i = field_.capacity - 1u; i > index_; --i) {
            byte(i) = byte(i - 1);
        }
        repaint_keeping_cursor();
    }

    // Removes the character at the cursor; the terminator's zero moves into
    // the last text byte.
    void delete_at_cursor() {
        for (std::size_t i = index_; i < field_.capacity; ++i) {
            byte(i) = byte(i + 1);
        }
        repaint_keeping_cursor();
    }

    void repaint_keeping_cursor() {
        // field_repaint draws from wherever the cursor is, so the cursor must return to the first
        // cell beforehand.
        viewer_.console.set_cursor(first_cell_.row, first_cell_.column);
        field_repaint(viewer_, field_);
        place_cursor();
    }

    void place_cursor() {
        viewer_.console.set_cursor(first_cell_.row, first_cell_.column + static_cast<int>(index_));
    }

    Viewer& viewer_;
    PromptField& field_;
    const console::Position first_cell_;
    // Runs from 0 to capacity; the bytes before it are nonzero, so the text has no gap left of the
    // cursor.
    std::size_t index_ = 0;
};

}  // namespace

EndingKey field_editor(Viewer& viewer, PromptField& field) {
    return FieldEditor(viewer, field).run();
}

}  // namespace viewer
