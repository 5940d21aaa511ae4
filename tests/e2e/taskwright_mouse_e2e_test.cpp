// The built taskwright answering the mouse through libvterm: clicks and a
// double click on the list, the wheel, the key line and the menus; the
// terminal's mouse reports on only while taskwright holds the terminal, and
// never when the settings turn the mouse off.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/terminal_session.h"
#include "tests/support/temporary_directory.h"
#include "tracker/store/task_store.h"

namespace {

using e2e::TerminalSession;
using e2e::VtermScreen;

constexpr int task_count = 40;
constexpr int task_field_row = 9;  // the task form's Task field

std::string task_text(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "Task number %02d", number);
    return text;
}

// Settings in a folder of their own, and a task file with more tasks than
// the window shows.
class TaskwrightMouse : public ::testing::Test {
protected:
    TaskwrightMouse() {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        const auto store = tracker::TaskStore::open(file, tracker::today_local());
        for (int number = 0; number < task_count; ++number) {
            tracker::Task task;
            task.text = task_text(number);
            store->add(task);
        }
    }
    ~TaskwrightMouse() override { unsetenv("XDG_CONFIG_HOME"); }

    void write_settings(const std::string& text) {
        std::filesystem::create_directories(folder / "config/taskwright");
        test_support::write_file(folder / "config/taskwright/settings", text);
    }

    // Started, drawn and waiting for input.
    void start(TerminalSession& program) {
        ASSERT_TRUE(program.wait_for_text(0, std::to_string(task_count) + " open"))
            << program.dump();
        ASSERT_TRUE(program.wait_idle());
    }

    // The task form shows the task whose text stood on `row` of the list.
    static ::testing::AssertionResult form_shows(TerminalSession& program,
                                                 const std::string& text) {
        if (!program.wait_until([&](const VtermScreen& screen) {
                return screen.row_text(task_field_row).find(text) != std::string::npos;
            })) {
            return ::testing::AssertionFailure() << "no form with " << text << "\n"
                                                 << program.dump();
        }
        return ::testing::AssertionSuccess();
    }

    // Esc, then the list is back as it was with the top row showing.
    static void close_window(TerminalSession& program) {
        program.press("Esc");
        ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
            return screen.row_text(task_field_row).find("Task number") != std::string::npos &&
                   screen.row_text(0).find("open") != std::string::npos;
        })) << program.dump();
        ASSERT_TRUE(program.wait_idle());
    }

    // The task's text on a list row.
    static std::string text_on(const TerminalSession& program, int row) {
        const std::string shown = program.row_text(row);
        const std::size_t at = shown.find("Task number ");
        return at == std::string::npos ? std::string() : shown.substr(at, 14);
    }

    test_support::TemporaryDirectory folder;
    const std::string file = folder / "HOME.TSK";
};

TEST_F(TaskwrightMouse, AClickSelectsARowAndADoubleClickOpensItsTask) {
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    start(program);
    EXPECT_TRUE(program.reports_mouse());

    const std::string seventh = text_on(program, 7);
    ASSERT_FALSE(seventh.empty()) << program.dump();
    program.click(7, 30);
    program.press("F3");
    EXPECT_TRUE(form_shows(program, seventh));
    close_window(program);

    const std::string fifth = text_on(program, 5);
    program.click(5, 30);
    program.click(5, 30);
    EXPECT_TRUE(form_shows(program, fifth));
    close_window(program);
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
    EXPECT_FALSE(program.reports_mouse());
    EXPECT_TRUE(e2e::same_mode(program.terminal_mode(), program.initial_mode()));
}

TEST_F(TaskwrightMouse, TheWheelScrollsTheList) {
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    start(program);
    const std::string first = text_on(program, 3);
    for (int turn = 0; turn < 10; ++turn) {
        program.send(e2e::wheel_bytes(10, 30, true));
    }
    ASSERT_TRUE(program.wait_until([&](const VtermScreen& screen) {
        return screen.row_text(3).find(first) == std::string::npos;
    })) << program.dump();
    for (int turn = 0; turn < 10; ++turn) {
        program.send(e2e::wheel_bytes(10, 30, false));
    }
    ASSERT_TRUE(program.wait_until([&](const VtermScreen& screen) {
        return screen.row_text(3).find(first) != std::string::npos;
    })) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// "F1 Help F2 Add ...": a click on "Add" acts as F2.
TEST_F(TaskwrightMouse, AClickOnTheKeyLineActsAsThatKey) {
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    start(program);
    const std::size_t add = program.row_text(24).find("F2 Add");
    ASSERT_NE(add, std::string::npos) << program.dump();
    program.click(24, static_cast<int>(add) + 4);
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.dump().find("Add a task") != std::string::npos;
    })) << program.dump();
    program.press("Esc");
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.dump().find("Add a task") == std::string::npos;
    })) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// In the task form a click moves to the field clicked; one outside the form
// leaves it as Esc does.
TEST_F(TaskwrightMouse, AClickInTheFormMovesToThatFieldAndOutsideLeavesIt) {
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    start(program);
    program.press("F2");
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.dump().find("Add a task") != std::string::npos;
    })) << program.dump();
    ASSERT_TRUE(program.wait_idle());
    ASSERT_EQ(program.cursor().row, task_field_row);
    program.click(12, 15);  // Category
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.cursor().row == 12;
    })) << program.dump();
    program.click(22, 40);
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.dump().find("Add a task") == std::string::npos;
    })) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// A click on the top row opens the menu bar on the menu there; one on an
// entry chooses it, one outside the menus leaves them.
TEST_F(TaskwrightMouse, AClickOpensAMenuAndChoosesAnEntry) {
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    start(program);
    const std::string selected = text_on(program, 3);
    program.click(0, 8);  // "Task", after "File"
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.row_text(3).find("Edit the task") != std::string::npos;
    })) << program.dump();
    program.click(0, 1);  // "File"
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.dump().find("Open another task file") != std::string::npos;
    })) << program.dump();
    program.click(20, 60);  // outside: as Esc
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return screen.row_text(0).find("open") != std::string::npos &&
               screen.dump().find("Open another task file") == std::string::npos;
    })) << program.dump();

    program.click(0, 8);
    ASSERT_TRUE(program.wait_for_text(3, "Edit the task")) << program.dump();
    const std::size_t entry = program.row_text(3).find("Edit the task");
    program.click(3, static_cast<int>(entry) + 2);
    EXPECT_TRUE(form_shows(program, selected));
    close_window(program);
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// The terminal reports the mouse only while taskwright holds it: not behind
// the notice of a small window, nor while it is stopped.
TEST_F(TaskwrightMouse, ReportsStopWheneverTheTerminalIsLeft) {
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    start(program);
    ASSERT_TRUE(program.reports_mouse());
    program.resize(20, 60);
    ASSERT_TRUE(program.wait_for_text(0, "Taskwright needs")) << program.dump();
    EXPECT_FALSE(program.reports_mouse());
    program.resize(25, 80);
    ASSERT_TRUE(program.wait_for_text(0, "open")) << program.dump();
    ASSERT_TRUE(program.wait_idle());
    EXPECT_TRUE(program.reports_mouse());

    // A stop the system drops (no shell looks after the program here): the
    // terminal is left, then taken again.
    const std::size_t before = program.bytes_received();
    program.send_signal(SIGTSTP);
    ASSERT_TRUE(program.wait_until([&](const VtermScreen&) {
        const std::string after = program.output().substr(before);
        const std::size_t off = after.find("\x1b[?1000l");
        return off != std::string::npos && after.find("\x1b[?1000h", off) != std::string::npos;
    })) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
    EXPECT_FALSE(program.reports_mouse());
}

TEST_F(TaskwrightMouse, TheSettingLeavesTheMouseToTheTerminal) {
    write_settings("mouse = no\n");
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    start(program);
    EXPECT_FALSE(program.reports_mouse());
    EXPECT_EQ(program.output().find("\x1b[?100"), std::string::npos);
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
    EXPECT_EQ(program.output().find("\x1b[?100"), std::string::npos);
}

}  // namespace
