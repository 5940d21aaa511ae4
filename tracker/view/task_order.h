#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tracker/view/sort_spec.h"
#include "tracker/view/task_table.h"

namespace tracker {

// The sort's order of a table's tasks: open tasks before finished ones, then
// the keys, then the task ids.
class TaskOrder {
public:
    TaskOrder(const TaskTable& table, const SortSpec& sort);

    bool before(std::size_t a, std::size_t b) const;
    // Puts the positions in order.
    void sort(std::vector<std::uint32_t>& positions);

private:
    int compare(const SortKey& key, std::size_t a, std::size_t b) const;
    std::string_view folded_text(std::size_t position) const;
    std::string_view folded_category(std::size_t position) const;
    std::uint64_t head(std::size_t position) const;

    const TaskTable& table_;
    std::vector<SortKey> keys_;
    // The table's texts and categories folded, during a sort that needs them.
    std::string folded_texts_;
    std::vector<std::size_t> folded_starts_;  // where each position's text starts, and the end
    std::vector<std::string> folded_categories_;
    bool texts_folded_ = false;
    bool categories_folded_ = false;
};

}  // namespace tracker
