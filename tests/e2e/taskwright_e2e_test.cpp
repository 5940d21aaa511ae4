// The built taskwright in a pseudo-terminal, its screen read through libvterm:
// tasks added through the keys are there when it starts again, and every
// change the screen showed survives a kill.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/e2e/terminal_session.h"
#include "tests/support/temporary_directory.h"
#include "tracker/store/task_store.h"

namespace {

using e2e::TerminalSession;

// Adds a task through the form and waits until the list shows it.
void add_task(TerminalSession& program, const std::string& text) {
    program.press("F2");
    ASSERT_TRUE(program.wait_for_text(7, "Add a task")) << program.dump();
    program.send(text);
    program.press("Enter");
    // The typed text also shows inside the open form, which lies over the list rows. Without the
    // check that the title has gone, the wait could end too early and the next key would go to the
    // form.
    ASSERT_TRUE(program.wait_until([&](const e2e::VtermScreen& screen) {
        for (int row = 3; row < 23; ++row) {
            if (screen.row_text(row).find(text) != std::string::npos &&
                screen.row_text(7).find("Add a task") == std::string::npos) {
                return true;
            }
        }
        return false;
    })) << program.dump();
}

TEST(TaskwrightOnATerminal, TasksAddedOnANewFileAreThereWhenItStartsAgain) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "HOME.TSK";
    {
        // The inner block ends this session before the second one opens the same file.
        TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
        ASSERT_TRUE(program.wait_for_text(0, "0 open, 0 due")) << program.dump();
        EXPECT_NE(program.row_text(24).find("F1 Help F2 Add F3 Edit F4 Done"), std::string::npos);
        add_task(program, "Call the roofer");
        add_task(program, "Quarterly tax payments");
        add_task(program, "Order seed potatoes");
        program.press("Alt+x");
        const auto status = program.wait_exit();
        // Stops the test before the status is read if the program did not end in time.
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited_with(0));
        // The program must leave the terminal in the mode it found, or the user's shell would be
        // left with changed settings.
        EXPECT_TRUE(e2e::same_mode(program.terminal_mode(), program.initial_mode()));
    }
    TerminalSession again(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(again.wait_for_text(0, "3 open, 0 due")) << again.dump();
    std::string list;
    // The three rows are joined before the search, so the test does not depend on the order in
    // which the list shows the tasks.
    for (int row = 3; row < 6; ++row) {
        list += again.row_text(row);
    }
    for (const char* text : {"Call the roofer", "Quarterly tax payments", "Order seed potatoes"}) {
        EXPECT_NE(list.find(text), std::string::npos) << again.dump();
    }
    again.press("Alt+x");
    EXPECT_TRUE(again.wait_exit()->exited_with(0));
}

// Waits until no form is open and the list shows `text`.
bool form_closed_showing(TerminalSession& program, const std::string& text) {
    return program.wait_until([&](const e2e::VtermScreen& screen) {
        // The bytes are U+2500, a horizontal line, in UTF-8. Looking for the border and not for a
        // title lets this wait serve the Edit form as well as the Add form. It comes first because
        // the text is also visible in the form itself.
        if (screen.row_text(7).find("\xE2\x94\x80") != std::string::npos) {
            return false;  // a window's top border
        }
        for (int row = 3; row < 23; ++row) {
            if (screen.row_text(row).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    });
}

// A new user's first planning session: twenty tasks whose category field
// holds the selected task's when the form opens and is typed over, a due
// date by shorthand, a category renamed. What is stored is what was typed.
TEST(TaskwrightOnATerminal, APlanningSessionStoresExactlyWhatWasTyped) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "SHED.TSK";
    // Task i takes entry i % 5, so each category gets four tasks and the last one, i = 19, falls
    // on CALLS.
    const std::array<const char*, 5> categories = {"PERMITS", "MONEY", "BUILD", "ORDERS", "CALLS"};
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "0 open")) << program.dump();
    for (int i = 0; i < 20; ++i) {
        const std::string text = "Shed step " + std::to_string(i + 1);
        program.press("F2");
        ASSERT_TRUE(program.wait_for_text(7, "Add a task")) << program.dump();
        program.send(text);
        program.press("Tab");
        // Two Tabs lead from the text to the category; the Edit form below needs a third to reach
        // the due date.
        program.press("Tab");
        program.send(categories[static_cast<std::size_t>(i) % categories.size()]);
        program.press("Enter");
        ASSERT_TRUE(form_closed_showing(program, text)) << program.dump();
    }
    // The last task (CALLS) is selected: due in four days.
    program.press("F3");
    ASSERT_TRUE(program.wait_for_text(7, "Edit")) << program.dump();
    for (int i = 0; i < 3; ++i) {
        program.press("Tab");
    }
    program.send("+4");
    program.press("Enter");
    ASSERT_TRUE(form_closed_showing(program, "Shed step 20")) << program.dump();
    // Its category renamed everywhere: the prompts hold CALLS, typed over.
    program.press("F10");
    program.press("Right");
    program.send("n");
    ASSERT_TRUE(program.wait_for_text(23, "Rename the category:")) << program.dump();
    // Enter alone accepts the category already in the prompt, that of the selected task.
    program.press("Enter");
    ASSERT_TRUE(program.wait_for_text(23, "Rename CALLS to:")) << program.dump();
    program.send("PHONE");
    program.press("Enter");
    ASSERT_TRUE(program.wait_for_text(23, "Category CALLS is now PHONE")) << program.dump();
    program.press("Alt+x");
    // The program has to be gone before the store below opens its file.
    ASSERT_TRUE(program.wait_exit()->exited_with(0));

    // Reads the file through the store itself, so the checks do not depend on how the screen shows
    // or shortens a field.
    auto store = tracker::TaskStore::open(file, tracker::today_local());
    auto tasks = store->all_tasks();
    // Sorted by id to bring the tasks into the order they were added, which the loop needs to work
    // out text and category from the index.
    std::sort(tasks.begin(), tasks.end(),
              [](const tracker::Task& a, const tracker::Task& b) { return a.id < b.id; });
    ASSERT_EQ(tasks.size(), 20u);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const std::string category = categories[i % categories.size()];
        EXPECT_EQ(tasks[i].text, "Shed step " + std::to_string(i + 1));
        // Tasks 4, 9, 14 and 19 were typed as CALLS and must all read PHONE, although only the
        // last was selected for the rename.
        EXPECT_EQ(tasks[i].category, category == "CALLS" ? "PHONE" : category) << i;
        // No priority was typed, so 5 is what the form gives a new task.
        EXPECT_EQ(tasks[i].priority, 5);
        if (i == 19) {
            EXPECT_EQ(tasks[i].due, tracker::add_days(tracker::today_local(), 4));
        } else {
            // Only the selected task was given a date; the others must have none, not merely a
            // different one.
            EXPECT_FALSE(tasks[i].due.has_value()) << i;
        }
    }
}

// Text beyond ASCII typed into the add form is stored as typed; the cursor
// steps over a wide character as one, and an accent typed apart joins its
// letter.
TEST(TaskwrightOnATerminal, UnicodeTypedIntoTheFormIsStoredExactly) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "TEA.TSK";
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "0 open")) << program.dump();
    program.press("F2");
    ASSERT_TRUE(program.wait_for_text(7, "Add a task")) << program.dump();
    program.send("Tea \u2713 \u65E5\u672C \u20AC5");
    program.press("Tab");
    program.press("Tab");
    // An "e" followed by U+0301, the combining acute accent: two code points for one visible
    // letter.
    program.send("cafe\u0301");
    program.press("Enter");
    ASSERT_TRUE(form_closed_showing(program, "Tea \u2713 \u65E5\u672C \u20AC5")) << program.dump();
    program.press("F2");
    ASSERT_TRUE(program.wait_for_text(7, "Add a task")) << program.dump();
    program.send("Call \u65E5\u672C");
    // One Left must pass the whole last character, which is two cells wide, so that the "x" lands
    // between the two.
    program.press("Left");
    program.send("x");
    program.press("Enter");
    ASSERT_TRUE(form_closed_showing(program, "Call \u65E5x\u672C")) << program.dump();
    program.press("Alt+x");
    ASSERT_TRUE(program.wait_exit()->exited_with(0));

    auto store = tracker::TaskStore::open(file, tracker::today_local());
    auto tasks = store->all_tasks();
    std::sort(tasks.begin(), tasks.end(),
              [](const tracker::Task& a, const tracker::Task& b) { return a.id < b.id; });
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].text, "Tea \u2713 \u65E5\u672C \u20AC5");
    // The letter and its accent are stored as the single character U+00C9, and the category is in
    // capitals although it was typed in small letters.
    EXPECT_EQ(tasks[0].category, "CAF\u00C9");
    EXPECT_EQ(tasks[1].text, "Call \u65E5x\u672C");
}

TEST(TaskwrightOnATerminal, EveryChangeShownSurvivesAKill) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "HOME.TSK";
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "0 open")) << program.dump();
    add_task(program, "Ring the bank");
    add_task(program, "Sweep the yard");
    program.press("F4");
    // Each change is awaited on the screen before the next key, since the test promises survival
    // only for changes that were shown.
    ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
    program.press("+");
    ASSERT_TRUE(program.wait_until([](const e2e::VtermScreen& screen) {
        // Row 4 is the second row of the list. Its first two cells hold the priority, which "+"
        // takes from 5 to 4.
        return screen.row_text(4).substr(0, 2) == " 4";
    })) << program.dump();
    // SIGKILL cannot be caught, so the program gets no chance to save on its way out: whatever is
    // found below was written before the signal.
    program.send_signal(SIGKILL);
    const auto status = program.wait_exit();
    ASSERT_TRUE(status.has_value());
    // Makes sure the signal ended the program and not an ordinary exit, which could have saved the
    // file.
    EXPECT_TRUE(status->killed_by(SIGKILL));

    auto store = tracker::TaskStore::open(file, tracker::today_local());
    const auto tasks = store->all_tasks();
    ASSERT_EQ(tasks.size(), 2u);
    // The selection stays on the task it was on: the one just added, then done.
    EXPECT_EQ(tasks[0].text, "Ring the bank");
    EXPECT_FALSE(tasks[0].is_done());
    EXPECT_EQ(tasks[1].text, "Sweep the yard");
    EXPECT_TRUE(tasks[1].is_done());
    EXPECT_EQ(tasks[1].priority, 4);
}

TEST(TaskwrightOnATerminal, CommandLineAnswersWithoutATerminal) {
    const auto help = e2e::run_captured(TASKWRIGHT_BINARY, false, false);
    // Without a terminal the program must end by itself with status 1 and give the reason on
    // standard error.
    EXPECT_TRUE(help.status.exited_with(1));
    EXPECT_NE(help.standard_error.find("must be a terminal"), std::string::npos);
}

// The exit status of taskwright with these arguments, its output thrown away.
int status_of(const std::string& arguments) {
    // The shell splits the arguments at spaces, so callers pass only text that needs no quoting.
    // With input from /dev/null the program cannot wait for keys.
    const std::string command =
        std::string(TASKWRIGHT_BINARY) + " " + arguments + " </dev/null >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS means something only after a normal exit.
    // The -1 for other endings matches none of the codes expected below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TaskwrightCommandLine, HelpVersionAndUsageErrors) {
    EXPECT_EQ(status_of("--help"), 0);
    EXPECT_EQ(status_of("--version"), 0);
    EXPECT_EQ(status_of("--bogus"), 2);
    EXPECT_EQ(status_of("one.tsk two.tsk"), 2);
    // An option that lacks its file is a usage error, with the same status 2 as an unknown option
    // or one file too many.
    EXPECT_EQ(status_of("--check"), 2);
    EXPECT_EQ(status_of("--restore 1986-03-13"), 2);
    test_support::TemporaryDirectory folder;
    test_support::write_file(folder / "NOTES.TXT", "not a task file at all, just some text\n");
    // The arguments are well formed here and the file is at fault, so the status is 1 and not 2.
    EXPECT_EQ(status_of("--check " + (folder / "NOTES.TXT")), 1);
}

}  // namespace
