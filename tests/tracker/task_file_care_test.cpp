// The daily backups, the check and the restoring of a backup.

#include <string>
#include <vector>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/store/backups.h"

namespace tracker_test {
namespace {

using tracker::backup_path;

class TaskFileCareTest : public TaskFileTest {
protected:
    std::size_t tasks_in(const std::filesystem::path& file) {
        std::string report;
        EXPECT_TRUE(tracker::check_task_file(file, report)) << report;
        return std::stoul(report.substr(report.rfind(": ") + 2));
    }
};

TEST_F(TaskFileCareTest, TheFirstOpeningOfADayKeepsABackupAndSevenAreKept) {
    open_store(day(1))->add(make_task("one"));
    EXPECT_FALSE(std::filesystem::exists(backup_path(file_, day(1))));  // nothing to keep yet

    open_store(day(2))->add(make_task("two"));
    ASSERT_TRUE(std::filesystem::exists(backup_path(file_, day(2))));
    EXPECT_EQ(mode_of(backup_path(file_, day(2))), 0600u);
    open_store(day(2))->add(make_task("three"));
    EXPECT_EQ(tasks_in(backup_path(file_, day(2))), 1u);  // made once, before the day's changes

    for (int number = 3; number <= 10; ++number) {
        open_store(day(number));
    }
    std::vector<tracker::Date> expected;
    for (int number = 10; number >= 4; --number) {
        expected.push_back(day(number));
    }
    EXPECT_EQ(tracker::backup_days(file_), expected);
    EXPECT_EQ(tasks_in(backup_path(file_, day(10))), 3u);
}

// The check and the copy run beside the program on the file as it was
// opened: changes stored meanwhile are neither held up nor in the copy.
TEST_F(TaskFileCareTest, TheDaysBackupIsTheFileAsOpenedWhateverIsStoredMeanwhile) {
    {
        auto store = open_store(day(1));
        const auto import = store->begin_import(false);
        for (int i = 0; i < 3000; ++i) {
            tracker::IncomingTask incoming;
            incoming.text = "task " + std::to_string(i);
            incoming.notes = std::string(2000, static_cast<char>('a' + i % 26));
            import->apply(incoming);
        }
        import->commit();
    }
    auto store = open_store(day(2));
    const bool running = !store->housekeeping_finished();
    store->add(make_task("added after the opening"));
    const tracker::Task first = *store->task(1);
    tracker::Task renamed = first;
    renamed.text = "renamed after the opening";
    ASSERT_EQ(store->change(first, renamed), tracker::ChangeOutcome::stored);
    EXPECT_TRUE(running);  // the changes above were stored while the copy was made
    wait_for_housekeeping(*store);
    EXPECT_FALSE(store->damage_found().has_value());
    const auto backup = backup_path(file_, day(2));
    EXPECT_EQ(tasks_in(backup), 3000u);
    EXPECT_EQ(RawDatabase(backup).value("SELECT text FROM tasks WHERE id = 1"), "task 0");
    EXPECT_EQ(store->task_count(), 3001u);
}

TEST_F(TaskFileCareTest, CheckSaysASoundFileIsSoundAndNamesTheNewestBackupOfADamagedOne) {
    {
        auto store = open_store(day(1));
        for (int i = 0; i < 400; ++i) {
            store->add(make_task("task " + std::to_string(i) + std::string(50, '-')));
        }
    }
    open_store(day(2));
    open_store(day(3));
    std::string report;
    EXPECT_TRUE(tracker::check_task_file(file_, report));
    EXPECT_EQ(report, "HOME.TSK is sound: 400 tasks");

    auto bytes = test_support::read_file(file_);
    for (std::size_t at = 4 * 4096; at < 6 * 4096; ++at) {
        bytes[at] = 0x5A;
    }
    test_support::write_file(file_, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(tracker::check_task_file(file_, report));
    EXPECT_EQ(
        report.rfind(
            "HOME.TSK is damaged; the newest backup is HOME.TSK." + tracker::to_iso(day(3)), 0),
        0u)
        << report;
    EXPECT_EQ(report.find('\n'), std::string::npos);

    test_support::write_file(folder_ / "NOTES.TXT", "plain text");
    EXPECT_FALSE(tracker::check_task_file(folder_ / "NOTES.TXT", report));
    EXPECT_EQ(report, "NOTES.TXT is not a task file");
}

TEST_F(TaskFileCareTest, RestoreBringsBackADaysBackupAndKeepsTheCurrentFile) {
    open_store(day(1))->add(make_task("one"));
    auto store = open_store(day(2));  // keeps the day-2 backup: one task
    wait_for_housekeeping(*store);
    store->add(make_task("two"));
    store->add(make_task("three"));
    const auto seen = store->data_version();

    tracker::restore_backup(file_, day(2));

    // The program that has the file open sees the restored tasks.
    EXPECT_NE(store->data_version(), seen);
    ASSERT_EQ(store->all_tasks().size(), 1u);
    EXPECT_EQ(store->all_tasks().front().text, "one");
    std::size_t kept_copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        if (entry.path().filename().string().starts_with("HOME.TSK.replaced-")) {
            ++kept_copies;
            EXPECT_EQ(tasks_in(entry.path()), 3u);
            EXPECT_EQ(mode_of(entry.path()), 0600u);
        }
    }
    EXPECT_EQ(kept_copies, 1u);
    EXPECT_THROW(tracker::restore_backup(file_, day(5)), tracker::StoreError);
}

TEST_F(TaskFileCareTest, RestoreReplacesAFileThatIsNoLongerADatabase) {
    open_store(day(1))->add(make_task("one"));
    open_store(day(2));
    test_support::write_file(file_, "overwritten by mistake");
    tracker::restore_backup(file_, day(2));
    EXPECT_EQ(tasks_in(file_), 1u);
    EXPECT_EQ(open_store(day(2))->all_tasks().front().text, "one");
}

}  // namespace
}  // namespace tracker_test
