/*
 * Keeps the text in one vector, split by an unused gap from gap_start_ up to gap_end_. An insert
 * makes the gap large enough, moves it to the place and fills it from the front; an erase moves it
 * there and widens it over the bytes behind. Positions count text bytes without the gap, and edits
 * and slices clamp them to the text's end.
 */
#include "tracker/notes/gap_buffer.h"

#include <algorithm>
#include <cstring>

namespace tracker {

void GapBuffer::move_gap(std::size_t to) {
    std::uint8_t* data = bytes_.data();
    if (to < gap_start_) {
        const std::size_t count = gap_start_ - to;
        // memmove, because the two ranges overlap when the gap is shorter than the distance moved.
        std::memmove(data + gap_end_ - count, data + to, count);
        gap_start_ -= count;
        gap_end_ -= count;
    } else if (to > gap_start_) {
        const std::size_t count = to - gap_start_;
        std::memmove(data + gap_start_, data + gap_end_, count);
        gap_start_ += count;
        gap_end_ += count;
    }
}

void GapBuffer::make_room(std::size_t needed) {
    if (gap_length() >= needed) {
        return;
    }
    const std::size_t after = bytes_.size() - gap_end_;
    // At least doubling keeps repeated growth cheap. A full buffer of 10 bytes that needs 20 grows
    // to max(20, 1054) = 1054.
    const std::size_t grown = std::max(bytes_.size() * 2, size() + needed + 1024);
    std::vector<std::uint8_t> bigger(grown);
    std::copy_n(bytes_.begin(), gap_start_, bigger.begin());
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(gap_end_), after,
                bigger.end() - static_cast<std::ptrdiff_t>(after));
    bytes_ = std::move(bigger);
    gap_end_ = bytes_.size() - after;
}

void GapBuffer::insert(std::size_t at, std::string_view text) {
    make_room(text.size());
    move_gap(std::min(at, size()));
    std::memcpy(bytes_.data() + gap_start_, text.data(), text.size());
    gap_start_ += text.size();
}

void GapBuffer::erase(std::size_t at, std::size_t count) {
    at = std::min(at, size());
    count = std::min(count, size() - at);
    move_gap(at);
    gap_end_ += count;
}

void GapBuffer::assign(std::string_view text) {
    bytes_.assign(text.begin(), text.end());
    bytes_.resize(text.size() + 1024);
    gap_start_ = text.size();
    gap_end_ = bytes_.size();
}

std::string GapBuffer::slice(std::size_t from, std::size_t to) const {
    to = std::min(to, size());
    from = std::min(from, to);
    std::string out;
    out.reserve(to - from);
    const auto* data = reinterpret_cast<const char*>(bytes_.data());
    if (from < gap_start_) {
        out.append(data + from, std::min(to, gap_start_) - from);
    }
    if (to > gap_start_) {
        const std::size_t first = std::max(from, gap_start_);
        // With a gap from 3 to 8, slice(2, 5) takes byte 2 above, then two bytes from 3 + 5 = 8.
        out.append(data + first + gap_length(), to - first);
    }
    return out;
}

}  // namespace tracker
