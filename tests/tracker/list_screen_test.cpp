// The task list, its form and its menus, driven by scripted keys at a fixed
// "today" against the in-memory screen and a task file in a fresh folder.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/tracker/list_screen_harness.h"
#include "tracker/screens/commands.h"
#include "tracker/screens/list_view.h"

namespace {

using namespace tracker_test;
using test_support::operator+;
using test_support::keys;
using tracker::Date;

// The header counts the open tasks, and as due those dated today or earlier: five tasks less one
// done leave 4 open, and 03/13 and 03/11 make 2 due. The rows go by priority, then by due date,
// with the done task last although its priority 4 would put it before the 5.
TEST(ListScreen, StartsWithTheCatalogsPicture) {
    ListScreenHarness h;
    h.add("Call the roofer for an estimate", 1, "HOUSE", Date{1986, 3, 13});
    h.add("Quarterly tax payments", 1, "MONEY", Date{1986, 3, 14});
    h.add("Renew the insurance", 4, "MONEY", Date{1986, 3, 10});
    h.add("Pay the plumber", 2, "HOUSE", Date{1986, 3, 11});
    h.add("Finish the library book", 5, "READING");
    // The store gives the tasks sorted, not as added: priorities 1, 1, 2, 4, 5 put the insurance
    // at index 3 though it was added third. The assertion after it stops the test before a wrong
    // task is marked done.
    auto insurance = h.tasks()[3];
    ASSERT_EQ(insurance.text, "Renew the insurance");
    auto done = insurance;
    done.done = Date{1986, 3, 12};
    // The store wants the task as it was read beside the task as it should become, so the change
    // is made on a copy.
    ASSERT_EQ(h.store().change(insurance, done), tracker::ChangeOutcome::stored);
    h.run({});
    EXPECT_EQ(h.row(0).substr(0, 65),
              "Taskwright 2.0      HOME.TSK      Thu 03/13/86      4 open, 2 due");
    EXPECT_EQ(h.row(2).substr(0, 40), "Pri  Due       Done      Category   Task");
    EXPECT_EQ(h.row(3).substr(0, 70),
              " 1   03/13/86            HOUSE      Call the roofer for an estimate   ");
    EXPECT_EQ(h.row(4).substr(0, 50), " 1   03/14/86            MONEY      Quarterly tax ");
    // The "!" marks an open task whose due date has passed. The one due today (row 3) goes without
    // it, and so does the done one of 03/10 on row 7.
    EXPECT_EQ(h.row(5).substr(0, 16), " 2   03/11/86!  ");
    EXPECT_EQ(h.row(6).substr(0, 36), " 5                       READING    ");
    EXPECT_EQ(h.row(7).substr(0, 25), " 4   03/10/86  03/12/86  ");
    EXPECT_EQ(h.row(7).substr(74), "(done)");
    EXPECT_EQ(h.row(24).substr(0, 75),
              "F1 Help F2 Add F3 Edit F4 Done F5 Sort F6 Filter F7 Notes F8 Print F10 Menu");
    // Due today blinks; the others do not.
    EXPECT_NE(h.shown.cell(3, 10).attribute & 0x80, 0);
    // Column 10 lies inside the due date, which fills columns 5 to 12; 0x80 is the blink bit of a
    // PC text attribute.
    EXPECT_EQ(h.shown.cell(4, 10).attribute & 0x80, 0);
    // A new run starts with the first task selected, on row 3 under the column titles. The scripts
    // of the other tests count their Down keys from there.
    EXPECT_EQ(h.shown.get_cursor().row, 3);
    EXPECT_TRUE(h.terminated);
}

// Text the PC's code page lacks reaches the cells as its own characters: a
// wide one in two cells, a combining mark on the letter before it.
TEST(ListScreen, ShowsTextTheCodePageLacksAsItsCharacters) {
    ListScreenHarness h;
    h.add("\u20AC5 \u65E5\u672C x\u0301");
    h.run({});
    // The column where the text starts is asked for with the date format, since the date columns
    // stand to its left.
    const int text = tracker::ListColumns(tracker::DateFormat{}).text;
    const std::u32string expected = U"\u20AC5 \u65E5\u672C x";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Each wide character pushes what follows it one cell further: index 3 sits at offset 3,
        // index 4 at 5, the space at 7 and the x at 8. The second cells of the wide ones are thus
        // offsets 4 and 6, checked below.
        const int column = text + static_cast<int>(i) + (i > 3 ? 1 : 0) + (i > 4 ? 1 : 0);
        EXPECT_EQ(h.shown.cell(3, column).character, expected[i]) << i;
    }
    EXPECT_EQ(h.shown.cell(3, text + 4).character, console::Cell::wide_tail);
    EXPECT_EQ(h.shown.cell(3, text + 6).character, console::Cell::wide_tail);
    EXPECT_EQ(h.shown.cell(3, text + 8).marks[0], U'\u0301');
}

// A task holding text beyond code page 437 is edited in the middle and
// stored with every character it had; the category takes letters of any
// script up to its ten columns: five wide ones.
TEST(ListScreen, TheFormEditsTextBeyondTheCodePage) {
    ListScreenHarness h;
    h.add("Pay rent 800 \u20AC monthly", 5, "HOME");
    // End, then seven times Left, puts the cursor in front of the seven letters of "monthly".
    std::vector<console::Key> to_monthly = keys(key_f3, key_end);
    to_monthly.insert(to_monthly.end(), 7, key_left);
    // Two Tabs lead from the text over the priority to the category. What is typed there replaces
    // "HOME" rather than joining it, because a field entered by Tab has its value selected.
    h.run(to_monthly + typed("\u65E5\u672C ") + keys(key_tab, key_tab) +
          typed("\u65E5\u672C\u8A9E\u306E\u30C6\u30B9\u30C8") + keys(key_enter));
    const auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].text, "Pay rent 800 \u20AC \u65E5\u672C monthly");
    // Seven wide characters were typed but five fill the ten columns; the last two are dropped and
    // Enter still stores the task.
    EXPECT_EQ(tasks[0].category, "\u65E5\u672C\u8A9E\u306E\u30C6");
}

// Tab goes from text to priority, category and due date. The "1" replaces the 5 a new task starts
// with, the category is stored in capitals, and "tom" is read as tomorrow, which from the fixed
// today of March 13 is March 14.
TEST(ListScreen, AddsATaskThroughTheForm) {
    ListScreenHarness h;
    h.run(keys(key_f2) + typed("Call the roofer") + keys(key_tab) + typed("1") + keys(key_tab) +
          typed("house") + keys(key_tab) + typed("tom") + keys(key_enter));
    const auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].text, "Call the roofer");
    EXPECT_EQ(tasks[0].priority, 1);
    EXPECT_EQ(tasks[0].category, "HOUSE");
    EXPECT_EQ(tasks[0].due, (Date{1986, 3, 14}));
    EXPECT_EQ(h.row(3).substr(0, 51), " 1   03/14/86            HOUSE      Call the roofer");
}

// The new task is at index 1 because priority 5 sorts behind the 3 of the task already there. Its
// category was never typed: the form took it from the selected task.
TEST(ListScreen, ANewTaskTakesPriorityFiveAndTheSelectedTasksCategory) {
    ListScreenHarness h;
    h.add("Order seed potatoes", 3, "GARDEN");
    h.run(keys(key_f2) + typed("Water the beans") + keys(key_enter));
    const auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1].text, "Water the beans");
    EXPECT_EQ(tasks[1].priority, 5);
    EXPECT_EQ(tasks[1].category, "GARDEN");
}

TEST(ListScreen, TheFormNamesTheWrongFieldAndPutsTheCursorThere) {
    ListScreenHarness h;
    h.run(keys(key_f2) + typed("Call the roofer") + keys(key_tab, key_tab, key_tab) +
          typed("someday") + keys(key_enter));
    // Enter on a value that is no date leaves the form open with a message. The script ends there,
    // so the picture still has the form in it.
    EXPECT_NE(h.screen_text().find("Due: "), std::string::npos) << h.screen_text();
    // The wrong value selected, the cursor after it, ready to be typed over.
    EXPECT_EQ(h.shown.get_cursor(), (console::Position{13, 20}));
    // The refused form stores nothing, also not when the Escapes past the end of the script close
    // it.
    EXPECT_TRUE(h.tasks().empty());
}

TEST(ListScreen, TheCategoryFieldOffersTheCategoriesInUse) {
    ListScreenHarness h;
    h.add("Ring the bank", 3, "MONEY");
    h.add("Clear the gutters", 3, "HOUSE");
    // The form starts with the selected task's category, and both categories in use have five
    // letters, so End and five Backspaces empty the field whichever it is. The single "H" then
    // fits HOUSE alone.
    const auto script =
        keys(key_f2) + typed("Call the roofer") + keys(key_tab, key_tab) +
        keys(key_end, key_backspace, key_backspace, key_backspace, key_backspace, key_backspace) +
        typed("H");
    h.run(script);
    EXPECT_NE(h.row(12).find("In use: HOUSE"), std::string::npos) << h.screen_text();
    // Each run opens the list anew on the same file and the first one stored nothing, so the
    // script can be replayed from its start. The "H" now ends as HOUSE: the form completes it and
    // End with Enter keeps the completion.
    h.run(script + keys(key_end, key_enter));
    EXPECT_EQ(h.tasks().back().category, "HOUSE");
}

TEST(ListScreen, EscapeAsksFirstWhenTheFormChanged) {
    ListScreenHarness h;
    h.add("Ring the bank", 3, "MONEY");
    // Home puts the cursor before the "R", the "S" goes in there and Delete takes the "R" away:
    // "Ring" becomes "Sing". Escape then brings up the question, and the script ends while it
    // waits.
    h.run(keys(key_f3, key_home) + typed("S") + keys(key_delete, key_escape));
    EXPECT_NE(h.screen_text().find("Leave without storing the changes? (Y/N)"), std::string::npos);
    // Answering "n" goes back to the form with the typed text still in it, so the Enter that
    // follows stores "Sing the bank".
    h.run(keys(key_f3, key_home) + typed("S") + keys(key_delete, key_escape) + typed("n") +
          keys(key_enter));
    EXPECT_EQ(h.tasks()[0].text, "Sing the bank");
    // With "y" the edit to "Ping the bank" is thrown away and the text stored by the run before
    // stays.
    h.run(keys(key_f3, key_home) + typed("P") + keys(key_delete, key_escape) + typed("y"));
    EXPECT_EQ(h.tasks()[0].text, "Sing the bank");
    // F4 marks the task done only if the form is really gone. Had Escape asked here too, F4 would
    // have gone to the question instead of the list.
    h.run(keys(key_f3, key_escape, key_f4));  // unchanged: leaves at once
    EXPECT_TRUE(h.tasks()[0].is_done());
}

// Marking a task done moves it below the open ones: "Ring the bank" has the better priority but
// drops to index 1 and row 4, behind "Sweep". Its due column stays blank, and the done column
// takes the fixed today.
TEST(ListScreen, DoneTodayAndAgainToReopen) {
    ListScreenHarness h;
    h.add("Ring the bank", 3, "MONEY");
    h.add("Sweep", 4);
    h.run(keys(key_f4));
    auto tasks = h.tasks();
    EXPECT_EQ(tasks[1].text, "Ring the bank");
    EXPECT_EQ(tasks[1].done, today);
    EXPECT_NE(h.row(4).find("(done)"), std::string::npos);
    EXPECT_EQ(h.row(4).substr(0, 25), " 3             03/13/86  ");
    // A new run selects the top row again, which is now "Sweep", so Down is needed to reach the
    // done task before F4 reopens it.
    h.run(keys(key_down, key_f4));
    EXPECT_FALSE(h.tasks()[0].is_done());
}

// Plus makes a task more urgent, which lowers its number: the first takes 2 to 1 and the other two
// change nothing. The minuses then climb the eight steps from 1 to 9, and those left over change
// nothing either.
TEST(ListScreen, PlusAndMinusChangeThePriorityWithinOneToNine) {
    ListScreenHarness h;
    h.add("Ring the bank", 2);
    h.run(typed("+++"));
    EXPECT_EQ(h.tasks()[0].priority, 1);
    h.run(typed("-----------"));
    EXPECT_EQ(h.tasks()[0].priority, 9);
}

TEST(ListScreen, DeleteAsksFirst) {
    ListScreenHarness h;
    h.add("Ring the bank", 2);
    h.run(keys(key_delete) + typed("n"));
    EXPECT_EQ(h.tasks().size(), 1u);
    // The script stops at the question to get it into the picture. The run before answered "n" and
    // kept the task, so there is still one to ask about.
    h.run(keys(key_delete));
    EXPECT_NE(h.row(23).find("Delete \"Ring the bank\"? (Y/N)"), std::string::npos);
    h.run(keys(key_delete) + typed("y"));
    EXPECT_TRUE(h.tasks().empty());
}

// Three changes are made, marking done, priority 5 to 4 and adding "Sweep", and two are taken
// back, newest first. That removes "Sweep" and restores the 5, while the done mark, the oldest
// change, stays.
TEST(ListScreen, UndoGoesBackAsFarAsThisRun) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    h.run(keys(key_f4) + typed("+") + keys(key_f2) + typed("Sweep") + keys(key_enter) +
          typed("uu"));
    auto tasks = h.tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].priority, 5);
    EXPECT_TRUE(tasks[0].is_done());
    h.run(typed("uu"));  // a new run: the change of the run before stays
    EXPECT_TRUE(h.tasks()[0].is_done());
    EXPECT_NE(h.row(23).find("Nothing to undo"), std::string::npos);
}

// Rows 3 to 22 show twenty tasks. Page Down moves the selection by twenty, from Task 100 to Task
// 120, and the list scrolls just one row to show it at the bottom. After End the bottom row is
// Task 144, so the top one is 144 - 19 = 125.
TEST(ListScreen, SelectionMovesAndTheListScrolls) {
    ListScreenHarness h;
    for (int i = 0; i < 45; ++i) {
        h.add("Task " + std::to_string(100 + i), 5);
    }
    h.run(keys(key_page_down));
    EXPECT_EQ(h.shown.get_cursor().row, 22);
    EXPECT_NE(h.row(22).find("Task 120"), std::string::npos);
    h.run(keys(key_end));
    EXPECT_NE(h.row(22).find("Task 144"), std::string::npos);
    EXPECT_NE(h.row(3).find("Task 125"), std::string::npos);
    // Up on the first task does nothing and does not wrap round to the last, so the two Downs end
    // on row 5.
    h.run(keys(key_end, key_home, key_up, key_down, key_down));
    EXPECT_NE(h.row(3).find("Task 100"), std::string::npos);
    EXPECT_EQ(h.shown.get_cursor().row, 5);
}

TEST(ListScreen, HelpShowsTheKeysOfTheList) {
    ListScreenHarness h;
    h.run(keys(key_f1));
    const std::string text = h.screen_text();
    EXPECT_NE(text.find("Keys of the task list"), std::string::npos) << text;
    EXPECT_NE(text.find("F2      add a task"), std::string::npos);
    EXPECT_NE(text.find("Alt-F   open another task file"), std::string::npos);
    // F1 goes to whatever has the keys at the time: with the form open it lists the form's keys,
    // not the list's.
    h.run(keys(key_f2, key_f1));
    EXPECT_NE(h.screen_text().find("Keys of the task form"), std::string::npos);
}

// Which typed keys run which list command: Alt with a letter and Ctrl with it
// share the letter's scan code, the keypad brings digits with its arrows.
TEST(ListScreen, KeysMatchTheirOwnCommandsOnly) {
    namespace scan = console::scan;
    // A key is its scan code with the character it brings. Alt with a letter brings character 0,
    // which tells Alt-E from Ctrl-E and a plain "e" on the same scan code. A letter command such
    // as U is found by its character in either case, and Down by its scan code, so the keypad's
    // "2" does not matter.
    const struct {
        const char* typed;
        console::Key key;
        const char* command;  // its key name, or "" for none
    } cases[] = {
        {"Alt-E", {scan::e, 0}, "Alt-E"},
        {"Ctrl-E", {scan::e, 0x05}, ""},
        {"e", {scan::e, 'e'}, ""},
        {"Ctrl-F", {scan::f, 0x06}, ""},
        {"Alt-F", {scan::f, 0}, "Alt-F"},
        {"u", {0x16, 'u'}, "U"},
        {"U", {0x16, 'U'}, "U"},
        {"F2", {scan::f2, 0}, "F2"},
        {"keypad Down", {scan::down, '2'}, "Down"},
        {"Enter", {scan::enter, '\r'}, "Enter"},
    };
    for (const auto& c : cases) {
        // A key that runs no command gives a null pointer, compared here as the empty name.
        const tracker::Command* command = tracker::command_for(c.key);
        EXPECT_EQ(command ? std::string(command->key_name) : std::string(), c.command) << c.typed;
    }
}

TEST(ListScreen, TheMenuBarShowsEveryEntryWithItsShortcut) {
    ListScreenHarness h;
    h.run(keys(key_f10));
    EXPECT_EQ(h.row(0).substr(0, 52), " File  Task  View  Reports  Programs  Settings  Help");
    EXPECT_NE(h.row(2).find("Open another task file  Alt-F"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(3).find("Import tasks..."), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(4).find("Export tasks..."), std::string::npos);
    EXPECT_NE(h.row(5).find("Synchronize"), std::string::npos);
    EXPECT_NE(h.row(6).find("Exit                    Alt-X"), std::string::npos);
    // F10 opens the bar on the File menu, and Right from there opens the Task menu.
    h.run(keys(key_f10, key_right));
    EXPECT_NE(h.row(2).find("Add a task          F2"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(7).find("Delete the task    Del"), std::string::npos);
    // The highlighted letter is drawn in its own colour.
    const int column = static_cast<int>(h.row(2).find("Add"));
    EXPECT_NE(h.shown.cell(2, column).attribute, h.shown.cell(2, column + 1).attribute);
}

TEST(ListScreen, SynchronizeWithoutAServerSaysHowToSetOne) {
    ListScreenHarness h;
    // In an open menu a letter runs the entry it stands for, here Synchronize. No address has been
    // set in this fresh task file, so the message tells how to set one.
    h.run(keys(key_f10) + typed("s"));
    EXPECT_NE(h.row(23).find("No server to sync with: taskwright --file FILE sync --url"),
              std::string::npos)
        << h.screen_text();
}

TEST(ListScreen, ASyncThatFailsIsToldOnTheMessageRowAndTheListStays) {
    ListScreenHarness h;
    h.add("Kept when the server is away", 5);
    // A port nothing listens on: bound, then closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, which makes bind pick a free one; getsockname then tells which it
    // was. Since listen is never called and the socket is closed, a connection to it is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The setting goes into the task file through the harness's own store, and the list finds it
    // there when the run opens the same file. The port comes in network byte order and has to be
    // turned round before it is printed.
    h.store().set_setting(
        "sync.url", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/tasks/");
    h.run(keys(key_f10) + typed("s"));
    EXPECT_NE(h.row(23).find("Sync failed: cannot connect to http://127.0.0.1:"), std::string::npos)
        << h.screen_text();
    EXPECT_NE(h.screen_text().find("Kept when the server is away"), std::string::npos);
}

TEST(ListScreen, MenuEntriesChosenByEnterOrLetterAndEscapeBacksOut) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    // The Task menu opens on its first entry, Add; two Downs pass Edit and reach Done. The next
    // run picks the same entry by its letter, which toggles the task back to open.
    h.run(keys(key_f10, key_right, key_down, key_down, key_enter));  // Done or reopen
    EXPECT_TRUE(h.tasks()[0].is_done());
    h.run(keys(key_f10, key_right) + typed("d"));
    EXPECT_FALSE(h.tasks()[0].is_done());
    // One Escape closes the menu and the bar together: F4 reaches the list at once, and row 0
    // shows the title again.
    h.run(keys(key_f10, key_right, key_escape, key_f4));
    EXPECT_TRUE(h.tasks()[0].is_done());
    EXPECT_EQ(h.row(0).substr(0, 14), "Taskwright 2.0");
}

TEST(ListScreen, RenamesACategoryEverywhereFromTheMenu) {
    ListScreenHarness h;
    h.add("Clear the gutters", 3, "HOUSE");
    h.add("Paint the fence", 4, "house");
    h.add("Ring the bank", 5, "MONEY");
    // The name to change starts as HOUSE, so End and five Backspaces empty it before "home" is
    // typed.
    h.run(keys(key_f10, key_right) + typed("n") + keys(key_enter, key_end) +
          keys(key_backspace, key_backspace, key_backspace, key_backspace, key_backspace) +
          typed("home") + keys(key_enter));
    const auto categories = h.store().categories();
    // The two spellings count as one category, so both tasks move to HOME, and the new name is put
    // in capitals like one typed in the form.
    EXPECT_EQ(categories, (std::vector<std::string>{"HOME", "MONEY"}));
    EXPECT_NE(h.row(23).find("Category HOUSE is now HOME"), std::string::npos) << h.screen_text();
}

TEST(ListScreen, AltFOpensAnotherTaskFileOfTheFolder) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    {
        // The block ends this store's life before the list runs, so the second file is complete
        // and closed when the list opens it.
        auto other = tracker::TaskStore::open(h.folder / "OFFICE.TSK", today);
        tracker::Task task;
        task.text = "File the invoices";
        other->add(task);
    }
    h.run(keys(key_alt_f));
    EXPECT_NE(h.screen_text().find("OFFICE.TSK"), std::string::npos) << h.screen_text();
    h.run(keys(key_alt_f, key_down, key_down, key_enter));
    EXPECT_NE(h.row(0).find("OFFICE.TSK"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(3).find("File the invoices"), std::string::npos);
}

// Alt-F, Enter goes back to the file used before, and again to the other.
TEST(ListScreen, AltFThenEnterSwitchesBetweenTwoFiles) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    {
        auto other = tracker::TaskStore::open(h.folder / "OFFICE.TSK", today);
        tracker::Task task;
        task.text = "File the invoices";
        other->add(task);
    }
    // Tab completes the name from the folder.
    h.run(keys(key_alt_f) + typed("OFF") + keys(key_tab, key_enter));
    EXPECT_NE(h.row(0).find("OFFICE.TSK"), std::string::npos) << h.screen_text();
    // Each run starts on HOME.TSK again, so the switches add up within one script: to OFFICE.TSK
    // by name, then back with a bare Enter, as the window offers the file used before. The third
    // run adds one more switch and ends on OFFICE.TSK.
    h.run(keys(key_alt_f) + typed("OFF") + keys(key_tab, key_enter, key_alt_f, key_enter));
    EXPECT_NE(h.row(0).find("HOME.TSK"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(3).find("Ring the bank"), std::string::npos);
    h.run(keys(key_alt_f) + typed("OFF") +
          keys(key_tab, key_enter, key_alt_f, key_enter, key_alt_f, key_enter));
    EXPECT_NE(h.row(0).find("OFFICE.TSK"), std::string::npos) << h.screen_text();
}

// A mistyped name is no new task file unless the user says so.
TEST(ListScreen, AltFAsksBeforeMakingAFile) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    // Answering "n" leaves the list on the file it had and nothing on disk; with "y", below, the
    // file is made and opened at once.
    h.run(keys(key_alt_f) + typed("OFICE.TSK") + keys(key_enter) + typed("n"));
    EXPECT_NE(h.row(0).find("HOME.TSK"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(23).find("No task file was made"), std::string::npos) << h.screen_text();
    EXPECT_FALSE(std::filesystem::exists(h.folder / "OFICE.TSK"));
    h.run(keys(key_alt_f) + typed("NEW.TSK") + keys(key_enter) + typed("y"));
    EXPECT_NE(h.row(0).find("NEW.TSK"), std::string::npos) << h.screen_text();
    EXPECT_TRUE(std::filesystem::exists(h.folder / "NEW.TSK"));
}

// Setting up an entry: Enter on the empty number asks again (the label typed
// next is no list command), and a command far longer than the row is kept whole.
TEST(ListScreen, AnEntryTakesALongCommandAndRunsIt) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    const std::string out = h.folder / "out";
    // At 300 characters the command is several times wider than the 80 columns of the screen, so a
    // field that cut it to the row would lose part of the word.
    const std::string word(300, 'x');
    // printf adds no line end, so the file must hold exactly the word. The redirection works
    // because the command is run through a shell.
    const std::string command = "printf '%s' " + word + " > " + out;
    constexpr console::Key key_alt_1{0x02, 0};
    // Four times Right goes from File to Programs. The first Enter leaves the number empty and is
    // asked again; then come number 1, the label, the command and "n" to two questions. Alt-1 runs
    // the entry because it was given number 1.
    h.run(keys(key_f10, key_right, key_right, key_right, key_right) + typed("u") + keys(key_enter) +
          typed("1") + keys(key_enter) + typed("Unused") + keys(key_enter) + typed(command) +
          keys(key_enter) + typed("n") + typed("n") + keys(key_alt_1));
    ASSERT_TRUE(std::filesystem::exists(out)) << h.screen_text();
    const auto written = test_support::read_file(out);
    EXPECT_EQ(std::string(written.begin(), written.end()), word);
    EXPECT_EQ(h.tasks().size(), 1u);
    EXPECT_NE(h.row(23).find("Unused exited with status 0"), std::string::npos) << h.screen_text();
}

// U tells what it took back.
TEST(ListScreen, UndoSaysWhatItUndid) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    h.run(keys(key_f4) + typed("u"));
    EXPECT_NE(h.row(23).find("Undone: marking done \"Ring the bank\""), std::string::npos)
        << h.screen_text();
    h.run(keys(key_f2) + typed("Sweep") + keys(key_enter) + typed("u"));
    EXPECT_NE(h.row(23).find("Undone: adding \"Sweep\""), std::string::npos) << h.screen_text();
    h.run(typed("u"));
    EXPECT_NE(h.row(23).find("Nothing to undo"), std::string::npos) << h.screen_text();
}

// The File menu imports a file in the form its name says and shows the
// report in a window; it exports every task to a file of the form chosen.
TEST(ListScreen, ImportAndExportFromTheFileMenu) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    const std::string todo = h.folder / "todo.txt";
    test_support::write_file(todo, "Buy nails\n(A) Call the council\n");
    // The two lines of the file become two tasks, which with the one already there makes three.
    // The report window is still open when the script ends, so its text is in the picture.
    h.run(keys(key_f10) + typed("i") + typed(todo) + keys(key_enter));
    EXPECT_NE(h.screen_text().find("Import from"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.screen_text().find("Added 2"), std::string::npos) << h.screen_text();
    EXPECT_EQ(h.tasks().size(), 3u);
    // No form in the name: chosen from a list (the second, iCalendar).
    const std::string out = h.folder / "all.tasks";
    h.run(keys(key_f10) + typed("p") + typed(out) + keys(key_enter, key_down, key_enter));
    EXPECT_NE(h.row(23).find("Every task exported"), std::string::npos) << h.screen_text();
    const auto written = test_support::read_file(out);
    const std::string text(written.begin(), written.end());
    // An iCalendar file has to open with this line, so it proves which form was taken from the
    // list. The imported council task in it shows that the export covers more than the task the
    // test added itself.
    EXPECT_TRUE(text.starts_with("BEGIN:VCALENDAR")) << text;
    EXPECT_NE(text.find("Call the council"), std::string::npos) << text;
}

// Help in any window: its keys, and once closed nothing of it is left.
TEST(ListScreen, HelpWindowsListTheKeysAndLeaveNothingBehind) {
    constexpr console::Key key_f8{0x42, 0};
    constexpr console::Key key_f6{0x40, 0};
    ListScreenHarness h;
    h.add("Ring the bank", 5, "MONEY");
    h.run(keys(key_f6) + typed(" "));
    // The picture of the window before help is kept and compared with the one after help has been
    // opened and closed. The comparison takes in the text of every row, not the colours.
    const std::string picker = h.screen_text();
    h.run(keys(key_f6) + typed(" ") + keys(key_f1));
    EXPECT_NE(h.screen_text().find("Keys of the categories"), std::string::npos) << h.screen_text();
    h.run(keys(key_f6) + typed(" ") + keys(key_f1, key_enter));
    EXPECT_EQ(h.screen_text(), picker);
    h.run(keys(key_f2));
    const std::string form = h.screen_text();
    h.run(keys(key_f2, key_f1));
    EXPECT_NE(h.screen_text().find("Keys of the task form"), std::string::npos);
    h.run(keys(key_f2, key_f1, key_enter));
    EXPECT_EQ(h.screen_text(), form);
    h.run(keys(key_f8, key_f1));
    EXPECT_NE(h.screen_text().find("Keys of the Reports menu"), std::string::npos)
        << h.screen_text();
    // The list's help: the movement keys, and on a second page the rest.
    h.run(keys(key_f1));
    EXPECT_NE(h.screen_text().find("PgDn    a screen down"), std::string::npos) << h.screen_text();
    h.run(keys(key_f1, key_page_down));
    for (const char* key : {"Alt-D", "Alt-1 .. Alt-9"}) {
        EXPECT_NE(h.screen_text().find(key), std::string::npos) << key << "\n" << h.screen_text();
    }
}

// A part's colour chosen by its plain name from lists showing the colours.
TEST(ListScreen, AColourChosenForAPartByItsName) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    // Settings is the sixth menu, five times Right from File. The runs below lengthen the script
    // one choice at a time to look at each list on the way.
    const auto settings_menu = keys(key_f10, key_right, key_right, key_right, key_right, key_right);
    h.run(settings_menu + typed("o"));
    EXPECT_NE(h.screen_text().find("Selection bar"), std::string::npos) << h.screen_text();
    h.run(settings_menu + typed("o") + typed("s") + keys(key_enter) + typed("y"));
    const int yellow = h.row_of("yellow");
    // A missing name gives row -1, so the test stops here before it would read a cell outside the
    // screen.
    ASSERT_GT(yellow, 0) << h.screen_text();
    const int column = static_cast<int>(h.row(yellow).find("yellow"));
    // The low four bits of an attribute are the text colour, and 14 is yellow on the PC.
    EXPECT_EQ(h.shown.cell(yellow, column).attribute & 0x0F, 0x0E);  // shown in yellow
    h.run(settings_menu + typed("o") + typed("s") + keys(key_enter) + typed("y") + keys(key_enter) +
          typed("r") + keys(key_enter));
    // Row 3 is the selected task and so wears the new bar: background 4, red, in the upper half
    // and text 14, yellow, in the lower make 0x4E.
    EXPECT_EQ(h.shown.cell(3, 40).attribute, 0x4E) << h.screen_text();  // yellow on red
}

TEST(ListScreen, AltXQuitsAndLeavesTheRestOfTheKeys) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    // The list ends at Alt-X with F4 still unread, so the task stays open. The script is not read
    // past its end here, which is why the test looks at no screen: none was kept.
    h.run(keys(key_alt_x, key_f4));
    EXPECT_TRUE(h.terminated);
    EXPECT_FALSE(h.tasks()[0].is_done());
}

// Keys from a script, and at one read a change by another program.
class InterleavedBackend : public FirstEndBackend {
public:
    // Reads count from 0, and the change is made before the key of that read is handed over. With
    // 1, the first key has already been dealt with when the other program acts, and the second has
    // not arrived.
    InterleavedBackend(std::size_t at_read, std::function<void()> change)
        : at_read_(at_read), change_(std::move(change)) {}
    console::Event read_event(console::Screen& screen,
                              std::optional<std::chrono::milliseconds> wait) override {
        // The count goes on rising with each read, those past the script included, so the change
        // happens once at most.
        if (reads_++ == at_read_) {
            change_();
        }
        return FirstEndBackend::read_event(screen, wait);
    }

private:
    std::size_t at_read_;
    std::size_t reads_ = 0;
    std::function<void()> change_;
};

// The change works through the harness's own store while the list has a second one open on the
// same file, which is how another program would meet it. Unlike the harness's run, this leaves its
// settings out and does not update its terminated flag.
void run_interleaved(ListScreenHarness& h, const std::vector<console::Key>& script,
                     std::size_t at_read, std::function<void()> change) {
    InterleavedBackend backend(at_read, std::move(change));
    for (const console::Key key : script) {
        backend.add(key);
    }
    console::Console console(backend, h.files);
    tracker::ListScreen screen(console, tracker::TaskStore::open(h.path, today), today);
    screen.run();
    h.shown = backend.first_end;
}

// The other program changes the task while the form is open on it: the form
// stays open with what was typed and says so; Enter again stores it over.
TEST(ListScreen, AConflictKeepsTheFormWithWhatWasTypedAndEnterStoresItOver) {
    for (const bool again : {false, true}) {
        ListScreenHarness h;
        h.add("Ring the bank", 5);
        const auto script = keys(key_f3, key_home, key_delete) + typed("S") + keys(key_enter);
        // Read 0 brings F3, so the form has opened on "Ring the bank" before the change comes at
        // read 1. An earlier change would be in the form from the start and cause no conflict.
        run_interleaved(h, again ? script + keys(key_enter) : script, 1, [&] {
            auto task = h.tasks()[0];
            auto changed = task;
            changed.text = "Ring the bank at nine";
            // A failed ASSERT leaves just this lambda, not the test, so the run and the checks
            // after it would still go ahead.
            ASSERT_EQ(h.store().change(task, changed), tracker::ChangeOutcome::stored);
        });
        if (!again) {
            // The first Enter must not overwrite the other program's text: the file keeps that one
            // while the typed text stays in the open form.
            EXPECT_EQ(h.tasks()[0].text, "Ring the bank at nine");
            EXPECT_NE(h.screen_text().find("Changed meanwhile elsewhere"), std::string::npos)
                << h.screen_text();
            EXPECT_NE(h.screen_text().find("Sing the bank"), std::string::npos);
        } else {
            EXPECT_EQ(h.tasks()[0].text, "Sing the bank");
            EXPECT_NE(h.row(3).find("Sing the bank"), std::string::npos) << h.screen_text();
        }
    }
}

TEST(ListScreen, AnotherProgramsChangeShowsAtTheNextDraw) {
    ListScreenHarness h;
    h.add("Ring the bank", 5);
    // The change comes at the first read, before Down is handed over, so the draw that follows the
    // key is the first that can show it. Priority 1 puts the new task above the 5, on row 3.
    run_interleaved(h, keys(key_down), 0, [&] { h.add("Sweep the yard", 1); });
    EXPECT_NE(h.row(3).find("Sweep the yard"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(0).find("2 open"), std::string::npos);
}

}  // namespace
