#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tracker {

// A piece of text the user deleted, and where it was.
struct Deletion {
    std::size_t position = 0;
    std::string text;  // code page 437, hard returns as '\n'

    friend bool operator==(const Deletion&, const Deletion&) = default;
};

// The last ten deletions, newest last. Kept with the notes in the task file,
// so that they can be undone after the notes were saved.
class DeletionHistory {
public:
    static constexpr std::size_t capacity = 10;

    DeletionHistory() = default;
    explicit DeletionHistory(std::deque<Deletion> deletions);

    // A new deletion; the oldest falls out beyond ten.
    void add(Deletion deletion);
    // Adds to the newest deletion: Delete and Backspace held down make one.
    // False when the bytes do not join it at `position`.
    bool extend(std::size_t position, std::string_view text);

    bool empty() const { return deletions_.empty(); }
    const Deletion& newest() const { return deletions_.back(); }
    void drop_newest() { deletions_.pop_back(); }
    const std::deque<Deletion>& deletions() const { return deletions_; }

private:
    std::deque<Deletion> deletions_;
};

}  // namespace tracker
