// Two task files on two "machines" share one collection, on each of the two
// servers: adds, edits, conflicts and deletions in both directions.

#include <gtest/gtest.h>

#include "tests/tracker/sync/sync_fixture.h"
#include "tracker/repeat/series.h"

namespace {

using test_support::CalendarServer;
using test_support::ServerKind;
using test_support::SyncedFile;
using tracker::Date;

// The members are built in the order declared: the folder, the server in it, then the two files
// that need the server's address.
class SyncScenarios : public ::testing::TestWithParam<ServerKind> {
protected:
    test_support::TemporaryDirectory folder;
    CalendarServer server{GetParam(), folder / "server"};
    SyncedFile a{folder / "a.tsk", server.collection_url()};
    SyncedFile b{folder / "b.tsk", server.collection_url()};

    // Both files synced until each has what the other did.
    void sync_both() {
        // A's second sync is needed because B's changes reach the server after A's first one.
        a.sync();
        b.sync();
        a.sync();
    }
};

TEST_P(SyncScenarios, AddsOnBothSidesReachTheOtherAndANeedlessSyncCostsOneRequest) {
    a.add("Buy milk", 2);
    a.add("Call the plumber");
    b.add("Water the plants", 7);
    // A goes first and finds an empty collection, so it sends 2. B then sends its own 1 and takes
    // those 2, and A's next sync brings in B's one: three tasks in both files.
    const auto first = a.sync();
    EXPECT_EQ(first.sent, 2);
    const auto second = b.sync();
    EXPECT_EQ(second.sent, 1);
    EXPECT_EQ(second.received, 2);
    EXPECT_EQ(a.sync().received, 1);
    EXPECT_EQ(a.summary(), b.summary());
    EXPECT_EQ(a.summary().size(), 3u);
    EXPECT_EQ(b.find("Buy milk").priority, 2);

    a.sync();  // takes the token past what it sent itself
    const auto idle = a.sync();
    // With nothing new on either side, a single request has to be enough to find that out.
    EXPECT_EQ(idle.requests, 1);
    EXPECT_EQ(idle.sent + idle.received + idle.merged, 0);
}

TEST_P(SyncScenarios, EditsToDifferentFieldsOfOneTaskBothSurvive) {
    a.add("Plan the trip");
    sync_both();
    a.change("Plan the trip", [](tracker::Task& task) { task.priority = 1; });
    b.change("Plan the trip", [](tracker::Task& task) {
        task.due = Date{2027, 1, 10};
        task.category = "TRAVEL";
    });
    // A's edit is on the server before B syncs, so the merge falls to B, and A's next sync brings
    // in the result.
    a.sync();
    const auto merging = b.sync();
    EXPECT_EQ(merging.merged, 1);
    EXPECT_EQ(merging.conflicts, 0);
    a.sync();
    EXPECT_EQ(a.summary(), b.summary());
    const auto task = a.find("Plan the trip");
    EXPECT_EQ(task.priority, 1);
    EXPECT_EQ(task.due, (Date{2027, 1, 10}));
    EXPECT_EQ(task.category, "TRAVEL");
}

TEST_P(SyncScenarios, TheSameFieldChangedOnBothSidesKeepsTheOtherValueInTheNotes) {
    a.add("Draft the letter");
    sync_both();
    a.change("Draft the letter", [](tracker::Task& task) { task.text = "Draft the letter (A)"; });
    b.change("Draft the letter", [](tracker::Task& task) { task.text = "Draft the letter (B)"; });
    a.sync();
    // Both edited the text, so B's sync, the second, finds the conflict. The settled version goes
    // up and A takes it, which is why the two summaries must agree.
    const auto merging = b.sync();
    EXPECT_EQ(merging.conflicts, 1);
    a.sync();
    const auto lines = a.summary();
    EXPECT_EQ(lines, b.summary());
    ASSERT_EQ(lines.size(), 1u);
    // One text won; the other is in the notes, dated and with its side.
    const bool a_won = lines[0].starts_with("Draft the letter (A)|");
    // Either text is accepted as the winner, and the test looks for the other one in the notes,
    // which are the last part of the line.
    EXPECT_NE(
        lines[0].find(a_won ? "the text: Draft the letter (B)" : "the text: Draft the letter (A)"),
        std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("[2026-12-17, changed on both sides;"), std::string::npos) << lines[0];
}

TEST_P(SyncScenarios, AnEditAgainstADeletionKeepsTheTaskInEitherOrder) {
    a.add("Deleted here, edited there");
    a.add("Edited here, deleted there");
    sync_both();
    // A's deletion reaches the server first; B's edit sends the task anew.
    a.remove("Deleted here, edited there");
    b.change("Deleted here, edited there", [](tracker::Task& task) { task.priority = 1; });
    // B's edit reaches the server first; A's deletion of it brings it back.
    b.change("Edited here, deleted there", [](tracker::Task& task) { task.priority = 9; });
    // The first task leaves the server here. B's sync then finds it gone there but edited at home
    // and sends it again, along with its edit of the second task.
    a.sync();
    b.sync();
    // A has not yet seen B's edit, so to A this is a plain deletion. The sync then finds the task
    // changed on the server and takes it back, and A gets the first task again too.
    a.remove("Edited here, deleted there");
    a.sync();
    b.sync();
    a.sync();
    EXPECT_EQ(a.summary(), b.summary());
    // The edited priorities, not the default 5, show that the edits came through and not older
    // copies.
    EXPECT_EQ(a.find("Deleted here, edited there").priority, 1);
    EXPECT_EQ(a.find("Edited here, deleted there").priority, 9);
}

TEST_P(SyncScenarios, DeletionsReachTheOtherSideAndADeletionOnBothIsNoError) {
    a.add("Deleted by A");
    a.add("Deleted by both");
    a.add("Kept");
    sync_both();
    a.remove("Deleted by A");
    a.remove("Deleted by both");
    b.remove("Deleted by both");
    const auto sending = a.sync();
    EXPECT_EQ(sending.deleted_there, 2);
    const auto receiving = b.sync();
    // B had removed one of the two itself, so one is left for the sync to delete here, and the
    // other being gone from the server is no failure.
    EXPECT_EQ(receiving.deleted_here, 1);
    a.sync();
    EXPECT_EQ(a.summary(), b.summary());
    ASSERT_EQ(a.summary().size(), 1u);
    EXPECT_TRUE(a.summary()[0].starts_with("Kept|"));
    // A third file starting now sees only what is left.
    SyncedFile c{folder / "c.tsk", server.collection_url()};
    c.sync();
    EXPECT_EQ(c.summary(), a.summary());
}

TEST_P(SyncScenarios, ARepeatingTaskKeepsItsRuleAndAFinishedOccurrenceMovesItOnBothSides) {
    const auto store = a.store();
    tracker::Task weekly;
    weekly.text = "Weekly report";
    weekly.due = Date{2027, 1, 8};
    weekly.repeat = "FREQ=WEEKLY;COUNT=4;BYDAY=FR";
    store->add(weekly);
    tracker::Task filter;
    filter.text = "Change the filter";
    filter.due = Date{2027, 1, 10};
    filter.repeat = "FREQ=MONTHLY;INTERVAL=3";
    // Held apart from the rule's text, so the test checks on its own that it reached B.
    filter.repeat_after_done = true;
    store->add(filter);
    sync_both();
    EXPECT_EQ(b.find("Weekly report").repeat, "FREQ=WEEKLY;COUNT=4;BYDAY=FR");
    EXPECT_EQ(b.find("Weekly report").due, (Date{2027, 1, 8}));
    EXPECT_EQ(b.find("Change the filter").repeat, "FREQ=MONTHLY;INTERVAL=3");
    EXPECT_TRUE(b.find("Change the filter").repeat_after_done);

    const tracker::Task here = b.find("Weekly report");
    const auto completion = tracker::complete_occurrence(here, Date{2027, 1, 8});
    ASSERT_TRUE(completion.occurrence);
    EXPECT_EQ(b.store()->complete_occurrence(here, completion.series, *completion.occurrence),
              tracker::ChangeOutcome::stored);
    sync_both();
    EXPECT_EQ(a.summary(), b.summary());
    // The rule had four turns and one is used: COUNT=4 due on 8 January becomes COUNT=3 due on the
    // 15th, a week on, and the finished task has no rule of its own.
    int open = 0;
    for (const auto& task : a.store()->all_tasks()) {
        if (task.text == "Weekly report" && !task.is_done()) {
            ++open;
            EXPECT_EQ(task.due, (Date{2027, 1, 15}));
            EXPECT_EQ(task.repeat, "FREQ=WEEKLY;COUNT=3;BYDAY=FR");
        } else if (task.text == "Weekly report") {
            EXPECT_EQ(task.done, (Date{2027, 1, 8}));
            EXPECT_FALSE(task.repeats());
        }
    }
    EXPECT_EQ(open, 1);
    // The open series, its finished occurrence and the filter task.
    EXPECT_EQ(a.summary().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(BothServers, SyncScenarios,
                         ::testing::Values(ServerKind::radicale, ServerKind::xandikos),
                         [](const auto& server_kind) {
                             return test_support::name_of(server_kind.param);
                         });

}  // namespace
