/*
 * Fills and changes the compact table that sorting and filtering read. Each row holds numbers
 * only: packed dates, a category number, and the start and length of its text in one shared
 * string. Rows are only appended, so a position found once keeps naming the same task, and updates
 * rewrite the row in place.
 */
#include "tracker/view/task_table.h"

#include <algorithm>

namespace tracker {

TaskTable::TaskTable(const std::vector<Task>& tasks) {
    rows_.reserve(tasks.size());
    for (const Task& task : tasks) {
        add(task);
    }
}

std::size_t TaskTable::add(TaskId id, int priority, std::string_view category,
                           std::optional<Date> due, std::optional<Date> done, std::string_view text,
                           bool repeats) {
    Row row;
    row.repeats = repeats;
    row.id = id;
    row.priority = static_cast<std::int16_t>(priority);
    row.category = category_number(category);
    row.due = packed(due);
    row.done = packed(done);
    rows_.push_back(row);
    // The row must already be in rows_, because set_text() writes the start and length into it.
    set_text(rows_.size() - 1, text);
    return rows_.size() - 1;
}

std::size_t TaskTable::add(const Task& task) {
    return add(task.id, task.priority, task.category, task.due, task.done, task.text,
               task.repeats());
}

// Everything but the id is rewritten, and a row marked removed becomes live again.
void TaskTable::update(std::size_t position, const Task& task) {
    Row& row = rows_[position];
    row.priority = static_cast<std::int16_t>(task.priority);
    row.category = category_number(task.category);
    row.due = packed(task.due);
    row.done = packed(task.done);
    row.repeats = task.repeats();
    row.removed = false;
    if (text(position) != task.text) {
        set_text(position, task.text);  // the old text's bytes stay unused
    }
}

// A linear search that also finds rows marked removed; callers that care must check is_removed().
std::optional<std::size_t> TaskTable::position_of(TaskId id) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [id](const Row& row) { return row.id == id; });
    if (found == rows_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - rows_.begin());
}

// Numbers follow first appearance: HOUSE, MONEY, HOUSE give 0, 1, 0. The map compares exact bytes,
// so spellings that differ only in case get separate numbers.
std::uint32_t TaskTable::category_number(std::string_view category) {
    const auto [entry, added] = category_numbers_.try_emplace(
        std::string(category), static_cast<std::uint32_t>(categories_.size()));
    if (added) {
        categories_.emplace_back(category);
    }
    return entry->second;
}

// The text goes at the end of the block: "ab" and then "cde" in an empty table get start 0, length
// 2 and start 2, length 3. Appending may move the block, so views from text() must not be kept
// across it.
void TaskTable::set_text(std::size_t position, std::string_view text) {
    rows_[position].text_start = static_cast<std::uint32_t>(texts_.size());
    rows_[position].text_length = static_cast<std::uint32_t>(text.size());
    texts_ += text;
}

}  // namespace tracker
