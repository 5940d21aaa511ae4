#pragma once

#include "tracker/dates/date.h"
#include "tracker/store/task_store.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/sort_spec.h"

namespace tracker {

// The list of a sort and a filter as SQL over the task file: every part of
// the filter a condition, every sort key an expression that an index of the
// file begins with (ascending, a missing value last either way round), and a
// word or phrase looked up in the file's full-text index before each task it
// finds is checked as the list's own filter checks it. Gives the same tasks
// in the same order as working the list out in memory.
TaskQuery list_query(const SortSpec& sort, const FilterSpec& filter, Date today);

}  // namespace tracker
