#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/notes/gap_buffer.h"

namespace tracker {

// The notes of one task as UTF-8 in NFC, a hard return as '\n', laid out in
// lines that wrap at a width in screen columns. Only hard returns are kept in
// the text: a paragraph (up to a hard return) is wrapped again whenever it
// changes, so it reflows as it is edited. An edit wraps only the paragraphs
// it touched.
//
// Positions are bytes. A character is what the user sees as one (a grapheme
// cluster: a letter with its combining accents, an emoji with its joiners);
// lines break between characters, so a wide one is never split.
class NotesText {
public:
    explicit NotesText(int width);

    std::size_t size() const { return buffer_.size(); }
    // The code points held: the unit of the notes' limit.
    std::size_t code_points() const { return code_points_; }
    std::uint8_t operator[](std::size_t index) const { return buffer_[index]; }
    std::string text() const { return buffer_.text(); }
    std::string slice(std::size_t from, std::size_t to) const { return buffer_.slice(from, to); }

    void assign(std::string_view text);
    void insert(std::size_t at, std::string_view text);
    void erase(std::size_t at, std::size_t count);

    int width() const { return width_; }
    void set_width(int width);

    // One character: its bytes, and the columns the screen gives it (each
    // code point its own width, so an accent adds none and a wide one two).
    struct Character {
        std::size_t length = 0;
        std::size_t columns = 0;
    };
    Character character_at(std::size_t position) const;
    // Where the character after the one at `position` begins, and where the
    // one before `position` begins.
    std::size_t next_character(std::size_t position) const;
    std::size_t previous_character(std::size_t position) const;
    // The start of the character that holds `position`.
    std::size_t character_start(std::size_t position) const;

    std::size_t line_count() const { return starts_.size(); }
    std::size_t line_start(std::size_t line) const { return starts_[line]; }
    // Where the cursor can go last on the line: its hard return, the blank
    // it was broken after, its last character, or the text's end.
    std::size_t line_last(std::size_t line) const;
    // The text the line shows, at most `width` columns of it.
    std::string line_text(std::size_t line) const;
    // The line that shows `position` (a position where a line begins belongs
    // to that line).
    std::size_t line_of(std::size_t position) const;
    // The columns before `position` on its line.
    std::size_t column_of(std::size_t position) const;
    // The character of `line` that covers `column` (the left of the two of a
    // wide one), or the line's last place when the line is shorter.
    std::size_t position_at(std::size_t line, std::size_t column) const;

private:
    char32_t code_point_at(std::size_t position, std::size_t& length) const;
    void wrap(std::size_t from, std::size_t to, std::vector<std::uint32_t>& starts) const;
    void rewrap(std::size_t at, std::size_t removed, std::size_t inserted);

    GapBuffer buffer_;
    int width_;
    std::size_t code_points_ = 0;
    std::vector<std::uint32_t> starts_{0};  // the first position of each line
};

}  // namespace tracker
