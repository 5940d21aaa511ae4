// Two processes adding and changing tasks in the same file at once.

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/tracker/task_file_fixture.h"

namespace tracker_test {
namespace {

using tracker::ChangeOutcome;
using tracker::Task;

// Two forked children run the same work on one file while the parent waits, then the parent opens
// the file and counts what arrived. The file is all they share, so a lost or doubled write shows
// in the totals.
constexpr int tasks_per_process = 60;
// Must not be above tasks_per_process, because the counting happens inside the loop over the
// tasks.
constexpr int counts_per_process = 40;

// What each process does: adds its tasks, raises each one's priority, and
// counts up a shared task by reading it and changing it, again after a
// conflict, as a screen would after showing the other program's version.
void work(const std::filesystem::path& file, int process, tracker::TaskId shared) {
    auto store = tracker::TaskStore::open(file, day_one);
    for (int i = 0; i < tasks_per_process; ++i) {
        const Task task = store->add(
            make_task("process " + std::to_string(process) + " task " + std::to_string(i)));
        Task raised = task;
        // Process 0 gives priority 1 and process 1 gives 2, so the final check can match each task
        // to its writer.
        raised.priority = 1 + process;
        if (store->change(task, raised) != ChangeOutcome::stored) {
            throw tracker::StoreError("own task changed by the other process");
        }
        if (i < counts_per_process) {
            for (;;) {
                // Read afresh on each try. If both read 7 and one stores 8, the other gets a
                // conflict, reads 8 and stores 9.
                const Task current = *store->task(shared);
                Task counted = current;
                counted.text = std::to_string(std::stoi(current.text) + 1);
                if (store->change(current, counted) == ChangeOutcome::stored) {
                    break;
                }
            }
        }
    }
}

TEST(TaskStoreProcessesTest, TwoProcessesAtOnceLoseNoChange) {
    test_support::TemporaryDirectory folder;
    const std::filesystem::path file = folder / "SHARED.TSK";
    // This store is a temporary and ends here, before the fork: a SQLite connection must not be
    // carried into a child.
    const auto shared = tracker::TaskStore::open(file, day_one)->add(make_task("0")).id;

    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it neither runs the remaining tests nor the
        // destructors of this one.
        if (child == 0) {
            int status = 0;
            try {
                work(file, process, shared);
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
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    auto store = tracker::TaskStore::open(file, day_one);
    EXPECT_EQ(store->task(shared)->text, std::to_string(2 * counts_per_process));
    std::array<int, 2> seen{};
    for (const auto& task : store->all_tasks()) {
        if (task.id == shared) {
            continue;
        }
        // Takes the one digit after the prefix: "process 1 task 12" gives 1.
        const int process = task.text[std::string("process ").size()] - '0';
        ASSERT_TRUE(process == 0 || process == 1) << task.text;
        EXPECT_EQ(task.priority, 1 + process) << task.text;
        ++seen[static_cast<std::size_t>(process)];
    }
    EXPECT_EQ(seen, (std::array<int, 2>{tasks_per_process, tasks_per_process}));
}

}  // namespace
}  // namespace tracker_test
