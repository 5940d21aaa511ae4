#pragma once

#include <cstddef>
#include <vector>

#include "store/task.h"
#include "view/sort_spec.h"

namespace tracker {

// Puts the positions (in `tasks`) in the sort's order: open tasks before
// finished ones, then the keys, then the task ids.
void sort_positions(const std::vector<Task>& tasks, std::vector<std::size_t>& positions,
                    const SortSpec& sort);

}  // namespace tracker
