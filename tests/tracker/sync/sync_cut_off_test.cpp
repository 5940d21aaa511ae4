// `taskwright sync` killed at random points, then run again: nothing is
// lost and nothing doubled, on either side.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <random>

#include <gtest/gtest.h>

#include "tests/tracker/sync/sync_fixture.h"

namespace {

using test_support::CalendarServer;
using test_support::ServerKind;
using test_support::SyncedFile;

// Runs `taskwright --file FILE sync`, killed after `milliseconds` unless it
// ended before; its exit status when it ended by itself, else -1.
int sync_killed_after(const std::string& file, int milliseconds, const std::string& log) {
    const std::vector<std::string> arguments = {TASKWRIGHT_BINARY, "--file", file, "sync"};
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

TEST(SyncCutOff, KilledAtRandomPointsAndRunAgainLosesAndDoublesNothing) {
    test_support::TemporaryDirectory folder;
    CalendarServer server{ServerKind::radicale, folder / "server"};
    SyncedFile a{folder / "a.tsk", server.collection_url()};
    SyncedFile b{folder / "b.tsk", server.collection_url()};
    {
        const auto store = a.store();
        for (int number = 0; number < 150; ++number) {
            tracker::Task task;
            task.text = "Task " + std::to_string(number);
            store->add(task);
        }
    }
    std::mt19937 random(std::random_device{}());
    const auto cut_off_runs = [&](const SyncedFile& file) {
        std::uniform_int_distribution<int> delay(20, 1500);
        for (int run = 0; run < 5; ++run) {
            const int milliseconds = delay(random);
            SCOPED_TRACE("killed after " + std::to_string(milliseconds) + " ms");
            const int status = sync_killed_after(file.path(), milliseconds, folder / "sync.log");
            EXPECT_TRUE(status == 0 || status == -1) << status;
        }
        EXPECT_EQ(sync_killed_after(file.path(), 60000, folder / "sync.log"), 0);
    };
    // Sending: the first sync of a file, cut off.
    cut_off_runs(a);
    b.sync();
    EXPECT_EQ(b.summary().size(), 150u);
    EXPECT_EQ(b.summary(), a.summary());

    // Receiving and sending at once: changes and deletions made on the other
    // side, and changes here, while this side's sync is cut off.
    for (int number = 0; number < 30; ++number) {
        b.change("Task " + std::to_string(number), [](tracker::Task& task) { task.priority = 1; });
    }
    for (int number = 30; number < 40; ++number) {
        b.remove("Task " + std::to_string(number));
    }
    b.sync();
    for (int number = 20; number < 25; ++number) {
        a.change("Task " + std::to_string(number),
                 [](tracker::Task& task) { task.category = "HERE"; });
    }
    a.add("Added during the cut-offs");
    cut_off_runs(a);
    b.sync();
    a.sync();
    const auto lines = a.summary();
    EXPECT_EQ(lines, b.summary());
    EXPECT_EQ(lines.size(), 141u);
    EXPECT_EQ(a.find("Task 22").priority, 1);
    EXPECT_EQ(a.find("Task 22").category, "HERE");
}

}  // namespace
