#include "console/forms/text_field.h"

#include <algorithm>
#include <optional>

#include "console/text/code_page_437.h"

namespace console {

namespace {

namespace control {
constexpr std::uint8_t a = 0x01;
constexpr std::uint8_t e = 0x05;
constexpr std::uint8_t k = 0x0B;
constexpr std::uint8_t u = 0x15;
constexpr std::uint8_t w = 0x17;
constexpr std::uint8_t y = 0x19;
}  // namespace control

// The selected text's look: the field's colours the other way round.
std::uint8_t reversed(std::uint8_t attribute) {
    return static_cast<std::uint8_t>(((attribute & 0x0FU) << 4U) | ((attribute >> 4U) & 0x0FU));
}

// The field holds code page 437: a character it lacks is not typed.
std::optional<std::uint8_t> typed_byte(char32_t character) {
    if (character < 0x20 || character == 0x7F) {
        return std::nullopt;
    }
    return character < 0x80 ? std::optional(static_cast<std::uint8_t>(character))
                            : code_page_437_byte(character);
}

}  // namespace

TextField::TextField(Console& console, std::string& text, std::size_t capacity, FieldState& state,
                     std::uint8_t attribute, Position first_cell, int width)
    : console_(console),
      text_(text),
      capacity_(capacity),
      state_(state),
      attribute_(attribute),
      first_cell_(first_cell),
      width_(std::max(width, 1)) {
    index_ = std::min(index_, text_.size());
}

void TextField::enter() {
    take_text();
    selected_ = !text_.empty();
}

void TextField::take_text() {
    if (text_.size() > capacity_) {
        text_.resize(capacity_);
    }
    selected_ = false;
    move_to(text_.size());
}

void TextField::resume(std::size_t index, bool selected) {
    move_to(index);
    selected_ = selected && !text_.empty();
}

void TextField::repaint() {
    scroll_to_cursor();
    const std::uint8_t shown = selected_ ? reversed(attribute_) : attribute_;
    for (int cell = 0; cell < width_; ++cell) {
        const std::size_t at = first_shown_ + static_cast<std::size_t>(cell);
        console_.set_cursor(first_cell_.row, first_cell_.column + cell);
        if (at < text_.size()) {
            console_.put_cell(static_cast<std::uint8_t>(text_[at]), shown, 1);
        } else {
            console_.put_cell(' ', attribute_, 1);
        }
    }
    place_cursor();
}

void TextField::place_cursor() {
    scroll_to_cursor();
    console_.set_cursor(first_cell_.row,
                        first_cell_.column + static_cast<int>(index_ - first_shown_));
}

// A text that fits stays put, the cursor after it on the cell past the
// field; a longer one moves by half the window at a time to keep the cursor
// in it.
void TextField::scroll_to_cursor() {
    const auto width = static_cast<std::size_t>(width_);
    if (text_.size() <= width) {
        first_shown_ = 0;
        return;
    }
    if (index_ < first_shown_) {
        first_shown_ = index_ > width / 2 ? index_ - width / 2 : 0;
    } else if (index_ >= first_shown_ + width) {
        first_shown_ = index_ - width + 1 + (width > 2 ? width / 2 - 1 : 0);
    }
    first_shown_ = std::min(first_shown_, text_.size());
}

void TextField::move_to(std::size_t index) {
    index_ = std::min(index, text_.size());
}

void TextField::insert(std::string_view text) {
    const std::size_t room = capacity_ - std::min(capacity_, text_.size());
    const std::string_view taken = text.substr(0, room);
    text_.insert(index_, taken);
    index_ += taken.size();
}

void TextField::cut(std::size_t from, std::size_t to) {
    if (from >= to) {
        return;
    }
    state_.cut = text_.substr(from, to - from);
    text_.erase(from, to - from);
    index_ = from;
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
        move_to(index_ - std::min<std::size_t>(index_, 1));
    } else if (plain && key.scan_code == scan::right) {
        move_to(index_ + 1);
    } else if (plain && key.scan_code == scan::insert) {
        state_.insert = !state_.insert;
        selected_ = was_selected;
    } else if (key.character == character::backspace || (plain && key.scan_code == scan::del)) {
        if (was_selected) {
            text_.clear();
            index_ = 0;
        } else if (key.character == character::backspace && index_ > 0) {
            text_.erase(--index_, 1);
        } else if (key.character != character::backspace && index_ < text_.size()) {
            text_.erase(index_, 1);
        }
    } else if (key.character == control::u) {
        cut(0, was_selected ? text_.size() : index_);
    } else if (key.character == control::k) {
        cut(was_selected ? 0 : index_, text_.size());
    } else if (key.character == control::w) {
        std::size_t start = was_selected ? 0 : index_;
        while (start > 0 && text_[start - 1] == ' ') {
            --start;
        }
        while (start > 0 && text_[start - 1] != ' ') {
            --start;
        }
        cut(start, was_selected ? text_.size() : index_);
    } else if (key.character == control::y) {
        insert(state_.cut);
    } else if (const auto typed = typed_byte(key.character)) {
        if (was_selected) {
            text_.clear();
            index_ = 0;
        }
        if (!state_.insert && index_ < text_.size()) {
            text_[index_++] = static_cast<char>(*typed);
        } else {
            insert(std::string(1, static_cast<char>(*typed)));
        }
    } else {
        selected_ = was_selected;
        return false;
    }
    repaint();
    return true;
}

}  // namespace console
