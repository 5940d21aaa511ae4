// A task file where things go wrong around it: two programs creating it at
// once, modes under any umask, full disks and read-only folders, backups
// dated in the future, and what a program killed midway leaves behind.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/support/file_size_limit.h"
#include "tests/tracker/task_file_fixture.h"
#include "tracker/store/backups.h"
#include "tracker/store/schema.h"

namespace tracker_test {
namespace {

using tracker::backup_path;
using tracker::TaskStore;

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Two processes create the same new file and add to it at once, round after
// round: every add is kept and nothing but the day's backup is left beside
// the file.
TEST(TaskFileCreation, TwoProcessesCreatingOneNewFileBothSucceed) {
    constexpr int rounds = 30;
    constexpr int adds = 3;
    test_support::TemporaryDirectory folder;
    for (int round = 0; round < rounds; ++round) {
        const std::filesystem::path file = folder / ("NEW" + std::to_string(round) + ".TSK");
        std::vector<pid_t> children;
        for (int process = 0; process < 2; ++process) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int status = 0;
                try {
                    for (int i = 0; i < adds; ++i) {
                        TaskStore::open(file, day_one)->add(make_task("task"));
                    }
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "process %d: %s\n", process, error.what());
                    status = 1;
                }
                ::_exit(status);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_EQ(TaskStore::open(file, day_one)->task_count(), std::size_t{2 * adds});
    }
    for (const std::string& name : names_in(folder.path())) {
        EXPECT_TRUE(name.ends_with(".TSK") || name.ends_with(tracker::to_iso(day_one))) << name;
    }
}

class UmaskTest : public TaskFileTest, public ::testing::WithParamInterface<mode_t> {
protected:
    void SetUp() override { previous_ = ::umask(GetParam()); }
    void TearDown() override { ::umask(previous_); }
    mode_t previous_ = 0;
};

// The file and its logs are private whatever the umask, a new one and an
// empty one taken over alike.
TEST_P(UmaskTest, ATaskFileAndItsLogsAreTheUsersAlone) {
    const auto adopted = folder_ / "EMPTY.TSK";
    test_support::write_file(adopted, "");
    ::chmod(adopted.c_str(), 0666);
    for (const std::filesystem::path& file : {file_, std::filesystem::path(adopted)}) {
        auto store = TaskStore::open(file, day_one);
        store->add(make_task("private"));
        for (const char* suffix : {"", "-wal", "-shm"}) {
            auto path = file;
            path += suffix;
            EXPECT_EQ(mode_of(path), 0600u) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, UmaskTest, ::testing::Values(mode_t{0}, mode_t{077}));

// What the check says of each kind of file: a read-only folder and a full
// disk (no room for the logs SQLite keeps beside it) do not hide a sound one.
struct CheckCase {
    const char* name;
    void (*prepare)(const std::filesystem::path& file);
    bool sound;
    const char* report;  // the start of it
    bool needs_permissions = false;
    std::size_t size_limit = 0;  // a full disk: files may not grow past this
};

void sound_file(const std::filesystem::path& file) {
    TaskStore::open(file, day_one)->add(make_task("one"));
}

void truncated_file(const std::filesystem::path& file) {
    {
        auto store = TaskStore::open(file, day_one);
        for (int i = 0; i < 300; ++i) {
            store->add(make_task("task " + std::to_string(i) + std::string(50, '-')));
        }
    }
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

void newer_file(const std::filesystem::path& file) {
    sound_file(file);
    RawDatabase(file).execute("PRAGMA user_version = " +
                              std::to_string(tracker::current_schema_version() + 1));
}

void read_only_folder(const std::filesystem::path& file) {
    sound_file(file);
    ::chmod(file.parent_path().c_str(), 0555);
}

class CheckTest : public TaskFileTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    void TearDown() override { ::chmod(folder_.path().c_str(), 0700); }
};

TEST_P(CheckTest, SaysWhatItFound) {
    if (GetParam().needs_permissions && ::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold this user back";
    }
    GetParam().prepare(file_);
    const auto before = names_in(folder_.path());
    std::string report;
    bool sound = false;
    {
        std::optional<test_support::FileSizeLimit> limit;
        if (GetParam().size_limit != 0) {
            limit.emplace(GetParam().size_limit);
        }
        sound = tracker::check_task_file(file_, report);
    }
    EXPECT_EQ(sound, GetParam().sound);
    EXPECT_EQ(report.rfind(GetParam().report, 0), 0u) << report;
    EXPECT_EQ(names_in(folder_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckTest,
    ::testing::Values(
        CheckCase{"sound", sound_file, true, "HOME.TSK is sound: 1 tasks"},
        CheckCase{"full_disk", sound_file, true, "HOME.TSK is sound: 1 tasks", false, 1},
        CheckCase{"read_only_folder", read_only_folder, true, "HOME.TSK is sound: 1 tasks", true},
        CheckCase{"truncated", truncated_file, false, "HOME.TSK is damaged"},
        CheckCase{"newer", newer_file, false, "HOME.TSK was written by a newer Taskwright"}),
    [](const ::testing::TestParamInfo<CheckCase>& file) { return std::string(file.param.name); });

// A bigger file, so that a copy of it does not fit where a change still does.
void fill(TaskStore& store) {
    for (int i = 0; i < 200; ++i) {
        const auto task = store.add(make_task("task " + std::to_string(i)));
        store.set_notes(task, std::string(1000, 'n'));
    }
}

TEST_F(TaskFileTest, OnAFullDiskTheTasksCanStillBeReadAndAMissingBackupIsNamed) {
    fill(*open_store(day(1)));
    const auto size = std::filesystem::file_size(file_);
    {
        const test_support::FileSizeLimit full(1);
        const auto store = TaskStore::open_for_reading(file_, day(2));
        EXPECT_EQ(store->task_count(), 200u);
        EXPECT_THROW(store->add(make_task("not stored")), tracker::StoreError);
    }
    {
        const test_support::FileSizeLimit nearly_full(size / 2);
        const auto store = open_store(day(2));
        store->wait_for_housekeeping();  // the backup is made beside the opening
        EXPECT_EQ(
            store->notice().rfind(
                "The day's backup HOME.TSK." + tracker::to_iso(day(2)) + " could not be made", 0),
            0u)
            << store->notice();
        store->add(make_task("stored all the same"));
    }
    EXPECT_EQ(open_store(day(3))->task_count(), 201u);
    EXPECT_FALSE(std::filesystem::exists(backup_path(file_, day(2))));
}

TEST_F(TaskFileTest, AReadOnlyFileIsOpenedForReadingWithANotice) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold this user back";
    }
    open_store(day(1))->add(make_task("one"));
    ::chmod(folder_.path().c_str(), 0555);
    const auto store = TaskStore::open_for_screen(file_, day(2));
    ::chmod(folder_.path().c_str(), 0700);
    EXPECT_EQ(store->task_count(), 1u);
    EXPECT_EQ(store->notice().rfind("Read only: changes cannot be stored", 0), 0u)
        << store->notice();
}

// A clock once wrong left copies dated after today: today's copy is made
// once and kept, and those are left alone.
TEST_F(TaskFileTest, BackupsDatedInTheFutureDoNotPushOutTodays) {
    open_store(day(1))->add(make_task("one"));
    open_store(day(2));
    for (int number = 20; number < 27; ++number) {
        std::filesystem::copy_file(backup_path(file_, day(2)), backup_path(file_, day(number)));
    }
    open_store(day(3))->add(make_task("two"));
    ASSERT_TRUE(std::filesystem::exists(backup_path(file_, day(3))));
    const auto made = std::filesystem::last_write_time(backup_path(file_, day(3)));
    open_store(day(3));
    EXPECT_EQ(std::filesystem::last_write_time(backup_path(file_, day(3))), made);
    EXPECT_EQ(tracker::backup_days(file_).size(), 9u);
}

// A program killed while copying leaves its partial copy and the copy's
// journal; the next opening removes them, but not one another program is
// still writing (it holds a lock on it).
TEST_F(TaskFileTest, PartialCopiesLeftByAKilledProgramGoAtTheNextOpening) {
    fill(*open_store(day(1)));
    open_store(day(2));
    const auto before = names_in(folder_.path());
    const std::string stale = file_.string() + "." + tracker::to_iso(day(1)) + ".partial-Ab3dE9";
    const std::string busy = file_.string() + ".partial-Zz9yX1";
    std::filesystem::copy_file(file_, stale);
    test_support::write_file(stale + "-journal", std::string(5000, 'j'));
    std::filesystem::copy_file(file_, busy);
    const int held = ::open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    open_store(day(2));
    auto expected = before;
    expected.insert(std::filesystem::path(busy).filename().string());
    EXPECT_EQ(names_in(folder_.path()), expected);
    ::close(held);
    open_store(day(2));
    EXPECT_EQ(names_in(folder_.path()), before);
}

TEST_F(TaskFileTest, RestoringLeavesNoLogsBesideTheBackup) {
    open_store(day(1))->add(make_task("one"));
    open_store(day(2))->add(make_task("two"));
    tracker::restore_backup(file_, day(2));
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        auto log = backup_path(file_, day(2));
        log += suffix;
        EXPECT_FALSE(std::filesystem::exists(log)) << log;
    }
}

}  // namespace
}  // namespace tracker_test
