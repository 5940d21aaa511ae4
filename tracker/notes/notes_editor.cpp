/*
 * Carries out the editing commands on one task's notes: typing, deleting, moving, marking blocks,
 * undoing deletions, finding and replacing. Local edits reach the text through insert_at and
 * erase_at, which shift the anchor and the marked block with the bytes, forget the last search hit
 * and raise the revision; commands that assign the whole text clear the marks themselves. Neither
 * helper touches the cursor, so a command whose edit displaces it sets it. A command that can
 * refuse checks first and returns its Outcome with the text untouched. Clearing joining_deletions_
 * makes the next deletion a separate undo entry.
 */
#include "tracker/notes/notes_editor.h"

#include <algorithm>

#include "console/text/text_width.h"
#include "console/text/utf8.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/store/task.h"

namespace tracker {

namespace {

// Where `position` ends up after `count` bytes were inserted at `at`; a
// position at `at` itself moves along when `moves_at` is set.
std::size_t after_insert(std::size_t position, std::size_t at, std::size_t count, bool moves_at) {
    return position > at || (moves_at && position == at) ? position + count : position;
}

// A position inside the erased stretch falls back to its start: when 3 bytes go at 4, position 9
// becomes 6 and position 5 becomes 4.
std::size_t after_erase(std::size_t position, std::size_t at, std::size_t count) {
    if (position <= at) {
        return position;
    }
    return position >= at + count ? position - count : at;
}

}  // namespace

std::string_view outcome_message(Outcome outcome) {
    switch (outcome) {
        case Outcome::done:
            return "";
        case Outcome::full:
            return "The notes are full: 64K is the most a task holds";
        case Outcome::no_block:
            return "No block is marked: F3 marks one";
        case Outcome::inside_block:
            return "The cursor is inside the block";
        case Outcome::nothing_to_undo:
            return "No deletion left to undo";
        case Outcome::not_found:
            return "Not found";
    }
    return "";
}

NotesEditor::NotesEditor(std::string_view notes, DeletionHistory history, int width)
    : text_(width), history_(std::move(history)) {
    text_.assign(notes);
}

void NotesEditor::set_width(int width) {
    text_.set_width(width);
    // The goal is a screen column of the old layout. The cursor and the marks are byte positions,
    // so wrapping anew leaves them valid.
    goal_column_.reset();
}

void NotesEditor::changed() {
    ++revision_;
    // The hit is held as byte positions, which an edit may shift or cut.
    found_.reset();
}

// Counts code points, not bytes, and counts `added` as given, before it is normalised. The removed
// ones must be part of the text, or the unsigned subtraction would wrap.
bool NotesEditor::fits(std::size_t removed_code_points, std::string_view added) const {
    return text_.code_points() - removed_code_points + code_point_count(added) <=
           max_notes_characters;
}

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

// Puts the text in first, then normalises the stretch from the character before it to the one
// after it. An acute accent (2 bytes) typed after "e" makes a stretch of 3 bytes that composes to
// the 2 bytes of "é"; the stretch is swapped for it and the returned end is 2 past its start.
std::size_t NotesEditor::insert_normal(std::size_t position, std::string_view text) {
    const std::string normal = in_nfc(text);
    insert_at(position, normal);
    const std::size_t end = position + normal.size();
    // ASCII beside ASCII is in NFC already: typing costs no more than the byte.
    const bool ascii_seams = is_ascii(normal) && (position == 0 || text_[position - 1] < 0x80) &&
                             (end == text_.size() || text_[end] < 0x80);
    if (ascii_seams) {
        return end;
    }
    // The characters on both sides of the new text may compose with it.
    const std::size_t from = text_.previous_character(position);
    const std::size_t to = text_.next_character(text_.character_start(end));
    const std::string around = text_.slice(from, to);
    const std::string composed = in_nfc(around);
    if (composed == around) {
        return end;
    }
    // The part up to the end of the insertion, normalised alone, shows how far that end moved.
    // When what follows changes this part too, it is no prefix of the whole, and the end of the
    // stretch is used instead.
    const std::string before_end = in_nfc(text_.slice(from, end));
    erase_at(from, to - from);
    insert_at(from, composed);
    const std::size_t moved =
        from + (composed.starts_with(before_end) ? before_end.size() : composed.size());
    // The new end may fall before an accent that belongs to the same character; the cursor must
    // not stand there, so it goes past the whole character.
    const std::size_t start = text_.character_start(moved);
    return start == moved ? moved : text_.next_character(start);
}

// A match for "x" at [0, 1) where a two-byte combining accent follows becomes [0, 3), so replacing
// it leaves no stray accent.
Span NotesEditor::whole_characters(Span span) const {
    const std::size_t begin = text_.character_start(span.begin);
    const std::size_t start = text_.character_start(span.end);
    return Span{begin, start == span.end ? span.end : text_.next_character(start)};
}

void NotesEditor::insert_at(std::size_t position, std::string_view text) {
    text_.insert(position, text);
    // Text inserted right at the anchor falls after it, inside the block being marked. Text at
    // either edge of a fixed block stays outside: the begin moves along, the end does not.
    if (anchor_) {
        anchor_ = after_insert(*anchor_, position, text.size(), false);
    }
    if (block_) {
        block_ = Span{after_insert(block_->begin, position, text.size(), true),
                      after_insert(block_->end, position, text.size(), false)};
    }
    changed();
}

void NotesEditor::erase_at(std::size_t position, std::size_t count) {
    text_.erase(position, count);
    if (anchor_) {
        anchor_ = after_erase(*anchor_, position, count);
    }
    if (block_) {
        block_ = Span{after_erase(block_->begin, position, count),
                      after_erase(block_->end, position, count)};
        // A block whose text is all gone would otherwise count as marked and be copied or moved as
        // nothing.
        if (block_->begin == block_->end) {
            block_.reset();
        }
    }
    changed();
}

// Called before the erasure, while `position` and `text` still describe the text. A joinable
// deletion extends the newest entry if the last one was joinable too and the history accepts it;
// otherwise it starts an entry.
void NotesEditor::record_deletion(std::size_t position, std::string_view text, bool joinable) {
    if (!(joinable && joining_deletions_ && history_.extend(position, text))) {
        history_.add(Deletion{position, std::string(text)});
    }
    joining_deletions_ = joinable;
}

Outcome NotesEditor::type(char32_t character) {
    joining_deletions_ = false;
    goal_column_.reset();
    std::string typed;
    console::append_utf8(typed, character);
    // Overtype still inserts at the text's end, before a hard return, so lines are not joined, and
    // for a character of no width, which belongs to the one before.
    const bool over = !insert_mode_ && cursor_ < text_.size() && text_[cursor_] != '\n' &&
                      console::character_width(character) > 0;
    const std::string replaced =
        over ? text_.slice(cursor_, text_.next_character(cursor_)) : std::string();
    // The replaced character counts as gone, so overtyping one code point with another works even
    // when the notes are full.
    if (!fits(code_point_count(replaced), typed)) {
        return Outcome::full;
    }
    if (over) {
        erase_at(cursor_, replaced.size());
    }
    cursor_ = insert_normal(cursor_, typed);
    return Outcome::done;
}

Outcome NotesEditor::insert_text(std::string_view text) {
    joining_deletions_ = false;
    goal_column_.reset();
    if (!fits(0, text)) {
        return Outcome::full;
    }
    cursor_ = insert_normal(cursor_, text);
    return Outcome::done;
}

void NotesEditor::delete_forward() {
    goal_column_.reset();
    if (cursor_ >= text_.size()) {
        return;
    }
    const std::size_t next = text_.next_character(cursor_);
    record_deletion(cursor_, text_.slice(cursor_, next), true);
    erase_at(cursor_, next - cursor_);
}

void NotesEditor::delete_backward() {
    goal_column_.reset();
    if (cursor_ == 0) {
        return;
    }
    const std::size_t previous = text_.previous_character(cursor_);
    record_deletion(previous, text_.slice(previous, cursor_), true);
    erase_at(previous, cursor_ - previous);
    cursor_ = previous;
}

void NotesEditor::replace_text(std::string_view notes) {
    text_.assign(notes);
    anchor_.reset();
    block_.reset();
    goal_column_.reset();
    joining_deletions_ = false;
    // The old position may now lie past the end or within a character of the new text.
    cursor_ = text_.character_start(std::min(cursor_, text_.size()));
    changed();
}

void NotesEditor::move_to(std::size_t position) {
    cursor_ = text_.character_start(std::min(position, text_.size()));
    joining_deletions_ = false;
}

void NotesEditor::move_left() {
    goal_column_.reset();
    move_to(text_.previous_character(cursor_));
}

void NotesEditor::move_right() {
    goal_column_.reset();
    move_to(text_.next_character(cursor_));
}

void NotesEditor::move_lines(int lines) {
    const std::size_t line = text_.line_of(cursor_);
    // Set by the first vertical move and kept by the next ones: from column 30 through a line of 5
    // columns, the cursor returns to column 30 on a longer line.
    if (!goal_column_) {
        goal_column_ = text_.column_of(cursor_);
    }
    const auto last_line = static_cast<std::int64_t>(text_.line_count()) - 1;
    const auto target = static_cast<std::size_t>(
        std::clamp(static_cast<std::int64_t>(line) + lines, std::int64_t{0}, last_line));
    cursor_ = text_.position_at(target, *goal_column_);
    joining_deletions_ = false;
}

void NotesEditor::move_home() {
    goal_column_.reset();
    move_to(text_.line_start(text_.line_of(cursor_)));
}

void NotesEditor::move_end() {
    goal_column_.reset();
    move_to(text_.line_last(text_.line_of(cursor_)));
}

// The anchor and the fixed block are never set together: setting one clears the other.
void NotesEditor::mark() {
    joining_deletions_ = false;
    if (!anchor_) {
        anchor_ = cursor_;
        block_.reset();
        return;
    }
    const Span span{std::min(*anchor_, cursor_), std::max(*anchor_, cursor_)};
    anchor_.reset();
    // A second press at the anchor itself ends the marking with no block.
    if (span.begin < span.end) {
        block_ = span;
    }
}

void NotesEditor::unmark() {
    anchor_.reset();
    block_.reset();
}

// While marking is in progress the span follows the cursor, on either side of the anchor. The
// block commands test block_ instead, so they refuse until the block is fixed.
std::optional<Span> NotesEditor::block() const {
    if (anchor_) {
        return Span{std::min(*anchor_, cursor_), std::max(*anchor_, cursor_)};
    }
    return block_;
}

std::string NotesEditor::block_text() const {
    const auto span = block();
    return span ? text_.slice(span->begin, span->end) : std::string();
}

Outcome NotesEditor::copy_block() {
    joining_deletions_ = false;
    if (!block_) {
        return Outcome::no_block;
    }
    const std::string copied = block_text();
    if (!fits(0, copied)) {
        return Outcome::full;
    }
    const std::size_t end = insert_normal(cursor_, copied);
    // The mark passes from the original to the copy, and the cursor stays where it was.
    block_ = Span{cursor_, end};
    return Outcome::done;
}

Outcome NotesEditor::move_block() {
    joining_deletions_ = false;
    if (!block_) {
        return Outcome::no_block;
    }
    // Kept aside because erase_at empties the block and so drops block_.
    const Span span = *block_;
    if (cursor_ > span.begin && cursor_ < span.end) {
        return Outcome::inside_block;
    }
    const std::string moved = block_text();
    // A cursor past the block slides back by its length once it is cut: with block [2, 5) and the
    // cursor at 9, the target is 6 and the block becomes [6, 9). At either edge the text ends up
    // unchanged.
    const std::size_t target = cursor_ >= span.end ? cursor_ - moved.size() : cursor_;
    erase_at(span.begin, moved.size());
    insert_at(target, moved);
    block_ = Span{target, target + moved.size()};
    cursor_ = target;
    return Outcome::done;
}

Outcome NotesEditor::delete_block() {
    joining_deletions_ = false;
    if (!block_) {
        return Outcome::no_block;
    }
    const Span span = *block_;
    // Not joinable, so a block is undone by itself and never merges with single characters deleted
    // before or after it.
    record_deletion(span.begin, text_.slice(span.begin, span.end), false);
    erase_at(span.begin, span.end - span.begin);
    cursor_ = after_erase(cursor_, span.begin, span.end - span.begin);
    return Outcome::done;
}

Outcome NotesEditor::undo_deletion() {
    joining_deletions_ = false;
    if (history_.empty()) {
        return Outcome::nothing_to_undo;
    }
    const Deletion& newest = history_.newest();
    // A refusal comes before the entry is dropped, so it can still be undone once there is room.
    if (!fits(0, newest.text)) {
        return Outcome::full;
    }
    // The text may have changed since: the place is kept within it.
    const std::size_t position = text_.character_start(std::min(newest.position, text_.size()));
    // Copied first, since `newest` refers to the entry about to be dropped.
    const std::string text = newest.text;
    history_.drop_newest();
    insert_at(position, text);
    cursor_ = position;
    return Outcome::done;
}

Outcome NotesEditor::find(std::string_view phrase, bool match_case) {
    joining_deletions_ = false;
    goal_column_.reset();
    if (phrase.empty()) {
        return Outcome::not_found;
    }
    const std::string all = text_.text();
    // Standing on the last hit, the search starts one character on, or it would find the same one
    // again. Otherwise an occurrence right at the cursor counts.
    const std::size_t from =
        found_ && found_->begin == cursor_ ? text_.next_character(cursor_) : cursor_;
    auto at = find_occurrence(all, phrase, match_case, std::min(from, all.size()));
    if (!at) {
        at = find_occurrence(all, phrase, match_case, 0);
    }
    if (!at) {
        found_.reset();
        return Outcome::not_found;
    }
    found_ = whole_characters(Span{at->begin, at->end});
    cursor_ = found_->begin;
    return Outcome::done;
}

Outcome NotesEditor::replace_found(std::string_view with) {
    if (!found_) {
        return Outcome::not_found;
    }
    // A copy, because erase_at clears found_.
    const Span span = *found_;
    const std::string replaced = text_.slice(span.begin, span.end);
    if (!fits(code_point_count(replaced), with)) {
        return Outcome::full;
    }
    erase_at(span.begin, span.end - span.begin);
    cursor_ = insert_normal(span.begin, with);
    return Outcome::done;
}

// Builds the new text aside and assigns it once, so a refusal leaves the notes as they were.
// Positions of matches refer to the old text throughout.
Outcome NotesEditor::replace_all(std::string_view phrase, std::string_view with, bool match_case,
                                 std::size_t from, std::size_t& replaced) {
    joining_deletions_ = false;
    replaced = 0;
    if (phrase.empty()) {
        return Outcome::not_found;
    }
    const std::string all = text_.text();
    const std::string normal_with = in_nfc(with);
    std::string result = all.substr(0, std::min(from, all.size()));
    std::size_t cursor = cursor_;
    std::size_t copied = result.size();
    auto at = find_occurrence(all, phrase, match_case, copied);
    while (at) {
        result.append(all, copied, at->begin - copied);
        result.append(normal_with);
        // Each match before the cursor shifts it by the change in length, counting only the
        // matched bytes before it. With the cursor at 10 and a 1-byte replacement, match [2, 5)
        // gives 8, while match [8, 12) gives 9, just after the replacement.
        if (at->begin < cursor_) {
            cursor =
                cursor + normal_with.size() - std::min(at->end - at->begin, cursor_ - at->begin);
        }
        // The search goes on in the old text after the match, so a replacement that contains the
        // phrase is not replaced again.
        copied = at->end;
        ++replaced;
        at = find_occurrence(all, phrase, match_case, copied);
    }
    if (replaced == 0) {
        return Outcome::not_found;
    }
    result.append(all, std::min(copied, all.size()));
    // A replacement may meet an accent left beside it.
    result = in_nfc(result);
    if (code_point_count(result) > max_notes_characters) {
        replaced = 0;
        return Outcome::full;
    }
    text_.assign(result);
    anchor_.reset();
    block_.reset();
    // The shift was reckoned before normalising, which can shorten the text or join characters, so
    // the place is fitted to the result.
    cursor_ = text_.character_start(std::min(cursor, text_.size()));
    changed();
    return Outcome::done;
}

}  // namespace tracker
