#include "tracker/notes/notes_text.h"

#include <algorithm>

#include "console/text/text_width.h"
#include "console/text/utf8.h"
#include "tracker/rules/unicode_text.h"

namespace tracker {

NotesText::NotesText(int width) : width_(std::max(width, 1)) {}

void NotesText::assign(std::string_view text) {
    buffer_.assign(text);
    code_points_ = code_point_count(text);
    starts_.clear();
    wrap(0, size(), starts_);
}

void NotesText::set_width(int width) {
    width_ = std::max(width, 1);
    starts_.clear();
    wrap(0, size(), starts_);
}

void NotesText::insert(std::size_t at, std::string_view text) {
    at = std::min(at, size());
    buffer_.insert(at, text);
    code_points_ += code_point_count(text);
    rewrap(at, 0, text.size());
}

void NotesText::erase(std::size_t at, std::size_t count) {
    at = std::min(at, size());
    count = std::min(count, size() - at);
    code_points_ -= code_point_count(buffer_.slice(at, at + count));
    buffer_.erase(at, count);
    rewrap(at, count, 0);
}

// The text is UTF-8 (every way in checks it); a byte that starts no code
// point still reads as one character, so that nothing can stall on it.
char32_t NotesText::code_point_at(std::size_t position, std::size_t& length) const {
    const std::uint8_t lead = buffer_[position];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    char bytes[4] = {};
    const std::size_t wanted = std::min<std::size_t>(lead >= 0xF0   ? 4
                                                     : lead >= 0xE0 ? 3
                                                                    : 2,
                                                     size() - position);
    for (std::size_t i = 0; i < wanted; ++i) {
        bytes[i] = static_cast<char>(buffer_[position + i]);
    }
    char32_t code_point = 0;
    length = console::decode_utf8(std::string_view(bytes, wanted), 0, code_point);
    if (length == 0) {
        length = 1;
        return 0xFFFD;
    }
    return code_point;
}

NotesText::Character NotesText::character_at(std::size_t position) const {
    if (position >= size()) {
        return {};
    }
    std::size_t length = 0;
    const char32_t first = code_point_at(position, length);
    if (first == '\n') {
        return {1, 0};
    }
    std::size_t end = position + length;
    auto columns = static_cast<std::size_t>(console::character_width(first));
    if (first < 0x80 && (end == size() || buffer_[end] < 0x80)) {
        return {1, columns};  // ASCII beside ASCII: the common case, at once
    }
    std::int32_t state = 0;
    char32_t previous = first;
    while (end < size()) {
        const char32_t next = code_point_at(end, length);
        if (cluster_breaks(previous, next, state)) {
            break;
        }
        columns += static_cast<std::size_t>(console::character_width(next));
        previous = next;
        end += length;
    }
    return {end - position, columns};
}

std::size_t NotesText::next_character(std::size_t position) const {
    return std::min(position, size()) + character_at(position).length;
}

std::size_t NotesText::previous_character(std::size_t position) const {
    position = std::min(position, size());
    if (position == 0) {
        return 0;
    }
    // A line begins with a character: count them from there.
    std::size_t at = starts_[line_of(position - 1)];
    for (;;) {
        const std::size_t next = next_character(at);
        if (next >= position) {
            return at;
        }
        at = next;
    }
}

std::size_t NotesText::character_start(std::size_t position) const {
    return position >= size() ? size() : previous_character(position + 1);
}

// Lines of the paragraphs in [from, to), where `from` begins a paragraph and
// `to` is a hard return or the text's end. A line breaks after the last blank
// that still fits (a blank just past the width hangs at the line's end); a
// word wider than the width is cut before the character that would pass it.
void NotesText::wrap(std::size_t from, std::size_t to, std::vector<std::uint32_t>& starts) const {
    const auto width = static_cast<std::size_t>(width_);
    std::size_t line = from;
    std::size_t columns = 0;
    std::size_t after_blank = 0;  // where a break after the line's last blank puts the next
    starts.push_back(static_cast<std::uint32_t>(line));
    for (std::size_t i = from; i < to;) {
        if (buffer_[i] == '\n') {
            line = i + 1;
            columns = 0;
            after_blank = 0;
            starts.push_back(static_cast<std::uint32_t>(line));
            i = line;
            continue;
        }
        // A printable ASCII character before another: one column, at once.
        const bool ascii = buffer_[i] < 0x80 && (i + 1 == size() || buffer_[i + 1] < 0x80);
        const Character character = ascii ? Character{1, 1} : character_at(i);
        const bool blank = buffer_[i] == ' ' && character.length == 1;
        if (columns + character.columns <= width) {
            columns += character.columns;
            after_blank = blank && i > line ? i + 1 : after_blank;
            i += character.length;
            continue;
        }
        line = blank         ? i + 1
               : after_blank ? after_blank
               : i > line    ? i
                             : i + character.length;  // wider than the whole width
        columns = 0;
        after_blank = 0;
        starts.push_back(static_cast<std::uint32_t>(line));
        i = line;
    }
}

// After [at, at + removed) became [at, at + inserted): the lines of the
// paragraphs that hold the change are wrapped anew; those after it move.
void NotesText::rewrap(std::size_t at, std::size_t removed, std::size_t inserted) {
    std::size_t first = at;
    while (first > 0 && buffer_[first - 1] != '\n') {
        --first;
    }
    std::size_t last = at + inserted;
    while (last < size() && buffer_[last] != '\n') {
        ++last;
    }
    const std::size_t old_last = last - inserted + removed;
    const auto begin = std::lower_bound(starts_.begin(), starts_.end(), first);
    const auto end = std::upper_bound(begin, starts_.end(), old_last);
    std::vector<std::uint32_t> fresh;
    wrap(first, last, fresh);
    const auto shift = static_cast<std::int64_t>(inserted) - static_cast<std::int64_t>(removed);
    for (auto it = end; it != starts_.end(); ++it) {
        *it = static_cast<std::uint32_t>(*it + shift);
    }
    const auto index = begin - starts_.begin();
    starts_.erase(begin, end);
    starts_.insert(starts_.begin() + index, fresh.begin(), fresh.end());
}

std::size_t NotesText::line_last(std::size_t line) const {
    if (line + 1 >= starts_.size()) {
        return size();
    }
    return previous_character(starts_[line + 1]);
}

std::string NotesText::line_text(std::size_t line) const {
    const std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : size();
    const auto width = static_cast<std::size_t>(width_);
    std::size_t at = starts_[line];
    std::size_t columns = 0;
    while (at < end && buffer_[at] != '\n') {
        const Character character = character_at(at);
        if (columns + character.columns > width && at > starts_[line]) {
            break;  // the blank that hangs past the width
        }
        columns += character.columns;
        at += character.length;
    }
    return buffer_.slice(starts_[line], at);
}

std::size_t NotesText::line_of(std::size_t position) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

std::size_t NotesText::column_of(std::size_t position) const {
    std::size_t columns = 0;
    for (std::size_t at = starts_[line_of(position)]; at < position;) {
        const Character character = character_at(at);
        columns += character.columns;
        at += std::max<std::size_t>(character.length, 1);
    }
    return columns;
}

std::size_t NotesText::position_at(std::size_t line, std::size_t column) const {
    const std::size_t last = line_last(line);
    std::size_t at = starts_[line];
    std::size_t columns = 0;
    while (at < last) {
        const Character character = character_at(at);
        if (columns + character.columns > column) {
            break;
        }
        columns += character.columns;
        at += character.length;
    }
    return at;
}

}  // namespace tracker
