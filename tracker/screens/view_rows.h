#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/task_store.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/sort_spec.h"
#include "tracker/view/task_view.h"

namespace tracker {

// The list in its sort order and under its filter, read from the task file
// a window at a time through its indexes: nothing of the file is held but
// the rows last read, the list's length and the counts on the top row. A
// window next to the last one is read from its neighbour's place in the
// index; the rows are read again only when the window's top or the file's
// version moves.
class ViewRows {
public:
    // Under a word or phrase filter a list of at most `most_held_ids` tasks
    // is read by the ids its count found: each window then costs a window,
    // where the full-text index may find many more tasks than hold the
    // phrase, each to be checked again.
    explicit ViewRows(std::size_t most_held_ids = 2048) : most_held_ids_(most_held_ids) {}

    // The list in this order and under this filter, the file being at
    // `version` (its data_version()). Under a word or phrase filter the task
    // to keep selected is placed in the same pass that counts the list.
    void compute(TaskStore& store, std::int64_t version, const SortSpec& sort,
                 const FilterSpec& filter, Date today, std::optional<TaskId> keep = std::nullopt);
    // This program's own change of one task took the file from version `from`
    // to `to`, and nothing else came in between: the list is counted again
    // (the task to keep selected placed as compute() places it), the counts
    // on the top row are as the change left them.
    void apply(std::int64_t from, std::int64_t to, TaskCounts counts,
               std::optional<TaskId> keep = std::nullopt);
    // This program's own commit that changed no task, alone between the two.
    void pass(std::int64_t from, std::int64_t to);

    std::size_t size() const { return size_; }
    // The task's row in the list (an indexed count of the tasks before it),
    // if the list holds it.
    std::optional<std::size_t> index_of(TaskId id);
    // The task's row as far as a window of `reach` rows ending at it can
    // tell: exact within `reach` rows of either end, else a row in the
    // list's middle that stands for it, so that a window around the task is
    // read from its place in the index and shown before its row is counted
    // (settle()).
    std::optional<std::size_t> index_near(TaskId id, std::size_t reach);
    // Counts the row index_near() stood in for; how far it and the rows read
    // around it move.
    std::ptrdiff_t settle();
    bool unsettled() const { return found_index_stands_in_; }
    // The tasks from `first` on, at most `count`.
    std::vector<Task> rows(std::size_t first, std::size_t count);
    TaskCounts counts() const { return counts_; }

private:
    // The list's length, and the place of the task to keep selected.
    void count(std::optional<TaskId> keep);
    // The row of the task compute() or apply() placed, when `id` is that task.
    std::optional<std::optional<std::size_t>> placed_index(TaskId id);
    std::optional<WindowStart> start_near_window(std::size_t first, std::size_t count) const;
    std::vector<Task> read_around_found(std::size_t first, std::size_t count);

    std::size_t most_held_ids_;
    TaskStore* store_ = nullptr;
    TaskQuery query_;
    // The same list as the windows and rows are read from: by the ids the
    // count found, when it found few.
    TaskQuery read_query_;
    std::size_t size_ = 0;
    TaskCounts counts_;
    std::optional<std::int64_t> version_;  // of the file when the list was counted
    // The rows last read, from `window_first_` on, and the version they are of.
    std::vector<Task> window_;
    std::size_t window_first_ = 0;
    std::optional<std::int64_t> window_version_;
    // The task index_of last found and its row, of the list at `version_`:
    // after a change of sort or filter the window is read from its place in
    // the index rather than counted off from the top.
    std::optional<TaskId> found_;
    std::size_t found_index_ = 0;
    bool found_index_stands_in_ = false;  // until settle() counts it
    // The task the count placed, whether or not the list holds it: its row
    // is known without counting again.
    std::optional<TaskId> placed_;
};

}  // namespace tracker
