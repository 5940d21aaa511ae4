// Tasks read on a thread of their own while the caller uses them: every one
// in order, a failure on either side ending both, the reading never far
// ahead of the use.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tracker/store/read_ahead.h"

namespace {

using tracker::ReadAheadTask;
using tracker::TaskId;

// Reads tasks 1 to `last`, failing at `failing` (0: never).
struct Reader {
    // Set to 0, the very first call ends the reading.
    TaskId last;
    TaskId failing = 0;
    // The number of the task read last, kept after the run so that a test can see how far the
    // reading got.
    TaskId read = 0;

    bool operator()(ReadAheadTask& task) {
        // Tested before the count moves, so the task numbered `last` is still handed out and a
        // call after the end gives false again.
        if (read == last) {
            return false;
        }
        // The count moves before the throw: a reader that fails at 700 stops with `read` at 700,
        // though task 700 was never filled in.
        if (++read == failing) {
            throw std::runtime_error("read failed");
        }
        task.task.id = read;
        task.notes = "notes of " + std::to_string(read);
        return true;
    }
};

TEST(ReadAhead, HandsOnEveryTaskInOrder) {
    for (const TaskId last : {TaskId{0}, TaskId{1}, TaskId{256}, TaskId{2000}}) {
        Reader reader{last};
        std::vector<TaskId> used;
        // std::ref makes the calls work on this very reader, not on a copy that would keep its
        // count to itself.
        tracker::each_read_ahead(std::ref(reader), [&](const ReadAheadTask& task) {
            EXPECT_EQ(task.notes, "notes of " + std::to_string(task.task.id));
            used.push_back(task.task.id);
        });
        ASSERT_EQ(used.size(), static_cast<std::size_t>(last));
        for (std::size_t index = 0; index < used.size(); ++index) {
            EXPECT_EQ(used[index], static_cast<TaskId>(index + 1));
        }
    }
}

TEST(ReadAhead, AFailedReadIsThrownAfterTheTasksBeforeIt) {
    Reader reader{2000, 700};
    std::vector<TaskId> used;
    EXPECT_THROW(
        tracker::each_read_ahead(std::ref(reader),
                                 [&](const ReadAheadTask& task) { used.push_back(task.task.id); }),
        std::runtime_error);
    // Task 700 is the one that throws, so the caller must have had 1 to 699 first, none dropped
    // because of the failure.
    ASSERT_EQ(used.size(), 699u);
    EXPECT_EQ(used.back(), 699);
}

TEST(ReadAhead, AFailedUseStopsTheReadingSoon) {
    Reader reader{100000};
    EXPECT_THROW(tracker::each_read_ahead(std::ref(reader),
                                          [](const ReadAheadTask& task) {
                                              if (task.task.id == 10) {
                                                  throw std::runtime_error("use failed");
                                              }
                                          }),
                 std::runtime_error);
    // The reader may run some way past task 10 before it stops, so the bound is loose, yet far
    // below the 100000 it could read.
    EXPECT_LT(reader.read, 2000);
}

}  // namespace
