#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
//
// What takes a count of many tasks (a word or phrase filter's length, the
// row of a task far from both ends) is counted a part at a time
// (count_on()), the rows readable meanwhile: they are numbered from the
// list's top, or, until the count ends, from a task or from the list's end
// at a row that stands in for its own, all moving together once counted
// (settle()).
class ViewRows {
public:
    // Under a word or phrase filter a list of at most `most_held_ids` tasks
    // is read by the ids its count found: each window then costs a window,
    // where the full-text index may find many more tasks than hold the
    // phrase, each to be checked again.
    explicit ViewRows(std::size_t most_held_ids = 2048) : most_held_ids_(most_held_ids) {}

    // The list in this order and under this filter, the file being at
    // `version` (its data_version()), its rows readable at once. Under a
    // word or phrase filter the task to keep selected is placed by the same
    // count as the list's length.
    void start(TaskStore& store, std::int64_t version, const SortSpec& sort,
               const FilterSpec& filter, Date today, std::optional<TaskId> keep = std::nullopt);
    // The same, counted to the end.
    void compute(TaskStore& store, std::int64_t version, const SortSpec& sort,
                 const FilterSpec& filter, Date today, std::optional<TaskId> keep = std::nullopt);
    // This program's own change of one task took the file from version `from`
    // to `to`, and nothing else came in between: the list is counted again
    // (the task to keep selected placed as start() places it), the counts
    // on the top row are as the change left them.
    void apply(std::int64_t from, std::int64_t to, TaskCounts counts,
               std::optional<TaskId> keep = std::nullopt);
    // This program's own commit that changed no task, alone between the two.
    void pass(std::int64_t from, std::int64_t to);

    // The list's length; while it is still counted a row past any that may
    // be shown, the list's end in the rows' numbering once a window met it.
    std::size_t size() const { return size_; }
    // The tasks known to be listed: the length once counted.
    std::size_t known_size() const;
    bool size_counted() const { return size_counted_; }
    // The task's row in the list (an indexed count of the tasks before it),
    // if the list holds it; once the list is counted.
    std::optional<std::size_t> index_of(TaskId id);
    // The task's row as far as a window of `reach` rows ending at it can
    // tell: exact within `reach` rows of the list's top (or its counted
    // end), else a row that stands in for it, so that a window around the
    // task is read from its place in the index and shown before its row is
    // counted.
    std::optional<std::size_t> index_near(TaskId id, std::size_t reach);
    // Counts on through the tasks of the next `ids` ids; true once nothing
    // is left to count.
    bool count_on(std::size_t ids);
    // Counts what is left; how far the rows' numbering moved since last asked
    // (the rows read and the list's length move with it).
    std::ptrdiff_t settle();
    // How far the rows' numbering moved since last asked, without counting.
    std::ptrdiff_t renumbered();
    bool unsettled() const { return count_ != nullptr || moved_ != 0; }
    // The tasks from `first` on, at most `count`.
    std::vector<Task> rows(std::size_t first, std::size_t count);
    TaskCounts counts() const { return counts_; }

private:
    // How the rows are numbered until the count ends.
    enum class Numbering {
        from_top,    // exact
        from_found,  // from `found_` at a row that stands in for its own
        from_end,    // from the list's end, at a length that stands in for its own
    };
    // The count of the list's length (a word or phrase filter's) and of the
    // place of `task`.
    void count(std::optional<TaskId> task);
    void end_count();
    // Numbers the rows afresh: `shift` added to every row number held.
    void renumber(std::ptrdiff_t shift);
    // The row of the task the count placed, when `id` is that task.
    std::optional<std::optional<std::size_t>> placed_index(TaskId id);
    // The task's row when the count placed it, or that the list does not
    // hold it; nothing when it is listed at a row still to find (found_ then).
    std::optional<std::optional<std::size_t>> known_index(TaskId id);
    std::optional<WindowStart> start_near_window(std::size_t first, std::size_t count) const;
    std::vector<Task> read_around_found(std::size_t first, std::size_t count);
    // What a window read tells of where the list begins or ends.
    void learn_from(std::size_t first, std::size_t count, const WindowStart& start);

    std::size_t most_held_ids_;
    TaskStore* store_ = nullptr;
    TaskQuery query_;
    // The same list as the windows and rows are read from: by the ids the
    // count found, when it found few.
    TaskQuery read_query_;
    std::size_t size_ = 0;
    bool size_counted_ = true;
    bool end_met_ = false;  // while counting: size_ is the list's end in the rows' numbering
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
    Numbering numbering_ = Numbering::from_top;
    // The count going on, the task whose place it counts, and how far the
    // rows' numbering moved since settle() last told.
    std::unique_ptr<TaskStore::ListCount> count_;
    std::optional<TaskId> counted_task_;
    std::ptrdiff_t moved_ = 0;
    // The task the count placed, whether or not the list holds it: its row
    // is known without counting again.
    std::optional<TaskId> placed_;
};

}  // namespace tracker
