/*
 * Carries the sort order, filter and saved filters between their structs and named text settings
 * in a task file, and computes the list with the help of the notes store. Reading treats each
 * setting separately, so one unreadable text does not cost the others.
 */
#include "tracker/view/view_settings.h"

#include "tracker/view/spec_text.h"
#include "tracker/view/task_view.h"

namespace tracker {

namespace {

// These names are the keys for both reading and writing; changing one leaves the value stored
// under the old name unread.
constexpr const char* sort_setting = "list sort";
constexpr const char* filter_setting = "list filter";
constexpr const char* saved_filters_setting = "saved filters";

}  // namespace

ViewSettings read_view_settings(FileSettings& file) {
    ViewSettings settings;
    // A missing setting keeps the struct's initial value, while a text the parser refuses is
    // replaced by the default.
    if (const auto text = file.setting(sort_setting)) {
        settings.sort = sort_from_text(*text).value_or(default_sort());
    }
    if (const auto text = file.setting(filter_setting)) {
        settings.filter = filter_from_text(*text).value_or(FilterSpec{});
    }
    if (const auto text = file.setting(saved_filters_setting)) {
        settings.saved = SavedFilters::from_text(*text);
    }
    return settings;
}

void write_sort(FileSettings& file, const SortSpec& sort) {
    file.set_setting(sort_setting, sort_to_text(sort));
}

void write_filter(FileSettings& file, const FilterSpec& filter) {
    file.set_setting(filter_setting, filter_to_text(filter));
}

void write_saved_filters(FileSettings& file, const SavedFilters& saved) {
    file.set_setting(saved_filters_setting, saved.to_text());
}

std::vector<TaskId> notes_matches(NotesStore& notes, const FilterSpec& filter) {
    // Without a phrase, or with one sought only in the task text, the store is not asked at all.
    if (filter.phrase.empty() || filter.phrase_place == PhrasePlace::text) {
        return {};
    }
    return notes.tasks_with_notes_holding(filter.phrase, filter.match_case);
}

std::vector<std::size_t> compute_view(NotesStore& notes, const std::vector<Task>& tasks,
                                      const SortSpec& sort, const FilterSpec& filter, Date today) {
    return compute_view(tasks, sort, filter, today, notes_matches(notes, filter));
}

}  // namespace tracker
