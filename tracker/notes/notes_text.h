#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notes/gap_buffer.h"

namespace tracker {

// The notes of one task as code page 437 bytes, a hard return as '\n', laid
// out in lines that wrap at a width. Only hard returns are kept in the text:
// a paragraph (up to a hard return) is wrapped again whenever it changes, so
// it reflows as it is edited. An edit wraps only the paragraphs it touched.
class NotesText {
public:
    explicit NotesText(int width);

    std::size_t size() const { return buffer_.size(); }
    std::uint8_t operator[](std::size_t index) const { return buffer_[index]; }
    std::string text() const { return buffer_.text(); }
    std::string slice(std::size_t from, std::size_t to) const { return buffer_.slice(from, to); }

    void assign(std::string_view text);
    void insert(std::size_t at, std::string_view text);
    void erase(std::size_t at, std::size_t count);

    int width() const { return width_; }
    void set_width(int width);

    std::size_t line_count() const { return starts_.size(); }
    std::size_t line_start(std::size_t line) const { return starts_[line]; }
    // Where the cursor can go last on the line: its hard return, the blank
    // it was broken after, or the text's end.
    std::size_t line_last(std::size_t line) const;
    // The bytes the line shows, at most `width` of them.
    std::string line_text(std::size_t line) const;
    // The line that shows `position` (a position where a line begins belongs
    // to that line).
    std::size_t line_of(std::size_t position) const;

private:
    void wrap(std::size_t from, std::size_t to, std::vector<std::uint32_t>& starts) const;
    void rewrap(std::size_t at, std::size_t removed, std::size_t inserted);

    GapBuffer buffer_;
    int width_;
    std::vector<std::uint32_t> starts_{0};  // the first position of each line
};

}  // namespace tracker
