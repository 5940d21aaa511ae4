// The built taskwright in windows of several sizes, read through libvterm:
// it names itself when the window is too small, keeps its top row at 24
// rows, fills larger windows with its list and its Task column, and follows
// the window when it changes size.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/terminal_session.h"
#include "tests/support/temporary_directory.h"
#include "tracker/store/task_store.h"

namespace {

using e2e::TerminalSession;

// A text of 70 characters, whole from 111 columns on.
const std::string long_text =
    "Write to the county about the fence along the north meadow, then wait";

// A task file with more tasks than any window here shows, the long one first.
std::string task_file(const test_support::TemporaryDirectory& folder) {
    const std::string file = folder / "HOME.TSK";
    const auto store = tracker::TaskStore::open(file, tracker::today_local());
    for (int number = 0; number < 80; ++number) {
        tracker::Task task;
        task.text = number == 0 ? long_text : "Task number " + std::to_string(number);
        task.priority = number == 0 ? 1 : 5;
        store->add(task);
    }
    return file;
}

// The list holds a task on every row between the heads and the lower
// separator, and the key line is the window's last row.
::testing::AssertionResult fills(const e2e::VtermScreen& screen, int rows) {
    for (int row = 3; row < rows - 2; ++row) {
        if (screen.row_text(row).find("Task number") == std::string::npos &&
            screen.row_text(row).find("Write to the county") == std::string::npos) {
            return ::testing::AssertionFailure() << "row " << row << " lists no task\n"
                                                 << screen.dump();
        }
    }
    if (screen.row_text(rows - 1).find("F1 Help F2 Add") == std::string::npos) {
        return ::testing::AssertionFailure() << "no key line on the last row\n" << screen.dump();
    }
    return ::testing::AssertionSuccess();
}

struct WindowCase {
    const char* name;
    int rows;
    int columns;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class TaskwrightWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TaskwrightWindow, FillsTheWindowKeepingItsTopRow) {
    const WindowCase& c = GetParam();
    test_support::TemporaryDirectory folder;
    TerminalSession program(TASKWRIGHT_BINARY, c.rows, c.columns, {task_file(folder)});
    ASSERT_TRUE(program.wait_for_text(0, "80 open")) << program.dump();
    ASSERT_TRUE(program.wait_idle());
    EXPECT_TRUE(fills(program.screen(), c.rows));
    const bool whole = c.columns >= 111;
    EXPECT_EQ(program.row_text(3).find(long_text) != std::string::npos, whole) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
    EXPECT_TRUE(e2e::same_mode(program.terminal_mode(), program.initial_mode()));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TaskwrightWindow,
    ::testing::Values(WindowCase{"Rows24", 24, 80}, WindowCase{"Rows25", 25, 80},
                      WindowCase{"Medium", 40, 100}, WindowCase{"Large", 60, 200}),
    [](const ::testing::TestParamInfo<WindowCase>& param) { return param.param.name; });

TEST(TaskwrightWindow, TooSmallANoticeNamesItAndAltXStillQuits) {
    test_support::TemporaryDirectory folder;
    TerminalSession program(TASKWRIGHT_BINARY, 20, 60, {task_file(folder)});
    ASSERT_TRUE(program.wait_for_text(0, "Taskwright needs a terminal of at least 80 by 24."))
        << program.dump();
    EXPECT_NE(program.row_text(1).find("This one is 60 by 20."), std::string::npos);
    program.resize(30, 90);
    ASSERT_TRUE(program.wait_until([](const e2e::VtermScreen& screen) {
        return fills(screen, 30);
    })) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

TEST(TaskwrightWindow, FollowsTheWindowWhileRunning) {
    test_support::TemporaryDirectory folder;
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {task_file(folder)});
    ASSERT_TRUE(program.wait_for_text(0, "80 open")) << program.dump();
    program.resize(50, 150);
    ASSERT_TRUE(program.wait_until([](const e2e::VtermScreen& screen) {
        return fills(screen, 50) && screen.row_text(3).find(long_text) != std::string::npos;
    })) << program.dump();
    program.resize(24, 80);
    ASSERT_TRUE(program.wait_until([](const e2e::VtermScreen& screen) {
        return fills(screen, 24) && screen.row_text(0).find("80 open") != std::string::npos;
    })) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

}  // namespace
