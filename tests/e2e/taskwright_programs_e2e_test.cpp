// The built taskwright in a pseudo-terminal running other programs: a
// command or the shell from Alt-R, the program menu's entries; and settings
// changed in the Settings menu, there again on the next start.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tests/support/temporary_directory.h"
#include "tracker/store/task_store.h"

namespace {

using e2e::TerminalSession;
using e2e::VtermScreen;

constexpr int message_row = 23;

// A task file with these tasks, the settings in a folder of their own, and
// /bin/sh as the user's shell.
class ProgramsTest : public testing::Test {
protected:
    ProgramsTest() {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("SHELL", "/bin/sh", 1);
    }
    ~ProgramsTest() override { unsetenv("XDG_CONFIG_HOME"); }

    void add_tasks(const std::vector<std::string>& texts) {
        auto store = tracker::TaskStore::open(file, tracker::today_local());
        for (const std::string& text : texts) {
            tracker::Task task;
            task.text = text;
            store->add(task);
        }
    }
    void write_settings(const std::string& text) {
        std::filesystem::create_directories(folder / "config/taskwright");
        test_support::write_file(folder / "config/taskwright/settings", text);
    }
    std::string settings() const {
        const auto bytes = test_support::read_file(folder / "config/taskwright/settings");
        return std::string(bytes.begin(), bytes.end());
    }
    static bool shows(const VtermScreen& screen, std::string_view text) {
        for (int row = 0; row < 25; ++row) {
            if (screen.row_text(row).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // Runs `command` from Alt-R; true once its output and the pause show.
    // `output` must be a text that the typed command does not hold itself, or
    // the prompt showing the command would pass for the command's output.
    static bool run_command(TerminalSession& program, const std::string& command,
                            std::string_view output) {
        program.press("Alt+r");
        if (!program.wait_for_text(message_row, "Command:")) {
            return false;
        }
        program.send(command);
        program.press("Enter");
        return program.wait_until([&](const VtermScreen& screen) { return shows(screen, output); });
    }

    test_support::TemporaryDirectory folder;
    std::string file = folder / "HOME.TSK";
};

TEST_F(ProgramsTest, ACommandsOutputShowsThenTheSameScreenAndSelectionWithItsStatus) {
    add_tasks({"Call the roofer", "Order seed potatoes", "Sweep the yard"});
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "3 open")) << program.dump();
    program.press("Down");
    ASSERT_TRUE(program.wait_idle());
    const e2e::CursorPosition selected = program.cursor();
    const std::string selected_row = program.row_text(selected.row);

    ASSERT_TRUE(run_command(program, "echo hello-$((6*7)); exit 3", "hello-42")) << program.dump();
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return shows(screen, "Press a key to return");
    })) << program.dump();
    program.press("Space");
    ASSERT_TRUE(program.wait_for_text(message_row, "The command exited with status 3"))
        << program.dump();
    EXPECT_EQ(program.cursor(), selected);
    EXPECT_EQ(program.row_text(selected.row), selected_row);
    EXPECT_TRUE(program.wait_for_text(0, "3 open"));
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// Ctrl+C is the command's: it ends the command, and Taskwright goes on. The
// command finds the terminal in the mode it had before Taskwright started.
TEST_F(ProgramsTest, CtrlCEndsTheCommandNotTaskwrightWhichLeftTheTerminalAsItFoundIt) {
    add_tasks({"Call the roofer"});
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
    // The command would run far longer than the wait below, so only Ctrl+C
    // can bring the pause in time, however slow the machine.
    ASSERT_TRUE(run_command(program, "echo started-$((6*7)); sleep 60", "started-42"))
        << program.dump();
    EXPECT_TRUE(e2e::same_mode(program.terminal_mode(), program.initial_mode()));
    // A shell may take a Ctrl+C typed between two of its commands for itself
    // and go on (dash does); a later one reaches the running command. Once
    // it has ended, Taskwright's own mode makes Ctrl+C a key again, which
    // may end the pause after the command.
    const auto paused = [](const VtermScreen& screen) {
        return shows(screen, "Press a key to return");
    };
    const auto back = [](const VtermScreen& screen) { return shows(screen, "ended by signal 2"); };
    bool ended = false;
    for (int tries = 0; tries < 40 && !ended; ++tries) {
        program.send("\x03");
        ended = program.wait_until(
            [&](const VtermScreen& screen) { return paused(screen) || back(screen); },
            e2e::milliseconds(500));
    }
    ASSERT_TRUE(ended) << program.dump();
    if (paused(program.screen())) {
        program.press("Enter");
    }
    ASSERT_TRUE(program.wait_for_text(message_row, "ended by signal 2")) << program.dump();
    EXPECT_TRUE(program.running());
    EXPECT_NE(program.row_text(3).find("Call the roofer"), std::string::npos);
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// The task's text reaches the program as one argument, as typed: no shell
// reads it.
TEST_F(ProgramsTest, AProgramMenuEntryGetsTheTaskTextAsOneLiteralArgument) {
    const std::string text = "Say \"hi\" 'now' $(touch " + (folder / "ran") + "); `id` & $HOME";
    add_tasks({text});
    const std::string script = folder / "record";
    test_support::write_file(script,
                             "#!/bin/sh\nout=$1\nshift\nprintf '[%s]\\n' \"$@\" > \"$out\"\n"
                             "printf '%s' \"$TASKWRIGHT_TASK\" > \"$out.env\"\n");
    chmod(script.c_str(), 0755);
    const std::string record = folder / "arguments";
    write_settings("program.1.label = Record\nprogram.1.command = " + script + " " + record +
                   " \"$1\"\nprogram.1.pass_task = yes\n");
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
    program.press("F10");
    for (int i = 0; i < 4; ++i) {
        program.press("Right");
    }
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return shows(screen, "1 Record") && shows(screen, "Alt-1");
    })) << program.dump();
    program.press("Esc");
    program.press("Alt+1");
    // The entry waits for a key, as Alt-R does, so that its output is seen.
    ASSERT_TRUE(program.wait_until([](const VtermScreen& screen) {
        return shows(screen, "Press a key to return");
    })) << program.dump();
    program.press("Space");
    ASSERT_TRUE(program.wait_for_text(message_row, "Record exited with status 0"))
        << program.dump();
    const auto arguments = test_support::read_file(record);
    EXPECT_EQ(std::string(arguments.begin(), arguments.end()), "[" + text + "]\n");
    const auto environment = test_support::read_file(record + ".env");
    EXPECT_EQ(std::string(environment.begin(), environment.end()), text);
    EXPECT_FALSE(std::filesystem::exists(folder / "ran"));
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

TEST_F(ProgramsTest, SettingsChangedInTheMenuAreThereOnTheNextStart) {
    add_tasks({"Call the roofer"});
    {
        TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
        ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
        program.press("F10");
        for (int i = 0; i < 5; ++i) {
            program.press("Right");
        }
        program.press("d");
        // A list in a window in the middle, on the format in use.
        ASSERT_TRUE(program.wait_for_text(10, "Date format")) << program.dump();
        program.press("Down");
        program.press("Down");  // the third: YYYY-MM-DD
        program.press("Enter");
        ASSERT_TRUE(program.wait_for_text(message_row, "Settings saved")) << program.dump();
        EXPECT_TRUE(program.wait_for_text(0, tracker::to_iso(tracker::today_local())));
        program.press("F10");
        for (int i = 0; i < 5; ++i) {
            program.press("Right");
        }
        program.press("c");
        ASSERT_TRUE(program.wait_for_text(10, "Colours")) << program.dump();
        program.press("Down");  // monochrome
        program.press("Enter");
        ASSERT_TRUE(program.wait_for_text(message_row, "Settings saved")) << program.dump();
        program.press("Alt+x");
        EXPECT_TRUE(program.wait_exit()->exited_with(0));
    }
    EXPECT_NE(settings().find("date_format = YYYY-MM-DD\n"), std::string::npos) << settings();
    EXPECT_NE(settings().find("colours = monochrome\n"), std::string::npos) << settings();
    TerminalSession again(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(again.wait_for_text(0, tracker::to_iso(tracker::today_local()))) << again.dump();
    EXPECT_EQ(again.cell(0, 0).pc_attribute(), 0x70);   // monochrome's top row
    EXPECT_EQ(again.cell(3, 40).pc_attribute(), 0x70);  // and its selection bar
    again.press("Alt+x");
    EXPECT_TRUE(again.wait_exit()->exited_with(0));
}

TEST_F(ProgramsTest, ADamagedSettingsLineIsToldOnceAndTheRestIsRead) {
    add_tasks({"Call the roofer"});
    write_settings("date_format = YYYY-MM-DD\nthis is no setting\ncolours = purple\n");
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(
        message_row, "Settings file, line 2: not a \"key = value\" line (and 1 more)"))
        << program.dump();
    EXPECT_TRUE(program.wait_for_text(0, tracker::to_iso(tracker::today_local())));
    program.press("Down");
    ASSERT_TRUE(program.wait_idle());
    EXPECT_EQ(program.row_text(message_row).find("Settings file"), std::string::npos);
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

}  // namespace
