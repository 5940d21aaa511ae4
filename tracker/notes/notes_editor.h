#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tracker/notes/deletion_history.h"
#include "tracker/notes/notes_text.h"

namespace tracker {

// What an editing command did, or why it did nothing.
enum class Outcome {
    done,
    full,             // the notes would pass 64K
    no_block,         // nothing is marked
    inside_block,     // a block cannot move into itself
    nothing_to_undo,  // no deletion left
    not_found,
};

// The message row's text for an outcome other than `done`.
std::string_view outcome_message(Outcome outcome);

// A stretch of the text, [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;

    friend bool operator==(const Span&, const Span&) = default;
};

// The notes being edited: the text, the cursor, the mode, the marked block
// and the deletions that can be undone. Commands here know nothing of the
// screen; the window maps keys to them and draws the result.
class NotesEditor {
public:
    // `notes` in UTF-8 (NFC) with '\n' for a hard return. Positions are
    // bytes, and the cursor always stands before a whole character.
    NotesEditor(std::string_view notes, DeletionHistory history, int width);

    const NotesText& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    bool insert_mode() const { return insert_mode_; }
    const DeletionHistory& history() const { return history_; }
    // Raised by every change of the text or of the deletions.
    std::uint64_t revision() const { return revision_; }

    void toggle_insert() { insert_mode_ = !insert_mode_; }
    void set_width(int width);

    // Typing any character: inserts it, or replaces the character under the
    // cursor in overtype (an accent typed there joins the one before). The
    // text stays in NFC: an accent typed after its letter becomes one with it.
    Outcome type(char32_t character);
    Outcome hard_return() { return insert_text("\n"); }
    // Text (UTF-8) at the cursor (a stamp, a file read in); the cursor goes
    // after it.
    Outcome insert_text(std::string_view text);
    // The whole text anew (as another editor left it); the cursor stays
    // where it was, within the text, and the deletions stay to be undone.
    // The caller has checked it against the limit.
    void replace_text(std::string_view notes);
    void delete_forward();
    void delete_backward();

    void move_left();
    void move_right();
    void move_up() { move_lines(-1); }
    void move_down() { move_lines(1); }
    void move_lines(int lines);  // keeps the screen column the cursor was aiming for
    void move_home();
    void move_end();
    void move_to(std::size_t position);

    // Marking: the first press anchors the block at the cursor, the second
    // fixes it between the anchor and the cursor; another press starts anew.
    void mark();
    void unmark();
    std::optional<Span> block() const;
    bool marking() const { return anchor_.has_value(); }
    std::string block_text() const;
    Outcome copy_block();  // to the cursor
    Outcome move_block();  // to the cursor
    Outcome delete_block();

    // Puts back the newest deletion where it was.
    Outcome undo_deletion();

    // The next occurrence after the cursor (from the text's start when none
    // follows); the cursor goes to it. Without `match_case`, capitals are
    // told apart by Unicode case folding (ß finds SS, σ finds Σ).
    Outcome find(std::string_view phrase, bool match_case);
    std::optional<Span> found() const { return found_; }
    // Replaces the occurrence `find` just found; the cursor goes after it.
    Outcome replace_found(std::string_view with);
    // Replaces every occurrence at or after `from`; how many, or `full`.
    Outcome replace_all(std::string_view phrase, std::string_view with, bool match_case,
                        std::size_t from, std::size_t& replaced);

private:
    bool fits(std::size_t removed_code_points, std::string_view added) const;
    // Inserts `text` and keeps the text in NFC where it meets its neighbours;
    // where the inserted text ends now.
    std::size_t insert_normal(std::size_t position, std::string_view text);
    // The span widened to whole characters.
    Span whole_characters(Span span) const;
    void insert_at(std::size_t position, std::string_view text);
    void erase_at(std::size_t position, std::size_t count);
    void record_deletion(std::size_t position, std::string_view text, bool joinable);
    void changed();

    NotesText text_;
    DeletionHistory history_;
    std::size_t cursor_ = 0;
    bool insert_mode_ = true;
    std::optional<std::size_t> goal_column_;  // for Up and Down
    std::optional<std::size_t> anchor_;       // marking in progress
    std::optional<Span> block_;               // fixed block
    std::optional<Span> found_;
    bool joining_deletions_ = false;  // the last command deleted one character
    std::uint64_t revision_ = 0;
};

}  // namespace tracker
