#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/task.h"

namespace tracker {

// Every task's fields that a list is sorted and filtered by, held compact:
// one small row per task, the texts side by side in one block and each
// category once, so that 100,000 tasks take a few megabytes and no
// allocation of their own. A position stays the task's while the table
// lives; a removed task keeps its row, marked.
class TaskTable {
public:
    TaskTable() = default;
    explicit TaskTable(const std::vector<Task>& tasks);

    // Appends a task; its position is the size before.
    std::size_t add(TaskId id, int priority, std::string_view category, std::optional<Date> due,
                    std::optional<Date> done, std::string_view text, bool repeats = false);
    std::size_t add(const Task& task);
    // The task's fields as they now stand.
    void update(std::size_t position, const Task& task);
    void remove(std::size_t position) { rows_[position].removed = true; }

    std::size_t size() const { return rows_.size(); }
    std::optional<std::size_t> position_of(TaskId id) const;

    bool is_removed(std::size_t position) const { return rows_[position].removed; }
    TaskId id(std::size_t position) const { return rows_[position].id; }
    int priority(std::size_t position) const { return rows_[position].priority; }
    std::optional<Date> due(std::size_t position) const { return unpacked(rows_[position].due); }
    std::optional<Date> done(std::size_t position) const { return unpacked(rows_[position].done); }
    bool is_done(std::size_t position) const { return rows_[position].done != 0; }
    bool repeats(std::size_t position) const { return rows_[position].repeats; }
    std::string_view text(std::size_t position) const {
        const Row& row = rows_[position];
        return std::string_view(texts_).substr(row.text_start, row.text_length);
    }
    const std::string& category(std::size_t position) const {
        return categories_[rows_[position].category];
    }
    std::uint32_t category_index(std::size_t position) const { return rows_[position].category; }
    // The block of texts (each task's text at its own place in it), and the
    // categories by index: what a sort folds once for every task.
    const std::string& text_block() const { return texts_; }
    std::size_t text_start(std::size_t position) const { return rows_[position].text_start; }
    const std::vector<std::string>& categories() const { return categories_; }

private:
    // A date as one number that keeps the order of dates; 0 for none.
    static std::uint32_t packed(const std::optional<Date>& date) {
        return date ? static_cast<std::uint32_t>(date->year * 512 + date->month * 32 + date->day)
                    : 0;
    }
    static std::optional<Date> unpacked(std::uint32_t value) {
        if (value == 0) {
            return std::nullopt;
        }
        return Date{static_cast<int>(value / 512), static_cast<int>(value / 32 % 16),
                    static_cast<int>(value % 32)};
    }
    std::uint32_t category_number(std::string_view category);
    void set_text(std::size_t position, std::string_view text);

    struct Row {
        TaskId id = 0;
        std::uint32_t text_start = 0;
        std::uint32_t text_length = 0;
        std::uint32_t category = 0;
        std::uint32_t due = 0;
        std::uint32_t done = 0;
        std::int16_t priority = 0;
        bool removed = false;
        bool repeats = false;
    };
    std::vector<Row> rows_;
    std::string texts_;
    std::vector<std::string> categories_;
    std::unordered_map<std::string, std::uint32_t> category_numbers_;
};

}  // namespace tracker
