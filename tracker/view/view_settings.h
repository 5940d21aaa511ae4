#pragma once

#include <cstddef>
#include <vector>

#include "tracker/store/file_settings.h"
#include "tracker/store/notes_store.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/saved_filters.h"
#include "tracker/view/sort_spec.h"

namespace tracker {

// The sort order, the filter and the saved filters a task file keeps, so that
// the list comes back as it was left on the next start.
struct ViewSettings {
    SortSpec sort = default_sort();
    FilterSpec filter;
    SavedFilters saved;
};

// What the file holds; a setting missing or not readable gives the default.
ViewSettings read_view_settings(FileSettings& file);
void write_sort(FileSettings& file, const SortSpec& sort);
void write_filter(FileSettings& file, const FilterSpec& filter);
void write_saved_filters(FileSettings& file, const SavedFilters& saved);

// The ids, in ascending order, of the tasks whose notes hold the filter's
// phrase, when the filter looks in notes; none otherwise.
std::vector<TaskId> notes_matches(NotesStore& notes, const FilterSpec& filter);

// The list of `tasks` (as read from `store`) in the sort's order, the task
// file asked which notes hold the filter's phrase when the filter looks there.
std::vector<std::size_t> compute_view(NotesStore& notes, const std::vector<Task>& tasks,
                                      const SortSpec& sort, const FilterSpec& filter, Date today);

}  // namespace tracker
