#include "notes/notes_editor.h"

#include <algorithm>

#include "console/text/case_fold.h"
#include "store/task.h"

namespace tracker {

namespace {

// Where `position` ends up after `count` bytes were inserted at `at`; a
// position at `at` itself moves along when `moves_at` is set.
std::size_t after_insert(std::size_t position, std::size_t at, std::size_t count, bool moves_at) {
    return position > at || (moves_at && position == at) ? position + count : position;
}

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
    goal_column_.reset();
}

void NotesEditor::changed() {
    ++revision_;
    found_.reset();
}

bool NotesEditor::fits(std::size_t removed_counted, std::string_view added) const {
    return text_.size() - removed_counted + added.size() <= max_notes_characters;
}

void NotesEditor::insert_at(std::size_t position, std::string_view text) {
    text_.insert(position, text);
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
        if (block_->begin == block_->end) {
            block_.reset();
        }
    }
    changed();
}

void NotesEditor::record_deletion(std::size_t position, std::string_view text, bool joinable) {
    if (!(joinable && joining_deletions_ && history_.extend(position, text))) {
        history_.add(Deletion{position, std::string(text)});
    }
    joining_deletions_ = joinable;
}

Outcome NotesEditor::type(std::uint8_t character) {
    joining_deletions_ = false;
    goal_column_.reset();
    const std::string typed(1, static_cast<char>(character));
    const bool over = !insert_mode_ && cursor_ < text_.size() && text_[cursor_] != '\n';
    if (!fits(over ? 1 : 0, typed)) {
        return Outcome::full;
    }
    if (over) {
        erase_at(cursor_, 1);
    }
    insert_at(cursor_, typed);
    ++cursor_;
    return Outcome::done;
}

Outcome NotesEditor::insert_text(std::string_view text) {
    joining_deletions_ = false;
    goal_column_.reset();
    if (!fits(0, text)) {
        return Outcome::full;
    }
    insert_at(cursor_, text);
    cursor_ += text.size();
    return Outcome::done;
}

void NotesEditor::delete_forward() {
    goal_column_.reset();
    if (cursor_ >= text_.size()) {
        return;
    }
    record_deletion(cursor_, text_.slice(cursor_, cursor_ + 1), true);
    erase_at(cursor_, 1);
}

void NotesEditor::delete_backward() {
    goal_column_.reset();
    if (cursor_ == 0) {
        return;
    }
    --cursor_;
    record_deletion(cursor_, text_.slice(cursor_, cursor_ + 1), true);
    erase_at(cursor_, 1);
}

void NotesEditor::replace_text(std::string_view notes) {
    text_.assign(notes);
    anchor_.reset();
    block_.reset();
    goal_column_.reset();
    joining_deletions_ = false;
    cursor_ = std::min(cursor_, text_.size());
    changed();
}

void NotesEditor::move_to(std::size_t position) {
    cursor_ = std::min(position, text_.size());
    joining_deletions_ = false;
}

void NotesEditor::move_left() {
    goal_column_.reset();
    move_to(cursor_ == 0 ? 0 : cursor_ - 1);
}

void NotesEditor::move_right() {
    goal_column_.reset();
    move_to(cursor_ + 1);
}

void NotesEditor::move_lines(int lines) {
    const std::size_t line = text_.line_of(cursor_);
    if (!goal_column_) {
        goal_column_ = cursor_ - text_.line_start(line);
    }
    const auto last_line = static_cast<std::int64_t>(text_.line_count()) - 1;
    const auto target = static_cast<std::size_t>(
        std::clamp(static_cast<std::int64_t>(line) + lines, std::int64_t{0}, last_line));
    const std::size_t start = text_.line_start(target);
    const std::size_t column = std::min(*goal_column_, text_.line_last(target) - start);
    cursor_ = start + column;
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

void NotesEditor::mark() {
    joining_deletions_ = false;
    if (!anchor_) {
        anchor_ = cursor_;
        block_.reset();
        return;
    }
    const Span span{std::min(*anchor_, cursor_), std::max(*anchor_, cursor_)};
    anchor_.reset();
    if (span.begin < span.end) {
        block_ = span;
    }
}

void NotesEditor::unmark() {
    anchor_.reset();
    block_.reset();
}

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
    insert_at(cursor_, copied);
    block_ = Span{cursor_, cursor_ + copied.size()};
    return Outcome::done;
}

Outcome NotesEditor::move_block() {
    joining_deletions_ = false;
    if (!block_) {
        return Outcome::no_block;
    }
    const Span span = *block_;
    if (cursor_ > span.begin && cursor_ < span.end) {
        return Outcome::inside_block;
    }
    const std::string moved = block_text();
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
    if (!fits(0, newest.text)) {
        return Outcome::full;
    }
    // The text may have changed since: the place is kept within it.
    const std::size_t position = std::min(newest.position, text_.size());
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
    const std::size_t from = found_ && found_->begin == cursor_ ? cursor_ + 1 : cursor_;
    std::size_t at = console::find_phrase(all, phrase, match_case, std::min(from, all.size()));
    if (at == std::string::npos) {
        at = console::find_phrase(all, phrase, match_case, 0);
    }
    if (at == std::string::npos) {
        found_.reset();
        return Outcome::not_found;
    }
    cursor_ = at;
    found_ = Span{at, at + phrase.size()};
    return Outcome::done;
}

Outcome NotesEditor::replace_found(std::string_view with) {
    if (!found_) {
        return Outcome::not_found;
    }
    const Span span = *found_;
    const std::string replaced = text_.slice(span.begin, span.end);
    if (!fits(replaced.size(), with)) {
        return Outcome::full;
    }
    erase_at(span.begin, span.end - span.begin);
    insert_at(span.begin, with);
    cursor_ = span.begin + with.size();
    return Outcome::done;
}

Outcome NotesEditor::replace_all(std::string_view phrase, std::string_view with, bool match_case,
                                 std::size_t from, std::size_t& replaced) {
    joining_deletions_ = false;
    replaced = 0;
    if (phrase.empty()) {
        return Outcome::not_found;
    }
    const std::string all = text_.text();
    std::string result = all.substr(0, std::min(from, all.size()));
    std::size_t cursor = cursor_;
    std::size_t at = console::find_phrase(all, phrase, match_case, result.size());
    std::size_t copied = result.size();
    while (at != std::string::npos) {
        result.append(all, copied, at - copied);
        result.append(with);
        if (at < cursor_) {
            cursor = cursor + with.size() - std::min(phrase.size(), cursor_ - at);
        }
        copied = at + phrase.size();
        ++replaced;
        at = console::find_phrase(all, phrase, match_case, copied);
    }
    if (replaced == 0) {
        return Outcome::not_found;
    }
    result.append(all, copied);
    if (result.size() > max_notes_characters) {
        replaced = 0;
        return Outcome::full;
    }
    text_.assign(result);
    anchor_.reset();
    block_.reset();
    cursor_ = std::min(cursor, text_.size());
    changed();
    return Outcome::done;
}

}  // namespace tracker
