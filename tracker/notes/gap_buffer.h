#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tracker {

// Bytes with a gap at the last edit: typing at one place costs nothing but
// the byte, and moving the place costs one move of the bytes between.
class GapBuffer {
public:
    std::size_t size() const { return bytes_.size() - gap_length(); }
    std::uint8_t operator[](std::size_t index) const {
        return bytes_[index < gap_start_ ? index : index + gap_length()];
    }

    void insert(std::size_t at, std::string_view text);
    void erase(std::size_t at, std::size_t count);
    void assign(std::string_view text);

    std::string text() const { return slice(0, size()); }
    std::string slice(std::size_t from, std::size_t to) const;

private:
    std::size_t gap_length() const { return gap_end_ - gap_start_; }
    void move_gap(std::size_t to);
    void make_room(std::size_t needed);

    std::vector<std::uint8_t> bytes_;
    std::size_t gap_start_ = 0;
    std::size_t gap_end_ = 0;
};

}  // namespace tracker
