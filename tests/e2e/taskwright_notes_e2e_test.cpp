// The built taskwright's notes window in a pseudo-terminal: the user's own
// editor gets the terminal and the notes, and a crash loses no more than the
// autosave interval.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/terminal_session.h"
#include "tests/support/temporary_directory.h"
#include "tracker/store/task_store.h"

namespace {

using e2e::TerminalSession;

constexpr int key_line_row = 24;

// A task file with one task, and $VISUAL, $EDITOR and $TMPDIR of the test's
// own, put back afterwards.
class NotesTest : public testing::Test {
protected:
    NotesTest() {
        for (const char* name : {"VISUAL", "EDITOR", "TMPDIR"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(
                name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
        ::unsetenv("EDITOR");
        auto store = tracker::TaskStore::open(file, tracker::today_local());
        tracker::Task task;
        task.text = "Call the roofer";
        id = store->add(task).id;
    }
    ~NotesTest() override {
        ::unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    std::string stored_notes() const {
        return tracker::TaskStore::open(file, tracker::today_local())->notes(id);
    }

    test_support::TemporaryDirectory folder;
    test_support::TemporaryDirectory temporary;
    std::string file = folder / "HOME.TSK";
    tracker::TaskId id{};

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The editor runs on the terminal itself, and the window shows what it left.
TEST_F(NotesTest, TheOwnEditorGetsTheTerminalAndItsTextComesBack) {
    const std::string editor = folder / "editor";
    test_support::write_file(editor,
                             "#!/bin/sh\n[ -t 0 ] && [ -t 1 ] || exit 5\n"
                             "{ cat \"$2\"; printf 'from the editor\\n'; } > '" +
                                 folder / "new" + "'\nmv '" + folder / "new" + "' \"$2\"\n");
    ::chmod(editor.c_str(), 0755);
    ::setenv("VISUAL", (editor + " --wait").c_str(), 1);
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
    program.press("F7");
    ASSERT_TRUE(program.wait_for_text(0, "Notes: Call the roofer")) << program.dump();
    program.send("typed first");
    program.press("Alt+e");
    ASSERT_TRUE(program.wait_for_text(key_line_row, "The notes as your editor left them"))
        << program.dump();
    EXPECT_NE(program.row_text(1).find("typed first"), std::string::npos) << program.dump();
    EXPECT_NE(program.row_text(2).find("from the editor"), std::string::npos) << program.dump();
    EXPECT_EQ(stored_notes(), "typed first\nfrom the editor");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    program.press("Esc");
    ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// Characters beyond code page 437, typed as a terminal sends them (UTF-8),
// are shown and stored exactly; find goes to them.
TEST_F(NotesTest, UnicodeTypedIntoTheNotesIsShownAndStoredExactly) {
    TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
    program.press("F7");
    ASSERT_TRUE(program.wait_for_text(0, "Notes: Call the roofer")) << program.dump();
    program.send("Pay 5 \u20AC \u2713 \u65E5\u672C today");
    ASSERT_TRUE(program.wait_for_text(1, "Pay 5 \u20AC \u2713 \u65E5\u672C today"))
        << program.dump();
    // 18 characters in 20 columns: two for each of the wide ones.
    ASSERT_TRUE(program.wait_for_text(0, "Ln 1 Col 21  Ins  18/65536")) << program.dump();
    program.press("Esc");
    ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
    EXPECT_EQ(stored_notes(), "Pay 5 \u20AC \u2713 \u65E5\u672C today");
    program.press("Alt+x");
    EXPECT_TRUE(program.wait_exit()->exited_with(0));
}

// Typed text reaches the task file while the window is open; a SIGKILL
// then takes nothing of it.
TEST_F(NotesTest, ASigkillAfterTheAutosaveLosesNothingTyped) {
    {
        TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file});
        ASSERT_TRUE(program.wait_for_text(0, "1 open")) << program.dump();
        program.press("F7");
        ASSERT_TRUE(program.wait_for_text(0, "Notes: Call the roofer")) << program.dump();
        program.send("Roofer says Tuesday");
        ASSERT_TRUE(program.wait_idle()) << program.dump();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (stored_notes() != "Roofer says Tuesday" &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(stored_notes(), "Roofer says Tuesday");
        program.send_signal(SIGKILL);
        EXPECT_TRUE(program.wait_exit()->killed_by(SIGKILL));
    }
    EXPECT_EQ(stored_notes(), "Roofer says Tuesday");
    TerminalSession again(TASKWRIGHT_BINARY, 25, 80, {file});
    ASSERT_TRUE(again.wait_for_text(0, "1 open")) << again.dump();
    again.press("F7");
    ASSERT_TRUE(again.wait_for_text(1, "Roofer says Tuesday")) << again.dump();
    again.press("Esc");
    ASSERT_TRUE(again.wait_for_text(0, "1 open")) << again.dump();
    again.press("Alt+x");
    EXPECT_TRUE(again.wait_exit()->exited_with(0));
}

}  // namespace
