// The notes handed to the user's own editor: stand-in editors on $VISUAL
// (shell scripts written here) change the text, break it or fail, and the
// notes window takes the text back or keeps the old notes; the temporary
// file is gone on every path.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/tracker/list_screen_harness.h"

namespace {

using namespace tracker_test;
using test_support::operator+;
using test_support::keys;

inline constexpr console::Key key_f7{0x41, 0};
// The code of the E key with no character, so the window cannot take it for a typed letter.
inline constexpr console::Key key_alt_e{0x12, 0};

// Has no line end at its close. The editor's file gets one added, and it is taken off again on the
// way back, so an untouched file gives exactly these notes.
constexpr const char* old_notes = "Old notes\nsecond line";

struct EditorCase {
    const char* name;
    // What the stand-in does after noting down the file it was given;
    // "$file" names it.
    const char* behaviour;
    // Starts with a blank where it is not empty, since it is joined directly to the path.
    const char* arguments;  // after the script's path in $VISUAL
    bool through_editor;    // $EDITOR names it and $VISUAL is blank
    const char* message;    // part of the message row afterwards
    std::string stored;     // the notes afterwards
};

void PrintTo(const EditorCase& c, std::ostream* out) {
    *out << c.name;
}

// $VISUAL, $EDITOR and $TMPDIR as each case sets them, put back afterwards;
// the temporary folder is one of the test's own, so that whatever is left
// there shows.
class OwnEditor : public testing::TestWithParam<EditorCase> {
protected:
    OwnEditor() {
        for (const char* name : {"VISUAL", "EDITOR", "TMPDIR"}) {
            const char* value = std::getenv(name);
            // Copies the value, because a later setenv may invalidate the pointer from getenv. An
            // unset variable is kept as nullopt, apart from one set to an empty value.
            saved_.emplace_back(
                name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("TMPDIR", temporary.path().c_str(), 1);
        ::unsetenv("VISUAL");
        ::unsetenv("EDITOR");
    }
    // Unset variables are unset again rather than left empty, so later tests in this process find
    // the environment as it was.
    ~OwnEditor() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // A stand-in editor: it notes down the file it was given (the last
    // argument), its mode and what it held, then does `behaviour`.
    std::string stand_in(const std::string& behaviour) const {
        // The empty `for` loop leaves the last argument in $file, whatever options come before it.
        // The records are written before `behaviour` runs, so they show the file as the program
        // handed it over, and a second start overwrites them. `behaviour` comes last, so its exit
        // status is the one the program sees.
        const std::string script = records / "editor";
        test_support::write_file(script,
                                 "#!/bin/sh\nfor file; do :; done\n"
                                 "printf '%s' \"$file\" > '" +
                                     records / "path" + "'\nstat -c %a \"$file\" > '" +
                                     records / "mode" + "'\ncp \"$file\" '" + records / "given" +
                                     "'\n" + behaviour + "\n");
        ::chmod(script.c_str(), 0755);
        return script;
    }
    std::string record(const std::string& name) const {
        const std::vector<std::uint8_t> bytes = test_support::read_file(records / name);
        return {bytes.begin(), bytes.end()};
    }
    bool temporary_folder_empty() const { return std::filesystem::is_empty(temporary.path()); }

    test_support::TemporaryDirectory temporary;
    // Kept apart from `temporary`, so that the script's own files do not spoil the check for an
    // empty folder.
    test_support::TemporaryDirectory records;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_P(OwnEditor, TakesTheTextBackOrKeepsTheOldNotes) {
    const EditorCase& c = GetParam();
    const std::string editor = stand_in(c.behaviour) + c.arguments;
    ::setenv(c.through_editor ? "EDITOR" : "VISUAL", editor.c_str(), 1);
    // A blank $VISUAL must count as not set, or $EDITOR would not get its turn.
    if (c.through_editor) {
        ::setenv("VISUAL", " ", 1);
    }
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    ASSERT_EQ(h.store().set_notes(task, old_notes), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7, key_alt_e));
    EXPECT_NE(h.row(24).find(c.message), std::string::npos) << h.row(24);
    EXPECT_EQ(h.store().notes(task.id), c.stored);
    EXPECT_EQ(record("given"), "Old notes\nsecond line\n");
    // Only the owner may read or write the file while the editor has it.
    EXPECT_EQ(record("mode"), "600\n");
    // The slash at the end keeps a folder whose name merely begins the same from passing.
    EXPECT_TRUE(record("path").starts_with(temporary.path() + "/")) << record("path");
    EXPECT_FALSE(std::filesystem::exists(record("path")));
    // Holds after a refusal too. The case with a control character has no key left to answer the
    // offer of another go, and the file must be gone even so.
    EXPECT_TRUE(temporary_folder_empty());
}

// The raw strings leave the octal escapes to the shell's printf. FillsItToTheLimit writes 2 +
// 65534 = 65536 characters and is taken; MakesItTooLong writes 6 + 65535 = 65541 and is refused as
// a whole. ExitsWithAnError does change the file, but status 3 means that the change is not read
// back. GetsTheArgumentsOfTheVariable expects three arguments, the flag, the quoted words as one
// and the file, and exits with 9 if they differ.
INSTANTIATE_TEST_SUITE_P(
    StandIns, OwnEditor,
    testing::Values(
        EditorCase{"ChangesTheText", R"(printf 'New \303\251t\303\251\n\nlast\n' > "$file")", "",
                   false, "The notes as your editor left them", "New \u00e9t\u00e9\n\nlast"},
        EditorCase{"LeavesItAsItWas", "", "", false, "The notes as your editor left them",
                   old_notes},
        EditorCase{"WritesAnyUnicode",
                   R"(printf 'fine\nprice: 5 \342\202\254 \346\227\245\n' > "$file")", "", false,
                   "The notes as your editor left them", "fine\nprice: 5 \u20ac \u65e5"},
        EditorCase{"WritesBytesThatAreNotUtf8", R"(printf 'fine\nprice: 5 \243\n' > "$file")", "",
                   false, "Not taken: line 2 holds bytes that are not UTF-8", old_notes},
        EditorCase{"WritesAControlCharacter", R"(printf 'fine\nred \033[31m\n' > "$file")", "",
                   false, "Not taken: line 2 holds a control character", old_notes},
        EditorCase{"MakesItTooLong",
                   R"(printf 'short\n' > "$file"; head -c 65535 /dev/zero | tr '\0' x >> "$file")",
                   "", false, "Not taken: at line 2 the notes pass 65,536 characters", old_notes},
        EditorCase{"FillsItToTheLimit",
                   R"(printf 'a\n' > "$file"; head -c 65534 /dev/zero | tr '\0' x >> "$file")", "",
                   false, "The notes as your editor left them", "a\n" + std::string(65534, 'x')},
        EditorCase{"ExitsWithAnError", R"(printf 'changed\n' > "$file"; exit 3)", "", false,
                   "The editor exited with status 3; the notes are unchanged", old_notes},
        EditorCase{"GetsTheArgumentsOfTheVariable",
                   R"([ $# = 3 ] && [ "$1" = --flag ] && [ "$2" = "two words" ] || exit 9
printf 'arguments seen\n' > "$file")",
                   " --flag 'two words'", false, "The notes as your editor left them",
                   "arguments seen"},
        EditorCase{"NamedByEditorWhenVisualIsBlank", R"(printf 'from EDITOR' > "$file")", "", true,
                   "The notes as your editor left them", "from EDITOR"}));

TEST_F(OwnEditor, OneThatCannotStartLeavesTheNotesAndNoFile) {
    ::setenv("VISUAL", (records / "no-such-editor").c_str(), 1);
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    ASSERT_EQ(h.store().set_notes(task, old_notes), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7, key_alt_e));
    EXPECT_NE(h.row(24).find("The editor could not start: No such file or directory"),
              std::string::npos)
        << h.row(24);
    EXPECT_EQ(h.store().notes(task.id), old_notes);
    // The file for the editor must be cleaned up even though no editor ever ran.
    EXPECT_TRUE(temporary_folder_empty());
}

TEST_F(OwnEditor, AVariableWithAQuoteLeftOpenIsRefusedAndLeavesNoFile) {
    ::setenv("VISUAL", (stand_in("printf 'changed' > \"$file\"") + " 'open").c_str(), 1);
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    ASSERT_EQ(h.store().set_notes(task, old_notes), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7, key_alt_e));
    EXPECT_NE(h.row(24).find("$VISUAL leaves a quote open"), std::string::npos) << h.row(24);
    // The script exists and would have written "path" at once, so its absence shows that the open
    // quote was found before anything was started.
    EXPECT_FALSE(std::filesystem::exists(records / "path"));
    EXPECT_EQ(h.store().notes(task.id), old_notes);
    EXPECT_TRUE(temporary_folder_empty());
}

// An edit refused for a bad character is offered again in the same file: the
// second go starts from what the user wrote, and its good text is stored.
TEST_F(OwnEditor, ABadEditIsOfferedAgainWithNothingLost) {
    // The file "once" tells the two goes apart. The first go creates it and writes a text with a
    // bell character, which is refused; the second finds it and only turns the bell into "!". It
    // lies in `records`, so it outlasts the first go.
    const std::string editor = stand_in("if [ -e '" + records / "once" +
                                        "' ]; then sed -i 's/\\x07/!/' \"$file\";"
                                        " else touch '" +
                                        records / "once" +
                                        "'; printf 'Caf\\303\\251 \\342\\234\\223\\nbell\\007\\n'"
                                        " > \"$file\"; fi");
    ::setenv("VISUAL", editor.c_str(), 1);
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    ASSERT_EQ(h.store().set_notes(task, old_notes), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7, key_alt_e) + typed("y"));
    // The second start overwrote the record, so this is what the second go was given: the refused
    // text, bell included, and not the old notes.
    EXPECT_EQ(record("given"), "Caf\u00e9 \u2713\nbell\x07\n");  // the second go
    EXPECT_EQ(h.store().notes(task.id), "Caf\u00e9 \u2713\nbell!");
    EXPECT_TRUE(temporary_folder_empty());
}

TEST_F(OwnEditor, ABadEditDeclinedLeavesTheNotesAsTheyWere) {
    ::setenv("VISUAL", stand_in(R"(printf 'bell\007\n' > "$file")").c_str(), 1);
    ListScreenHarness h;
    const tracker::Task task = h.add("Call the roofer");
    ASSERT_EQ(h.store().set_notes(task, old_notes), tracker::ChangeOutcome::stored);
    h.run(keys(key_f7, key_alt_e) + typed("n"));
    // Declining must still say why the edit was refused, and add that the notes did not change.
    EXPECT_NE(
        h.row(24).find("Not taken: line 1 holds a control character; the notes are unchanged"),
        std::string::npos)
        << h.row(24);
    EXPECT_EQ(h.store().notes(task.id), old_notes);
}

TEST_F(OwnEditor, TheKeyIsOnTheKeyLineAndInTheHelp) {
    ListScreenHarness h;
    h.add("Call the roofer");
    h.run(keys(key_f7));
    EXPECT_NE(h.row(24).find("Alt-E Editor"), std::string::npos) << h.row(24);
    // A second session on the same harness; F1 inside the notes window must show the help for its
    // keys.
    h.run(keys(key_f7, key_f1));
    EXPECT_NE(h.screen_text().find("Edit the notes in your own editor"), std::string::npos)
        << h.screen_text();
}

}  // namespace
