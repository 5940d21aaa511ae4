// Changes from two programs at once, and undo of this run's changes.

#include <string>
#include <vector>

#include "tests/tracker/task_file_fixture.h"

namespace tracker_test {
namespace {

using tracker::ChangeOutcome;
using tracker::Task;

using TaskStoreEditTest = TaskFileTest;

// These tests open two stores on one task file to stand for two programs, and check what each may
// still write after the other has written. A change, a removal and new notes all take the task as
// the caller last read it, and end in a conflict when the stored task has moved on since. Undo
// belongs to the store object that made the changes, so each store steps back through its own.
// Later calls in a test therefore need a task read again after the last change to it.
TEST_F(TaskStoreEditTest, AChangeWritesOnlyTheFieldsThatChanged) {
    auto first = open_store();
    auto second = open_store();
    const Task task = first->add(make_task("Paint the fence", 5, "HOUSE"));

    Task new_text = task;
    new_text.text = "Paint the fence white";
    ASSERT_EQ(first->change(task, new_text), ChangeOutcome::stored);

    // The second program read the task after that change, and changes the priority only.
    const Task seen = *second->task(task.id);
    // Built from what the second store has just read, so it carries the new text and version.
    // Built from the older `task`, the change would be a conflict, as in the next test.
    Task new_priority = seen;
    new_priority.priority = 1;
    ASSERT_EQ(second->change(seen, new_priority), ChangeOutcome::stored);

    const Task stored = *first->task(task.id);
    EXPECT_EQ(stored.text, "Paint the fence white");
    EXPECT_EQ(stored.priority, 1);
    EXPECT_EQ(stored.category, "HOUSE");
    // Each stored change raises the version by one: the text change and the priority change make
    // two.
    EXPECT_EQ(stored.version, task.version + 2);
}

TEST_F(TaskStoreEditTest, AChangeOfATaskChangedMeanwhileIsAConflictAndWritesNothing) {
    auto first = open_store();
    auto second = open_store();
    const Task task = first->add(make_task("Renew the passport"));
    // Read before the first store's change, so from then on this copy is one version behind the
    // file.
    const Task shown_by_second = *second->task(task.id);

    Task edited = task;
    edited.text = "Renew the passport by May";
    ASSERT_EQ(first->change(task, edited), ChangeOutcome::stored);

    Task stale = shown_by_second;
    stale.text = "Renew both passports";
    stale.priority = 2;
    EXPECT_EQ(second->change(shown_by_second, stale), ChangeOutcome::conflict);
    EXPECT_EQ(second->remove(shown_by_second), ChangeOutcome::conflict);
    // Notes are held to the same version check as the task's fields, although they are read by a
    // call of their own.
    EXPECT_EQ(second->set_notes(shown_by_second, "lost"), ChangeOutcome::conflict);
    const Task stored = *second->task(task.id);
    EXPECT_EQ(stored.text, "Renew the passport by May");
    EXPECT_EQ(stored.priority, tracker::default_priority);
    EXPECT_FALSE(stored.has_notes);
    // Refused changes leave no step behind. The second store has stored nothing, so it has nothing
    // to take back.
    EXPECT_FALSE(second->can_undo());
}

TEST_F(TaskStoreEditTest, AChangeOfARemovedTaskIsAConflict) {
    auto first = open_store();
    auto second = open_store();
    const Task task = first->add(make_task("Sell the car"));
    // The second store passes the task as it reads it now, so the removal goes through and the
    // first store's copy is left without a stored task.
    ASSERT_EQ(second->remove(*second->task(task.id)), ChangeOutcome::stored);
    Task edited = task;
    edited.priority = 1;
    // A missing task gives the same outcome as a changed one, not an exception, so callers need
    // one path for both. The change must not put the task back either.
    EXPECT_EQ(first->change(task, edited), ChangeOutcome::conflict);
    EXPECT_TRUE(first->all_tasks().empty());
}

// Gives one line for each task, such as "Kept/1/WORK/first notes", in the store's default order.
// Id and version are left out, because undoing a removal brings the task back with a new version
// and the states must still compare equal.
std::vector<std::string> summary(tracker::TaskStore& store) {
    std::vector<std::string> lines;
    for (const auto& task : store.all_tasks()) {
        lines.push_back(task.text + "/" + std::to_string(task.priority) + "/" + task.category +
                        "/" + store.notes(task.id));
    }
    return lines;
}

TEST_F(TaskStoreEditTest, UndoTakesBackThisRunsChangesOneStepAtATime) {
    auto store = open_store();
    const Task kept = store->add(make_task("Kept", 1, "work"));
    ASSERT_EQ(store->set_notes(kept, "first notes"), ChangeOutcome::stored);
    const Task other = store->add(make_task("Other", 2, "work"));
    // Three undo steps exist before this first snapshot: two adds and one set of notes. The loop
    // below stops here, and the lines after it take back those three.
    std::vector<std::vector<std::string>> states{summary(*store)};

    // Read again because notes were stored after `kept` was returned, and the change must start
    // from the task as it stands now.
    Task edited = *store->task(kept.id);
    Task changed = edited;
    changed.text = "Kept, edited";
    changed.priority = 3;
    ASSERT_EQ(store->change(edited, changed), ChangeOutcome::stored);
    states.push_back(summary(*store));
    ASSERT_EQ(store->set_notes(*store->task(kept.id), "second notes"), ChangeOutcome::stored);
    states.push_back(summary(*store));
    // Both tasks are in WORK, yet the rename counts as one undo step: a single snapshot follows it
    // and a single undo must bring both back.
    store->rename_category("Work", "office");
    states.push_back(summary(*store));
    ASSERT_EQ(store->remove(*store->task(other.id)), ChangeOutcome::stored);
    states.push_back(summary(*store));
    // No snapshot follows this add, as the first undo has to arrive at the state before it, which
    // is the last one saved.
    store->add(make_task("Added last"));

    // Walks the five snapshots from newest to oldest with one undo for each. The first undo takes
    // back the last add and must give states[4], the fifth takes back the edit and must give
    // states[0].
    for (auto state = states.rbegin(); state != states.rend(); ++state) {
        ASSERT_TRUE(store->undo()) << "back to state " << (states.rend() - state - 1);
        EXPECT_EQ(summary(*store), *state);
    }
    // Then the first three: the second add, the notes, the first add.
    EXPECT_TRUE(store->undo());
    EXPECT_TRUE(store->undo());
    EXPECT_EQ(store->notes(kept.id), "");
    EXPECT_TRUE(store->undo());
    EXPECT_TRUE(store->all_tasks().empty());
    EXPECT_FALSE(store->can_undo());
    // With nothing left, undo answers false and does not throw.
    EXPECT_FALSE(store->undo());
}

TEST_F(TaskStoreEditTest, UndoOfARemovalBringsBackTheTaskWithItsNotesAndANewVersion) {
    auto store = open_store();
    const Task task = store->add(make_task("With notes"));
    ASSERT_EQ(store->set_notes(task, "line one\r\nline two"), ChangeOutcome::stored);
    // Read after the notes were stored, so the removal below is given the current task. It also
    // serves later as the copy on an outdated screen.
    const Task before = *store->task(task.id);
    ASSERT_EQ(store->remove(before), ChangeOutcome::stored);
    ASSERT_TRUE(store->undo());
    // Looked up by the old id: undo has to bring the task back under the same one.
    const auto back = store->task(task.id);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text, "With notes");
    EXPECT_EQ(store->notes(task.id), "line one\nline two");  // stored with line feeds
    // A screen still showing the removed task cannot change the one brought back.
    Task stale = before;
    stale.text = "stale";
    EXPECT_EQ(store->change(before, stale), ChangeOutcome::conflict);
}

TEST_F(TaskStoreEditTest, AFinishedOccurrenceWhoseSeriesWentMeanwhileComesBackAlone) {
    auto first = open_store();
    auto second = open_store();
    Task series = make_task("Pay the rent");
    series.due = tracker::Date{2026, 1, 1};
    series.repeat = "FREQ=MONTHLY";
    series = first->add(series);
    // Completing an occurrence takes three tasks: the series as read, the series moved to its next
    // date, here from January 1 to February 1, and a finished copy that does not repeat and points
    // to the series by id.
    Task moved = series;
    moved.due = tracker::Date{2026, 2, 1};
    Task occurrence = series;
    occurrence.done = series.due;
    occurrence.repeat.clear();
    occurrence.series = series.id;
    ASSERT_EQ(first->complete_occurrence(series, moved, occurrence), ChangeOutcome::stored);
    // Done tasks sort last, so the finished occurrence is at the back, behind the series, which is
    // still open.
    const Task finished = first->all_tasks().back();
    ASSERT_EQ(finished.series, series.id);
    ASSERT_EQ(first->remove(finished), ChangeOutcome::stored);

    // The second store reads the series as the completion left it, so its removal is no conflict.
    // The occurrence now waiting in the first store's undo points to a series that is gone.
    ASSERT_EQ(second->remove_series(*second->task(series.id)), ChangeOutcome::stored);
    ASSERT_TRUE(first->undo());
    const auto back = first->task(finished.id);
    ASSERT_TRUE(back.has_value());
    // Zero means no series. The link is dropped so that the task can come back without pointing to
    // a missing one.
    EXPECT_EQ(back->series, 0);
    EXPECT_EQ(back->done, series.due);
    EXPECT_FALSE(first->task(series.id).has_value());
}

TEST_F(TaskStoreEditTest, UndoNeverOverwritesAnotherProgramsChange) {
    auto first = open_store();
    auto second = open_store();
    const Task task = first->add(make_task("Shared"));
    Task mine = task;
    mine.priority = 1;
    ASSERT_EQ(first->change(task, mine), ChangeOutcome::stored);

    const Task seen = *second->task(task.id);
    Task theirs = seen;
    theirs.text = "Shared, edited elsewhere";
    ASSERT_EQ(second->change(seen, theirs), ChangeOutcome::stored);

    EXPECT_FALSE(first->undo());  // my priority change: the task moved on
    const Task stored = *first->task(task.id);
    EXPECT_EQ(stored.text, "Shared, edited elsewhere");
    // A refused undo writes nothing at all, so the priority it would have put back stays at 1.
    EXPECT_EQ(stored.priority, 1);
    EXPECT_FALSE(first->undo());  // my add: removing it would lose their edit
    EXPECT_TRUE(first->task(task.id).has_value());
    // Steps that were refused are not kept for another try: after two refusals for two changes,
    // none is left.
    EXPECT_FALSE(first->can_undo());
}

TEST_F(TaskStoreEditTest, RenamingACategoryChangesEveryTaskInItWhateverItsCase) {
    auto store = open_store();
    store->add(make_task("a", 5, "house"));
    store->add(make_task("b", 5, "HOUSE"));
    store->add(make_task("c", 5, "garden"));
    store->rename_category("House", "home");
    EXPECT_EQ(store->categories(), (std::vector<std::string>{"GARDEN", "HOME"}));
    ASSERT_TRUE(store->undo());
    // One undo has to bring back both tasks. If only one had returned to HOUSE, HOME would still
    // be listed.
    EXPECT_EQ(store->categories(), (std::vector<std::string>{"GARDEN", "HOUSE"}));
}

}  // namespace
}  // namespace tracker_test
