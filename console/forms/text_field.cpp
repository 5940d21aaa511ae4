#include "console/forms/text_field.h"

#include <algorithm>
#include <utility>

#include "console/text/graphemes.h"
#include "console/text/text_width.h"
#include "console/text/utf8.h"

namespace console {

namespace {

namespace control {
constexpr char32_t a = 0x01;
constexpr char32_t e = 0x05;
constexpr char32_t k = 0x0B;
constexpr char32_t u = 0x15;
constexpr char32_t w = 0x17;
constexpr char32_t y = 0x19;
}  // namespace control

// The selected text's look: the field's colours the other way round.
std::uint8_t reversed(std::uint8_t attribute) {
    return static_cast<std::uint8_t>(((attribute & 0x0FU) << 4U) | ((attribute >> 4U) & 0x0FU));
}

// A character a field takes: none of the control characters, no surrogate.
bool is_typed(char32_t character) {
    return character >= 0x20 && !(character >= 0x7F && character < 0xA0) &&
           !(character >= 0xD800 && character <= 0xDFFF) && character <= 0x10FFFF;
}

}  // namespace

FieldLimit up_to_cells(std::size_t cells) {
    return [cells](std::string_view text) {
        return static_cast<std::size_t>(text_width(text)) <= cells;
    };
}

TextField::TextField(Console& console, std::string& text, FieldLimit limit, FieldState& state,
                     std::uint8_t attribute, Position first_cell, int width)
    : console_(console),
      text_(text),
      limit_(std::move(limit)),
      state_(state),
      attribute_(attribute),
      first_cell_(first_cell),
      width_(std::max(width, 1)) {}

void TextField::enter() {
    take_text();
    selected_ = !text_.empty();
}

void TextField::take_text() {
    selected_ = false;
    move_to(text_.size());
}

void TextField::resume(std::size_t index, bool selected) {
    move_to(index);
    selected_ = selected && !text_.empty();
}

std::size_t TextField::next(std::size_t at) const {
    return at + grapheme_length(text_, at);
}

std::size_t TextField::before(std::size_t at) const {
    return grapheme_before(text_, at);
}

int TextField::cells(std::size_t from, std::size_t to) const {
    return text_width(std::string_view(text_).substr(from, to - from));
}

void TextField::repaint() {
    scroll_to_cursor();
    const std::uint8_t shown = selected_ ? reversed(attribute_) : attribute_;
    int used = 0;
    for (std::size_t at = first_shown_; at < text_.size();) {
        const std::size_t end = next(at);
        const int wide = cells(at, end);
        if (used + wide > width_) {
            break;  // a wide character is shown whole or not at all
        }
        console_.set_cursor(first_cell_.row, first_cell_.column + used);
        console_.put_text(std::string_view(text_).substr(at, end - at), shown, wide);
        used += wide;
        at = end;
    }
    if (used < width_) {
        console_.set_cursor(first_cell_.row, first_cell_.column + used);
        console_.put_cell(' ', attribute_, width_ - used);
    }
    place_cursor();
}

void TextField::place_cursor() {
    scroll_to_cursor();
    console_.set_cursor(first_cell_.row, first_cell_.column + cells(first_shown_, index_));
}

// A text that fits stays put, the cursor after it on the cell past the
// field; a longer one moves by about half the window at a time to keep the
// cursor, and the whole character under it, in the window.
void TextField::scroll_to_cursor() {
    if (cells(0, text_.size()) <= width_) {
        first_shown_ = 0;
        return;
    }
    const int under = std::max(1, cells(index_, next(index_)));
    if (index_ >= first_shown_ && cells(first_shown_, index_) + under <= width_) {
        return;
    }
    // The cursor about the window's middle: the characters before it that
    // take at most that many cells.
    const int room = std::min(width_ / 2, width_ - under);
    std::size_t start = index_;
    while (start > 0 && cells(before(start), index_) <= room) {
        start = before(start);
    }
    first_shown_ = start;
}

void TextField::move_to(std::size_t index) {
    // Onto the start of a character, never inside one.
    std::size_t at = 0;
    while (at < index && at < text_.size()) {
        at = next(at);
    }
    index_ = at;
}

void TextField::insert(std::string_view text) {
    // Character by character, as many as the limit lets in.
    std::size_t taken = 0;
    for (std::size_t end = 0; end < text.size();) {
        end += grapheme_length(text, end);
        std::string candidate = text_;
        candidate.insert(index_, text.substr(0, end));
        if (!limit_(candidate)) {
            break;
        }
        taken = end;
    }
    text_.insert(index_, text.substr(0, taken));
    move_to(index_ + taken);
}

void TextField::overtype(std::string_view character) {
    std::string candidate = text_;
    candidate.replace(index_, next(index_) - index_, character);
    if (limit_(candidate)) {
        text_ = std::move(candidate);
        move_to(index_ + character.size());
    }
}

void TextField::cut(std::size_t from, std::size_t to) {
    if (from >= to) {
        return;
    }
    state_.cut = text_.substr(from, to - from);
    text_.erase(from, to - from);
    index_ = from;
}

void TextField::type(char32_t character, bool was_selected) {
    if (was_selected) {
        text_.clear();
        index_ = 0;
    }
    std::string typed;
    append_utf8(typed, character);
    // An accent typed alone joins the character before it, in either mode.
    if (state_.insert || index_ == text_.size() || character_width(character) == 0) {
        insert(typed);
    } else {
        overtype(typed);
    }
}

bool TextField::edit(Key key) {
    const bool plain = key.character == 0;
    const bool was_selected = selected_;
    selected_ = false;
    if ((plain && key.scan_code == scan::home) || key.character == control::a) {
        move_to(0);
    } else if ((plain && key.scan_code == scan::end) || key.character == control::e) {
        move_to(text_.size());
    } else if (plain && key.scan_code == scan::left) {
        index_ = before(index_);
    } else if (plain && key.scan_code == scan::right) {
        index_ = next(index_);
    } else if (plain && key.scan_code == scan::insert) {
        state_.insert = !state_.insert;
        selected_ = was_selected;
    } else if (key.character == character::backspace || (plain && key.scan_code == scan::del)) {
        if (was_selected) {
            text_.clear();
            index_ = 0;
        } else if (key.character == character::backspace && index_ > 0) {
            const std::size_t start = before(index_);
            text_.erase(start, index_ - start);
            index_ = start;
        } else if (key.character != character::backspace && index_ < text_.size()) {
            text_.erase(index_, next(index_) - index_);
        }
    } else if (key.character == control::u) {
        cut(0, was_selected ? text_.size() : index_);
    } else if (key.character == control::k) {
        cut(was_selected ? 0 : index_, text_.size());
    } else if (key.character == control::w) {
        std::size_t start = was_selected ? 0 : index_;
        while (start > 0 && text_[before(start)] == ' ') {
            start = before(start);
        }
        while (start > 0 && text_[before(start)] != ' ') {
            start = before(start);
        }
        cut(start, was_selected ? text_.size() : index_);
    } else if (key.character == control::y) {
        insert(state_.cut);
    } else if (is_typed(key.character)) {
        type(key.character, was_selected);
    } else {
        selected_ = was_selected;
        return false;
    }
    repaint();
    return true;
}

}  // namespace console
