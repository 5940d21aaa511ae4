#include "notes/notes_text.h"

#include <algorithm>

namespace tracker {

NotesText::NotesText(int width) : width_(std::max(width, 1)) {}

void NotesText::assign(std::string_view text) {
    buffer_.assign(text);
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
    rewrap(at, 0, text.size());
}

void NotesText::erase(std::size_t at, std::size_t count) {
    at = std::min(at, size());
    count = std::min(count, size() - at);
    buffer_.erase(at, count);
    rewrap(at, count, 0);
}

// Lines of the paragraphs in [from, to), where `from` begins a paragraph and
// `to` is a hard return or the text's end. A line breaks after the last blank
// that still fits (a blank just past the width hangs at the line's end); a
// word longer than the width is cut.
void NotesText::wrap(std::size_t from, std::size_t to, std::vector<std::uint32_t>& starts) const {
    const auto width = static_cast<std::size_t>(width_);
    std::size_t line = from;
    starts.push_back(static_cast<std::uint32_t>(line));
    for (std::size_t i = from; i < to; ++i) {
        if (buffer_[i] == '\n') {
            line = i + 1;
            starts.push_back(static_cast<std::uint32_t>(line));
            continue;
        }
        if (i - line < width) {
            continue;
        }
        // Byte i is the first past the width: break at the last blank up to it.
        std::size_t next = line + width;
        for (std::size_t j = i; j > line; --j) {
            if (buffer_[j] == ' ') {
                next = j + 1;
                break;
            }
        }
        line = next;
        starts.push_back(static_cast<std::uint32_t>(line));
        i = line - 1;  // the loop's step lands on the new line's first byte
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
    return starts_[line + 1] - 1;
}

std::string NotesText::line_text(std::size_t line) const {
    std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : size();
    if (end > starts_[line] && buffer_[end - 1] == '\n') {
        --end;
    }
    end = std::min(end, starts_[line] + static_cast<std::size_t>(width_));
    return buffer_.slice(starts_[line], end);
}

std::size_t NotesText::line_of(std::size_t position) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

}  // namespace tracker
