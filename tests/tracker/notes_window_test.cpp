// The notes window opened from the task list, driven by scripted keys
// against the in-memory screen and a task file in a fresh folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/tracker/list_screen_harness.h"
#include "tracker/reports/notes_printout.h"

namespace {

using namespace tracker_test;
using test_support::operator+;
using test_support::keys;

// The second member is the character a key types, 0 for none. In the notes window F6 asks in turn
// for the text to find, its replacement, whether capitals must match and a final yes or no, so the
// scripts answer in that order.
inline constexpr console::Key key_f6{0x40, 0};
// In the task list this key opens the notes; inside the notes window it asks for a file to read
// in. That is why the tests that read a file can press it twice.
inline constexpr console::Key key_f7{0x41, 0};
inline constexpr console::Key key_f8{0x42, 0};
// One press brings back a whole run of deletions. In DeletionUndone two Backspaces leave "keep th"
// and Left moves to column 6; F9 restores "is" and puts the cursor at column 7, where the restored
// text begins.
inline constexpr console::Key key_f9{0x43, 0};
inline constexpr console::Key key_insert{0x52, 0};
inline constexpr console::Key key_left{0x4B, 0};

struct WindowCase {
    const char* name;
    const char* notes;    // before, as the task file holds them
    // First and last text column, counted from 0 and both included. "2 11" leaves ten columns, so
    // "three four" with its ten characters just fits on one row.
    const char* margins;  // the task file's setting
    std::vector<console::Key> script;
    std::vector<std::string> rows;  // rows 1 on, as shown when the keys ran out
    // Screen positions count from 0 and include the left margin; the status counts columns from 1
    // inside the margins. With "2 11", the cursor after "five" stands at screen column 6 and the
    // status says Col 5.
    int cursor_row;
    int cursor_column;
    const char* status;  // the end of the top row
    // Only hard returns appear here as \n; the breaks made by wrapping at the margins must not
    // reach the task file.
    const char* stored;  // the notes afterwards
};

// GoogleTest finds this through the argument's type and names the case in a failure instead of
// dumping its bytes.
void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.name;
}

class NotesWindowScript : public testing::TestWithParam<WindowCase> {};

TEST_P(NotesWindowScript, ShowsAndKeepsTheNotes) {
    const WindowCase& c = GetParam();
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    if (*c.notes != '\0') {
        ASSERT_EQ(h.store().set_notes(task, c.notes), tracker::ChangeOutcome::stored);
    }
    h.store().set_setting("notes margins", c.margins);
    // None of the scripts leaves the window with Esc, yet the notes must be in the task file once
    // the keys run out.
    h.run(keys(key_f7) + c.script);
    EXPECT_NE(h.row(0).find("Notes: Call the roofer"), std::string::npos) << h.screen_text();
    EXPECT_NE(h.row(0).find(c.status), std::string::npos) << h.row(0);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        // Exactly 30 columns are compared, so blanks count and leftovers of a longer line would
        // fail. Screen row 0 holds the title, hence the 1 added.
        EXPECT_EQ(h.row(1 + static_cast<int>(i)).substr(0, 30), c.rows[i]) << "row " << i + 1;
    }
    EXPECT_EQ(h.shown.get_cursor(), (console::Position{c.cursor_row, c.cursor_column}));
    EXPECT_EQ(h.store().notes(task.id), c.stored);
}

std::string padded(std::string text) {
    text.resize(30, ' ');
    return text;
}

// In BlockCopiedAcrossTheWrap four Rights reach offset 4, the start of "two", and F3 marks it.
// Down keeps column 4 on the row "three four", offset 12, where the second F3 ends the block "two
// thre". End, F4 and "c" copy it behind "four", which makes 18 + 8 = 26 characters. "three
// fourtwo" is too wide for ten columns, so the text wraps anew to four rows, and the cursor stays
// in front of the copy.
INSTANTIATE_TEST_SUITE_P(
    Keys, NotesWindowScript,
    testing::Values(
        WindowCase{"WrapsAtTheUsersMargins",
                   "",
                   "2 11",
                   typed("one two three four five"),
                   {padded("  one two"), padded("  three four"), padded("  five")},
                   3,
                   6,
                   "Ln 3 Col 5  Ins  23/65536",
                   "one two three four five"},
        WindowCase{"ReflowsAfterAnInsertMidParagraph",
                   "aaa bbb ccc ddd",
                   "0 9",
                   keys(key_right, key_right, key_right, key_right) + typed("xxxx "),
                   {padded("aaa xxxx"), padded("bbb ccc"), padded("ddd")},
                   2,
                   0,
                   "Ln 2 Col 1  Ins  20/65536",
                   "aaa xxxx bbb ccc ddd"},
        WindowCase{"AHardReturnCountsOne",
                   "",
                   "0 9",
                   typed("ab") + keys(key_enter) + typed("c"),
                   {padded("ab"), padded("c")},
                   2,
                   1,
                   "Ln 2 Col 2  Ins  4/65536",
                   "ab\nc"},
        WindowCase{"InsShownAndOvertypes",
                   "abcd",
                   "0 9",
                   keys(key_insert) + typed("XY"),
                   {padded("XYcd")},
                   1,
                   2,
                   "Ln 1 Col 3  Ovr  4/65536",
                   "XYcd"},
        WindowCase{"BlockCopiedAcrossTheWrap",
                   "one two three four",
                   "0 9",
                   keys(key_right, key_right, key_right, key_right, key_f3, key_down, key_f3,
                        key_end, key_f4) +
                       typed("c"),
                   {padded("one two"), padded("three"), padded("fourtwo"), padded("thre")},
                   3,
                   4,
                   "Ln 3 Col 5  Ins  26/65536",
                   "one two three fourtwo thre"},
        WindowCase{"ReplaceAllWithoutCapitals",
                   "Tea tea TEA",
                   "0 19",
                   keys(key_f6) + typed("tea") + keys(key_enter) + typed("cafe") + keys(key_enter) +
                       typed("n") + typed("y"),
                   {padded("cafe cafe cafe")},
                   1,
                   0,
                   "Ln 1 Col 1  Ins  14/65536",
                   "cafe cafe cafe"},
        WindowCase{"ReplaceAllWithCapitals",
                   "Tea tea TEA",
                   "0 19",
                   keys(key_f6) + typed("tea") + keys(key_enter) + typed("cafe") + keys(key_enter) +
                       typed("y") + typed("y"),
                   {padded("Tea cafe TEA")},
                   1,
                   0,
                   "Ln 1 Col 1  Ins  12/65536",
                   "Tea cafe TEA"},
        // Enter at the second question keeps the first answer (capitals match).
        WindowCase{"CapitalsAnswerRemembered",
                   "Tea tea TEA",
                   "0 19",
                   keys(key_f6) + typed("tea") + keys(key_enter) + typed("cafe") + keys(key_enter) +
                       typed("y") + typed("y") + keys(key_f6, key_enter) + typed("x") +
                       keys(key_enter, key_enter) + typed("y"),
                   {padded("Tea cafe TEA")},
                   1,
                   0,
                   "Ln 1 Col 1  Ins  12/65536",
                   "Tea cafe TEA"},
        WindowCase{"DeletionUndone",
                   "keep this",
                   "0 19",
                   keys(key_end, key_backspace, key_backspace, key_left, key_f9),
                   {padded("keep this")},
                   1,
                   7,
                   "Ln 1 Col 8  Ins  9/65536",
                   "keep this"}));

TEST(NotesWindow, TheLimitIsTold) {
    ListScreenHarness h;
    const tracker::Task task = h.add("Full");
    // Two characters short of the limit: "a" and "b" fill the notes exactly, and Enter is the
    // first key without room.
    const std::string full(tracker::max_notes_characters - 2, 'x');
    ASSERT_EQ(h.store().set_notes(task, full), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7) + typed("ab") + keys(key_enter));
    EXPECT_NE(h.row(24).find("The notes are full"), std::string::npos) << h.row(24);
    // The refused Enter leaves no \n, and the letters come first because the cursor starts at the
    // top of the notes.
    EXPECT_EQ(h.store().notes(task.id), "ab" + full);
}

TEST(NotesWindow, EnterOpensTheNotesAndAFileInUtf8IsReadIn) {
    ListScreenHarness h;
    const tracker::Task task = h.add("Letter");
    const std::string letter = h.folder / "letter.txt";
    std::ofstream(letter) << "Dear Mr. M\xC3\xBCller,\nthanks.\n";
    h.run(keys(key_enter, key_f7) + typed(letter) + keys(key_enter));
    // The row comes back in code page 437, where \x81 is the u with an umlaut; in the task file it
    // is UTF-8.
    EXPECT_EQ(h.row(1).substr(0, 12), " Dear Mr. M\x81");
    EXPECT_EQ(h.store().notes(task.id), "Dear Mr. M\xC3\xBCller,\nthanks.\n");
}

TEST(NotesWindow, AFileThatIsNotUtf8IsReadAsCodePage437AndSaidSo) {
    ListScreenHarness h;
    const tracker::Task task = h.add("Letter");
    const std::string letter = h.folder / "dos.txt";
    // \x9C is the pound sign in code page 437 but cannot begin a UTF-8 character, so the file
    // fails as UTF-8. The carriage returns and the closing \x1A, the DOS end-of-file mark, must
    // not reach the notes.
    std::ofstream(letter) << "fine\r\nprice: 5 \x9C\r\n\x1A";
    h.run(keys(key_f7, key_f7) + typed(letter) + keys(key_enter));
    EXPECT_NE(h.row(24).find("dos.txt is not UTF-8: read as code page 437"), std::string::npos)
        << h.row(24);
    EXPECT_EQ(h.store().notes(task.id), "fine\nprice: 5 \xC2\xA3\n");
}

TEST(NotesWindow, AFileWithAControlCharacterIsRefusedNamingItAndTheLine) {
    ListScreenHarness h;
    const tracker::Task task = h.add("Letter");
    const std::string letter = h.folder / "bell.txt";
    std::ofstream(letter) << "fine\nring \x07\n";
    h.run(keys(key_f7, key_f7) + typed(letter) + keys(key_enter));
    EXPECT_NE(h.row(24).find("bell.txt line 2 holds a control character"), std::string::npos)
        << h.row(24);
    EXPECT_EQ(h.store().notes(task.id), "");
}

// A stand-in spooler, `lp`, first on the PATH: it keeps its arguments and
// the job it read.
class NotesPrinting : public testing::Test {
protected:
    // The script's folder goes in front of the old PATH, so `lp` means this script while the
    // script itself still finds `cat`. It writes each argument on its own line and copies standard
    // input whole into "job".
    NotesPrinting() {
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        const std::string lp = spooler.path() + "/lp";
        test_support::write_file(lp, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                         spooler / "arguments" + "'\nexec cat > '" +
                                         spooler / "job" + "'\n");
        ::chmod(lp.c_str(), 0755);
        ::setenv("PATH", (spooler.path() + ":" + saved_path_).c_str(), 1);
    }
    // The environment belongs to the whole process, so later tests would otherwise search a folder
    // that is gone.
    ~NotesPrinting() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    static std::string text_of(const std::string& path) {
        const std::vector<std::uint8_t> bytes = test_support::read_file(path);
        return {bytes.begin(), bytes.end()};
    }

    test_support::TemporaryDirectory spooler;

private:
    std::string saved_path_;
};

TEST_F(NotesPrinting, TheTaskWithItsNotesGoesToTheSettingsPrinterAtItsPitchInPagesOf66Lines) {
    ListScreenHarness h;
    h.settings.printer = "LPT1";
    h.settings.printer_pitch = 12;
    tracker::Task task = h.add("Call the roofer", 2, "HOUSE");
    std::string notes;
    // A hundred lines are too many for one page of 66 and leave room for headings within the 132
    // of two.
    for (int i = 1; i <= 100; ++i) {
        notes += "call " + std::to_string(i) + "\r\n";
    }
    ASSERT_EQ(h.store().set_notes(task, notes), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7, key_f8) + typed("t") + keys(key_enter));
    EXPECT_NE(h.row(24).find("Printed to LPT1"), std::string::npos) << h.row(24);
    // Compared whole: the pitch becomes cpi=12 and nothing else is passed, not even the printer's
    // name.
    EXPECT_EQ(text_of(spooler / "arguments"), "-o\ncpi=12\n");
    const std::string printed = text_of(spooler / "job");
    EXPECT_TRUE(printed.starts_with("Taskwright 2.0  Notes: Call the roofer"))
        << printed.substr(0, 80);
    EXPECT_NE(printed.find("Page 1\n"), std::string::npos) << printed.substr(0, 200);
    EXPECT_NE(printed.find("\n\nTask:      Call the roofer\nPriority:  2\nCategory:  HOUSE\n"),
              std::string::npos)
        << printed.substr(0, 200);
    EXPECT_NE(printed.find("call 100\n"), std::string::npos);
    std::size_t pages = 0;
    std::size_t page_start = 0;
    for (std::size_t at = printed.find('\f'); at != std::string::npos;
         at = printed.find('\f', page_start)) {
        const auto lines = std::count(printed.begin() + static_cast<std::ptrdiff_t>(page_start),
                                      printed.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        EXPECT_LE(lines, tracker::page_lines);
        ++pages;
        page_start = at + 1;
    }
    EXPECT_EQ(pages, 2u);
    // Holds only if the job ends with a form feed, so that no text lies outside the pages counted.
    EXPECT_EQ(page_start, printed.size());
    EXPECT_NE(printed.find("Page 2"), std::string::npos);
}

TEST_F(NotesPrinting, TheNotesAloneGoToTheSettingsFileInUtf8) {
    ListScreenHarness h;
    const std::string file = h.folder / "notes.prn";
    // A path as the printer sends the output to that file, where LPT1 went through `lp`.
    h.settings.printer = file;
    tracker::Task task = h.add("Letter");
    ASSERT_EQ(h.store().set_notes(task, "Dear Mr. M\xC3\xBCller"), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7, key_f8) + typed("n") + keys(key_enter));
    const std::string printed = text_of(file);
    EXPECT_TRUE(printed.starts_with("Taskwright 2.0  Notes: Letter")) << printed;
    EXPECT_NE(printed.find("\n\nDear Mr. M\xC3\xBCller\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Task:"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(spooler / "job"));
}

// Notes typed while the disk is full and the window closed: the window asks
// what to do with them, and the disk has room again by the answer.
struct FullDiskCase {
    const char* name;
    std::vector<console::Key> answer;  // "FILE" typed as the file's name where needed
    bool writes_file;
    const char* stored;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) {
    *out << c.name;
}

// Scripted keys, and at one read something done beside them.
class HookAtRead : public FirstEndBackend {
public:
    HookAtRead(std::size_t at_read, std::function<void(const console::Screen&)> hook)
        : at_read_(at_read), hook_(std::move(hook)) {}
    console::Event read_event(console::Screen& screen,
                              std::optional<std::chrono::milliseconds> wait) override {
        // Reads count from 0 and the hook runs before the event is returned, so with at_read_ 5 it
        // sees the screen after five events were handed out, and it runs only once.
        if (reads_++ == at_read_) {
            hook_(screen);
        }
        return FirstEndBackend::read_event(screen, wait);
    }

private:
    std::size_t at_read_;
    std::size_t reads_ = 0;
    std::function<void(const console::Screen&)> hook_;
};

// Runs the list on the caller's backend, so that a hook can act in mid-session. Unlike the
// harness's own run it leaves h.shown alone; a test that needs the screen copies it in its hook.
void run_list(ListScreenHarness& h, HookAtRead& backend, const std::vector<console::Key>& script) {
    for (const console::Key key : script) {
        backend.add(key);
    }
    console::Console console(backend, h.files);
    tracker::ListScreen screen(console, tracker::TaskStore::open(h.path, today), today, h.settings);
    screen.run();
}

class NotesOnAFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(NotesOnAFullDisk, AreNotLostByClosing) {
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    const std::string file = h.folder / "rescued.txt";
    std::vector<console::Key> script = keys(key_f7) + typed("abc") + keys(key_escape);
    // F7, three letters and Esc make 5 keys, so read 5, counted from 0, is the one waiting for the
    // answer.
    const std::size_t question = script.size();
    for (const console::Key key : GetParam().answer) {
        // The path is known only at run time, so the table holds the key 'F' in its place and it
        // is spelled out here.
        script = script + (key.character == 'F' ? typed(file) : keys(key));
    }
    std::optional<test_support::FileSizeLimit> full;
    full.emplace(1);
    console::Screen asked;
    // Copies the screen with the question on it, then lifts the limit before the answer is read,
    // so that trying again or writing a file can succeed.
    HookAtRead backend(question, [&](const console::Screen& screen) {
        asked = screen;
        full.reset();
    });
    run_list(h, backend, script);
    // Does nothing if the hook ran; if the question never came, it lifts the limit before the
    // checks.
    full.reset();
    EXPECT_NE(test_support::screen_row_text(asked, 24).find("Notes not stored."), std::string::npos)
        << test_support::screen_row_text(asked, 24);
    EXPECT_EQ(h.store().notes(task.id), GetParam().stored);
    if (GetParam().writes_file) {
        const auto written = test_support::read_file(file);
        EXPECT_EQ(std::string(written.begin(), written.end()), "abc");
    } else {
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

inline constexpr console::Key file_name{0, 'F'};

// Throwing the notes away takes two keys, "t" and then "y"; the other answers go ahead without
// that second question.
INSTANTIATE_TEST_SUITE_P(
    Answers, NotesOnAFullDisk,
    testing::Values(FullDiskCase{"TryAgain", typed("r"), false, "abc"},
                    FullDiskCase{"WriteToAFile", typed("w") + keys(file_name, key_enter), true, ""},
                    FullDiskCase{"ThrowAway", typed("ty"), false, ""}),
    [](const testing::TestParamInfo<FullDiskCase>& c) { return std::string(c.param.name); });

// Another program changed the notes meanwhile; the user keeps its notes, and
// writes their own to a file rather than lose them.
TEST(NotesWindow, NotesDeclinedOverAnotherProgramsGoToAFile) {
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    const std::string file = h.folder / "mine.txt";
    // Read 0 delivered F7, so at read 1 the window is already open on the empty notes, and
    // "theirs" is stored behind its back before the first letter arrives.
    HookAtRead backend(1, [&](const console::Screen&) {
        ASSERT_EQ(h.store().set_notes(task, "theirs"), tracker::ChangeOutcome::stored);
    });
    run_list(h, backend,
             keys(key_f7) + typed("mine") + keys(key_escape) + typed("ny") + typed(file) +
                 keys(key_enter));
    EXPECT_EQ(h.store().notes(task.id), "theirs");
    const auto written = test_support::read_file(file);
    EXPECT_EQ(std::string(written.begin(), written.end()), "mine");
}

}  // namespace
