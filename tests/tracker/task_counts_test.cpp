// The counts the task file keeps of its tasks (open and finished, by due
// date), against a fresh count of the tasks after every kind of change: by
// this program, by an import small and large, by the sync's own connection
// and by a plain SQLite program.

#include <gtest/gtest.h>

#include <string>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/screens/view_rows.h"
#include "tracker/sync/sync_status.h"

namespace {

using tracker::Task;
using tracker_test::day;

constexpr tracker::Date today = tracker_test::day_one;

// The tests change tasks in one way after another and call expect_counts_kept in between, which
// compares the stored counts with a recount. The words given to it say in a failure which change
// lost count.
class TaskCountsTest : public tracker_test::TaskFileTest {
protected:
    void SetUp() override { store_ = open_store(today); }

    // Both sides as "finished due_up count" lines, leaving out the counts
    // that fell to nothing.
    void expect_counts_kept(const std::string& after) {
        // A second connection, so the check reads what is in the file and not what the store may
        // hold in memory.
        tracker_test::RawDatabase raw(file_);
        // Counts the tasks by their finished and due_up columns, one line for a group: two tasks
        // in the same group give a line ending in 2. group_concat over no rows is NULL, which
        // coalesce turns into an empty string, so a file without tasks still compares equal on
        // both sides.
        const std::string fresh = raw.value(
            "SELECT coalesce(group_concat(line, ';'), '') FROM (SELECT finished || ' ' || due_up"
            " || ' ' || count(*) AS line FROM tasks GROUP BY finished, due_up"
            " ORDER BY finished, due_up)");
        const std::string kept = raw.value(
            "SELECT coalesce(group_concat(line, ';'), '') FROM (SELECT finished || ' ' || due_up"
            " || ' ' || tasks AS line FROM task_counts WHERE tasks <> 0"
            " ORDER BY finished, due_up)");
        EXPECT_EQ(kept, fresh) << "after " << after;
        // The top row's counts and the whole list's length, from the counts.
        std::int64_t open = 0;
        std::int64_t due = 0;
        const std::vector<Task> tasks = store_->all_tasks();
        for (const Task& task : tasks) {
            open += task.is_done() ? 0 : 1;
            due += !task.is_done() && task.due && *task.due <= today ? 1 : 0;
        }
        const tracker::TaskCounts counts = store_->counts(today);
        EXPECT_EQ(counts.open, open) << "after " << after;
        EXPECT_EQ(counts.due, due) << "after " << after;
        tracker::ViewRows rows;
        rows.compute(*store_, store_->data_version(), {}, {}, today);
        EXPECT_EQ(rows.size(), tasks.size()) << "after " << after;
    }

    Task add(const std::string& text, std::optional<tracker::Date> due,
             std::optional<tracker::Date> done = std::nullopt) {
        Task task = tracker_test::make_task(text);
        task.due = due;
        task.done = done;
        return store_->add(task);
    }

    std::unique_ptr<tracker::TaskStore> store_;
};

TEST_F(TaskCountsTest, FollowEveryKindOfChange) {
    expect_counts_kept("nothing");
    const Task a = add("a", day(1));
    add("b", day(1));
    const Task c = add("c", std::nullopt);
    // Finished from the start, so adding must also count into a finished group.
    const Task d = add("d", day(5), day(2));
    expect_counts_kept("adding");

    Task moved = a;
    moved.due = day(9);
    ASSERT_EQ(store_->change(a, moved), tracker::ChangeOutcome::stored);
    expect_counts_kept("a new due date");
    moved = *store_->task(a.id);
    Task finished = moved;
    finished.done = day(3);
    ASSERT_EQ(store_->change(moved, finished), tracker::ChangeOutcome::stored);
    expect_counts_kept("done");
    Task reopened = *store_->task(d.id);
    reopened.done.reset();
    reopened.due.reset();
    ASSERT_EQ(store_->change(*store_->task(d.id), reopened), tracker::ChangeOutcome::stored);
    expect_counts_kept("undone and its due date gone");
    // A change that touches neither date must leave the counts as they are.
    Task renamed = *store_->task(c.id);
    renamed.text = "c again";
    ASSERT_EQ(store_->change(*store_->task(c.id), renamed), tracker::ChangeOutcome::stored);
    expect_counts_kept("a new text alone");

    ASSERT_EQ(store_->remove(*store_->task(c.id)), tracker::ChangeOutcome::stored);
    expect_counts_kept("removing");
    ASSERT_TRUE(store_->undo());
    expect_counts_kept("undoing the removal");
    // These take back the new text and then the reopening, so d is finished again with its due
    // date of day 5.
    ASSERT_TRUE(store_->undo());
    ASSERT_TRUE(store_->undo());
    expect_counts_kept("undoing changes");

    // A repeating task done: moved on, its finished occurrence kept.
    Task series = tracker_test::make_task("every week");
    series.due = day(2);
    series.repeat = "FREQ=WEEKLY";
    series = store_->add(series);
    // The series stays one open task and moves from day 2 to day 9, while the occurrence is added
    // as a finished task pointing to it. One count moves and another rises.
    Task next = series;
    next.due = day(9);
    Task occurrence = tracker_test::make_task("every week");
    occurrence.due = day(2);
    occurrence.done = day(2);
    occurrence.series = series.id;
    ASSERT_EQ(store_->complete_occurrence(series, next, occurrence),
              tracker::ChangeOutcome::stored);
    expect_counts_kept("a repeating task done");
    // Read again, as completing the occurrence changed the stored series.
    ASSERT_EQ(store_->remove_series(*store_->task(series.id)), tracker::ChangeOutcome::stored);
    expect_counts_kept("a series removed");
    ASSERT_TRUE(store_->undo());
    expect_counts_kept("a series brought back");
}

TEST_F(TaskCountsTest, FollowImportsSmallAndLarge) {
    add("kept", day(4));
    // The second round gives the first three uids again, so it changes those tasks and adds the
    // others.
    for (const int size : {3, 6000}) {
        const auto import = store_->begin_import(false);
        for (int i = 0; i < size; ++i) {
            tracker::IncomingTask incoming;
            incoming.uid = "task-" + std::to_string(i);
            incoming.text = "imported " + std::to_string(i);
            // The remainders mix the cases: task 0 is finished without a due date, task 1 open and
            // due on day 2, task 3 finished and due on day 4, and task 4 open without a due date.
            incoming.due = i % 4 == 0 ? std::nullopt : std::optional(day(1 + i % 40));
            incoming.done = i % 3 == 0 ? std::optional(day(2)) : std::nullopt;
            import->apply(incoming);
        }
        import->commit();
        expect_counts_kept("an import of " + std::to_string(size) + " tasks");
    }
    // A second import of the same tasks changes them: done ones open again.
    const auto import = store_->begin_import(false);
    // Steps of 3 pick the tasks that were imported as finished, as i % 3 was 0 for them.
    for (int i = 0; i < 6000; i += 3) {
        tracker::IncomingTask incoming;
        incoming.uid = "task-" + std::to_string(i);
        // The empty date is given on purpose: it clears the finish, so the task is open again and
        // is counted under day 50.
        incoming.done = std::optional<tracker::Date>();
        incoming.due = day(50);
        import->apply(incoming);
    }
    import->commit();
    expect_counts_kept("an import that changes tasks");
    // Changes go on being counted after the import.
    add("after", day(7));
    expect_counts_kept("adding after an import");
}

TEST_F(TaskCountsTest, FollowTheSyncAndOtherPrograms) {
    const Task a = add("a", day(3));
    {
        // The block ends the sync's own connection before the counts are compared, while store_
        // stays open on the same file throughout.
        tracker::SyncStatus sync(file_);
        tracker::TaskwrightFields fields;
        fields.text = "from the server";
        fields.due = day(2);
        const tracker::TaskId added = sync.add("/tasks/1.ics", "e1", "", fields, "uid-1", 0);
        // The same task, by the id that add returned, is now finished, so it moves from an open
        // group to a finished one.
        fields.done = day(3);
        ASSERT_TRUE(sync.keep("/tasks/1.ics", "e2", "", added, 1, &fields));
        sync.keep_other("/tasks/2.ics", "e3", "");
        ASSERT_TRUE(sync.remove("/tasks/2.ics", a.id, a.version));
    }
    expect_counts_kept("the sync's writes");
    {
        tracker_test::RawDatabase plain(file_);
        // Names neither finished nor due_up and leaves the counts alone, so those have to follow
        // from the database file itself, with no help from this program's code.
        plain.execute(
            "INSERT INTO tasks (text, due, created, changed) VALUES ('plain', '2026-03-09', 0, 0),"
            " ('plain done', NULL, 0, 0)");
        // The updates cover finishing a task, taking its due date away, and reopening one with a
        // new date in a single statement.
        plain.execute("UPDATE tasks SET done = '2026-03-04' WHERE text = 'plain done'");
        plain.execute("UPDATE tasks SET due = NULL WHERE text = 'plain'");
        plain.execute("DELETE FROM tasks WHERE text = 'from the server'");
        plain.execute("UPDATE tasks SET due = '2026-02-01', done = NULL WHERE text = 'plain done'");
    }
    expect_counts_kept("another program's changes");
}

}  // namespace
