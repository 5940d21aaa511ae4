/*
 * Drives the viewer's T command through scripted key presses and checks what reaches the file, the
 * screen and the viewer's state. write_to() builds the usual script: T, a name, Enter. The harness
 * plays it either against real files in a temporary folder or against its own `files`, which can
 * be told to refuse or to fail. Tests of a command that must leave the view alone move it first
 * with moved_view and compare the result with ReferenceView, which made the same moves and nothing
 * more. A script that runs out early leaves the prompt on the screen to be looked at.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/files/posix_files.h"
#include "tests/support/screen_text.h"
#include "tests/support/shipped_catalog.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/viewer_harness.h"

namespace {

using test_support::build_fixture;
using test_support::key_down;
using test_support::key_enter;
using test_support::key_escape;
using test_support::key_right;
using test_support::key_t;
using test_support::key_up;
using test_support::read_file;
using test_support::TemporaryDirectory;
using test_support::tree;
using test_support::typed;
using test_support::typed_text;
using test_support::ViewerHarness;
using test_support::write_file;
using viewer::ReEntry;

// Colour escapes, a section marker, box drawing and accented letters and an
// escaped tilde: everything must reach the file as the image stores it.
constexpr std::string_view marked_up_fixture =
    "~1E Price list ~07\n"
    "~#1Boxes: ┌─┐ └─┘ ░▒▓ ½ é £\n"
    "A tilde ~~ and a lone ~ here.\n";

// The same text as the image holds it: code page 437 bytes, CR LF line ends,
// nothing after the last line end.
constexpr std::string_view marked_up_fixture_bytes =
    "~1E Price list ~07\r\n"
    "~#1Boxes: \xDA\xC4\xBF \xC0\xC4\xD9 \xB0\xB1\xB2 \xAB \x82 \x9C\r\n"
    "A tilde ~~ and a lone ~ here.\r\n";

// Forty lines wider than the shift, with colour escapes past the shifted-out
// bytes, so that a redraw in the wrong place or colour shows.
std::string wide_fixture() {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        const char* colour = i % 5 == 0 ? "~1E" : i % 5 == 2 ? "~70" : "";
        text += "line " + std::to_string(i + 10) + ": the quick brown fox " + colour +
                "jumps over the lazy dog\n";
    }
    return text;
}

// Moves the view off its first line and column before the command runs.
const std::vector<console::Key> moved_view = {key_down, key_down, key_right};

// Takes the left side by value, so a chain such as moved_view + write_to(name) extends a copy and
// leaves the shared constant as it was.
std::vector<console::Key> operator+(std::vector<console::Key> keys,
                                    const std::vector<console::Key>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

std::vector<console::Key> write_to(std::string_view name) {
    return std::vector<console::Key>{key_t} + typed_text(name) + std::vector{key_enter};
}

// Cut by document_length, not by a terminator, so the comparison covers exactly the bytes the
// image counts as its document.
std::vector<std::uint8_t> document_bytes(const ViewerHarness& harness) {
    const document::Image& image = harness.viewer.image;
    return {image.document_text, image.document_text + image.document_length};
}

// Carries the code page 437 bytes over unchanged: '\xDA' becomes 0xDA even where char is signed,
// as the conversion to uint8_t is modulo 256.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Every row's characters, and then every row's attributes.
std::vector<std::string> screen_rows(const ViewerHarness& harness) {
    std::vector<std::string> rows;
    for (int row = 0; row < console::ScreenSize{}.rows; ++row) {
        rows.push_back(harness.row_text(row));
    }
    for (int row = 0; row < console::ScreenSize{}.rows; ++row) {
        std::string attributes;
        for (int column = 0; column < console::ScreenSize{}.columns; ++column) {
            // One char per cell turns a row's colours into a string, which the tests can compare
            // the same way as its characters.
            attributes += static_cast<char>(harness.attribute(row, column));
        }
        rows.push_back(attributes);
    }
    return rows;
}

// Equal cells do not prove an equal view: a changed top line, column or attribute could stay in
// the state and show only at a later redraw, so the three are compared as well.
void expect_same_view(const ViewerHarness& actual, const ViewerHarness& reference) {
    EXPECT_EQ(screen_rows(actual), screen_rows(reference));
    EXPECT_EQ(actual.viewer.state.top_line, reference.viewer.state.top_line);
    EXPECT_EQ(actual.viewer.state.column_offset, reference.viewer.state.column_offset);
    EXPECT_EQ(actual.viewer.state.current_attribute, reference.viewer.state.current_attribute);
}

// The wide fixture after `moved_view` and nothing else, as a command that
// leaves the view alone must bring it back.
class ReferenceView {
public:
    ReferenceView() : harness(wide_fixture()) {
        harness.run_from(ReEntry::recolour_and_redraw, moved_view);
    }
    // Public, and passed on as ReferenceView().harness: the temporary lives to the end of that
    // statement, long enough for expect_same_view.
    ViewerHarness harness;
};

// Also cuts: a text longer than `width` loses its end, so the expected text must fit.
std::string padded(std::string_view text, std::size_t width) {
    std::string result(text);
    result.resize(width, ' ');
    return result;
}

TEST(WriteCommand, WritesTheDocumentByteForByteToANewFile) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(marked_up_fixture), files);
    const std::string target = folder / "out.txt";

    harness.run(write_to(target));

    // First against bytes spelled out by hand, then against the image itself: the one would show a
    // fault in building the fixture, the other a difference between image and file.
    EXPECT_EQ(read_file(target), bytes_of(marked_up_fixture_bytes));
    EXPECT_EQ(read_file(target), document_bytes(harness));
    EXPECT_EQ(tree(folder.path()), std::set<std::string>{"out.txt"});
}

TEST(WriteCommand, ReplacesTheWholeOfALongerExistingFile) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(marked_up_fixture), files);
    const std::string target = folder / "old.txt";
    // Far longer than the fixture, so a file that was overwritten without being cut would still
    // end in x.
    write_file(target, std::string(100000, 'x'));

    harness.run(write_to(target));

    EXPECT_EQ(read_file(target), bytes_of(marked_up_fixture_bytes));
}

TEST(WriteCommand, WritesTheShippedCatalogByteForByte) {
    auto catalog = test_support::load_shipped_catalog();
    ASSERT_TRUE(catalog) << "viewer/document/catalog.txt not found under VIEWER_SOURCE_DIR";
    TemporaryDirectory folder;
    console::PosixFiles files;
    ViewerHarness harness(std::move(*catalog), files);
    const std::string target = folder / "catalog.txt";
    write_file(target, std::string(70000, 'x'));  // longer than any document

    harness.run(write_to(target));

    const std::vector<std::uint8_t> written = read_file(target);
    // The sizes come first since a mismatch prints two numbers, while the next check can only say
    // that the bytes differ.
    EXPECT_EQ(written.size(), harness.viewer.image.document_length);
    EXPECT_TRUE(written == document_bytes(harness));  // too long to print on failure
}

TEST(WriteCommand, EscapeCreatesNothingKeepsTheViewAndEmptiesTheField) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(wide_fixture()), files);

    // The name is typed in full before Escape, so an empty field afterwards is the work of Escape.
    harness.run_from(
        ReEntry::recolour_and_redraw,
        moved_view + std::vector{key_t} + typed_text(folder / "out.txt") + std::vector{key_escape});

    EXPECT_TRUE(tree(folder.path()).empty());
    EXPECT_EQ(harness.viewer.state.target_field.text_length(), 0u);
    expect_same_view(harness, ReferenceView().harness);

    // The next prompt starts empty: the script runs out while it is up.
    harness.run_from(ReEntry::full_redraw, {key_t});
    // "  ENTER: " takes columns 0 to 8, so the 64 cells of the field start at column 9.
    EXPECT_EQ(harness.row_text(5).substr(9, 64), std::string(64, ' '));
}

TEST(WriteCommand, ASecondTShowsThePreviousNameAndEnterWritesThereAgain) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(marked_up_fixture), files);
    const std::string target = folder / "again.txt";

    harness.run_from(ReEntry::recolour_and_redraw, write_to(target));
    ASSERT_EQ(read_file(target), bytes_of(marked_up_fixture_bytes));
    // Without this change a second Enter that wrote nothing would go unnoticed, as the file
    // already held the right bytes.
    write_file(target, "stale");

    harness.run_from(ReEntry::full_redraw, {key_t, key_enter});
    EXPECT_EQ(read_file(target), bytes_of(marked_up_fixture_bytes));

    harness.run_from(ReEntry::full_redraw, {key_t});  // stops with the prompt up
    EXPECT_EQ(harness.row_text(5).substr(9, 64), padded(target, 64));
    // The old name is shown but the cursor waits at the field's first cell, not behind the name.
    EXPECT_EQ(harness.screen().get_cursor(), (console::Position{5, 9}));
}

TEST(WriteCommand, HandsOverANameOfSixtyFourCharactersWhole) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(marked_up_fixture), files);
    // The name fills the field exactly: a folder path of 20 characters and the slash leave 43, and
    // 20 + 1 + 43 = 64. The subtraction is unsigned, so the folder's path has to be shorter than
    // 63 characters.
    const std::string base_name(64 - folder.path().size() - 1, 'n');
    const std::string target = folder / base_name;
    ASSERT_EQ(target.size(), 64u);

    harness.run(write_to(target));

    EXPECT_EQ(tree(folder.path()), std::set<std::string>{base_name});
    EXPECT_EQ(read_file(target), bytes_of(marked_up_fixture_bytes));
}

TEST(WriteCommand, KeepsTheTrailingBlanksThatRightStored) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(marked_up_fixture), files);

    // Each Right past the end of the typed text stores a blank, and Enter must hand both over: the
    // file is "out  ", not "out".
    harness.run(std::vector{key_t} + typed_text(folder / "out") +
                std::vector{key_right, key_right, key_enter});

    EXPECT_EQ(tree(folder.path()), std::set<std::string>{"out  "});
    EXPECT_EQ(read_file(folder / "out  "), bytes_of(marked_up_fixture_bytes));
}

TEST(WriteCommand, DrawsTheMessageInTheCurrentAttributeAndTheFieldInverse) {
    ViewerHarness harness("~1E yellow on blue\nsecond line\n");
    // The script ends without Enter or Escape, which leaves the prompt up with "ab" in the field.
    harness.run_from(ReEntry::recolour_and_redraw, {key_t, typed('a'), typed('b')});
    // The colours checked below build on this attribute, which comes from the ~1E in the first
    // line.
    ASSERT_EQ(harness.viewer.state.current_attribute, 0x1E);

    const std::string blank_row(80, ' ');
    EXPECT_EQ(harness.row_text(1), blank_row);
    EXPECT_EQ(harness.row_text(2),
              padded("  If you want to write to a file enter the file name.", 80));
    EXPECT_EQ(harness.row_text(3),
              padded("  If you want to print the file enter LPT1 or LPT2", 80));
    EXPECT_EQ(harness.row_text(4), blank_row);
    // 9 columns of label, 64 of field and 7 blanks make up the 80 of the row.
    EXPECT_EQ(harness.row_text(5), "  ENTER: " + padded("ab", 64) + std::string(7, ' '));
    for (int row = 6; row <= 23; ++row) {
        EXPECT_EQ(harness.row_text(row), blank_row) << "row " << row;
    }
    for (int row = 1; row <= 23; ++row) {
        for (int column = 0; column < 80; ++column) {
            const bool in_field = row == 5 && column >= 9 && column <= 72;
            EXPECT_EQ(harness.attribute(row, column), in_field ? 0x70 : 0x1E)
                << "row " << row << ", column " << column;
        }
    }
    EXPECT_EQ(harness.screen().get_cursor(), (console::Position{5, 11}));
    // The banner row is drawn again; the status row keeps what it showed.
    EXPECT_EQ(harness.row_text(24).substr(0, 16), "Esc=Quit,T=Print");
    // The banner and the status row keep 0F: the prompt's colour stops at rows 1 and 23.
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(harness.attribute(0, column), 0x0F);
        EXPECT_EQ(harness.attribute(24, column), 0x0F);
    }
}

// The names under a folder, with the contents of its files.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> result;
    for (const std::string& name : tree(folder)) {
        const std::string path = folder + "/" + name;
        // A folder has no bytes to read; the marker still shows if it vanished or became a file.
        if (std::filesystem::is_directory(path)) {
            result[name] = "(folder)";
            continue;
        }
        const std::vector<std::uint8_t> bytes = read_file(path);
        result[name] = std::string(bytes.begin(), bytes.end());
    }
    return result;
}

// A target that the system refuses; `prepare` makes the place and returns the name.
struct RefusedTarget {
    const char* label;
    // A plain function pointer, so the lambdas below cannot capture and get the folder as an
    // argument.
    std::string (*prepare)(const TemporaryDirectory& folder);
    bool relies_on_permissions;  // root is not held back by them
};

void PrintTo(const RefusedTarget& target, std::ostream* out) {
    *out << target.label;
}

// Becomes part of the test's name, where GoogleTest takes letters, digits and underscores only,
// and each label once.
std::string target_label(const testing::TestParamInfo<RefusedTarget>& target) {
    return target.param.label;
}

class RefusedTargetTest : public testing::TestWithParam<RefusedTarget> {};

TEST_P(RefusedTargetTest, WritesNothingAndRedrawsTheSameLines) {
    TemporaryDirectory folder;
    // Runs before the snapshot, so that what it sets up counts as the state to be kept.
    const std::string name = GetParam().prepare(folder);
    if (GetParam().relies_on_permissions) {
        // Asks the system directly whether this user can write there. Success means the modes do
        // not bind the user, so the test has nothing to show and is skipped; a failed open leaves
        // nothing behind.
        const int probe = ::open(name.c_str(), O_WRONLY | O_CREAT, 0666);
        if (probe >= 0) {
            ::close(probe);
            GTEST_SKIP() << "permissions do not hold this user back";
        }
    }
    const std::map<std::string, std::string> before = snapshot(folder.path());
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(wide_fixture()), files);

    harness.run_from(ReEntry::recolour_and_redraw, moved_view + write_to(name));

    EXPECT_EQ(snapshot(folder.path()), before);
    expect_same_view(harness, ReferenceView().harness);
}

INSTANTIATE_TEST_SUITE_P(
    WriteCommand, RefusedTargetTest,
    testing::Values(
        RefusedTarget{"MissingFolder",
                      [](const TemporaryDirectory& folder) { return folder / "missing/out.txt"; },
                      false},
        RefusedTarget{"PathThroughAFile",
                      [](const TemporaryDirectory& folder) {
                          write_file(folder / "plain.txt", "plain");
                          return folder / "plain.txt/out.txt";
                      },
                      false},
        RefusedTarget{"AFolder",
                      [](const TemporaryDirectory& folder) {
                          std::filesystem::create_directory(folder / "sub");
                          return folder / "sub";
                      },
                      false},
        RefusedTarget{"EmptyName", [](const TemporaryDirectory&) { return std::string(); }, false},
        RefusedTarget{"ReadOnlyFolder",
                      [](const TemporaryDirectory& folder) {
                          // Made first and locked after; mode 0555 lets the folder be entered and
                          // listed but no entry be created in it.
                          std::filesystem::create_directory(folder / "locked");
                          ::chmod((folder / "locked").c_str(), 0555);
                          return folder / "locked/out.txt";
                      },
                      true},
        RefusedTarget{"ReadOnlyFile",
                      [](const TemporaryDirectory& folder) {
                          // Filled before it is locked, so that the snapshot can tell whether
                          // "old" survived.
                          write_file(folder / "locked.txt", "old");
                          ::chmod((folder / "locked.txt").c_str(), 0444);
                          return folder / "locked.txt";
                      },
                      true}),
    target_label);

// A place the system refuses both to create and to open in (read-only, say),
// whoever runs the test: the command tries both, writes nothing and redraws.
TEST(WriteCommand, ANameRefusedBothWaysWritesNothingAndRedrawsTheSameLines) {
    ViewerHarness harness(build_fixture(wide_fixture()));
    harness.files.refuse_all = true;

    harness.run_from(ReEntry::recolour_and_redraw, moved_view + write_to("/read-only/out.txt"));

    EXPECT_EQ(harness.files.created, std::vector<std::string>{"/read-only/out.txt"});
    EXPECT_EQ(harness.files.opened, std::vector<std::string>{"/read-only/out.txt"});
    EXPECT_TRUE(harness.files.files.empty());
    expect_same_view(harness, ReferenceView().harness);
}

// Refuses every creation, so that the command falls back to opening the file
// as it stands.
class RefusingCreate : public console::FileService {
public:
    std::optional<console::Handle> create_file(const char* name) override {
        refused.push_back(name);
        return std::nullopt;
    }
    // Real from here on: the handle comes from files_, so writing and closing go to files_ too.
    std::optional<console::Handle> open_file_rw(const char* name) override {
        opened.push_back(name);
        return files_.open_file_rw(name);
    }
    void write_bytes(console::Handle handle, const std::uint8_t* data, std::size_t count) override {
        files_.write_bytes(handle, data, count);
    }
    console::WriteFailure close_file(console::Handle handle, console::CancelWatch& watch) override {
        return files_.close_file(handle, watch);
    }

    std::vector<std::string> refused;
    std::vector<std::string> opened;

private:
    console::PosixFiles files_;
};

TEST(WriteCommand, TheOpenFallbackLeavesNoStaleBytesAfterTheDocument) {
    TemporaryDirectory folder;
    RefusingCreate files;
    ViewerHarness harness(build_fixture(marked_up_fixture), files);
    const std::string target = folder / "existing.txt";
    // Three times the document's length: if the opened file were not cut at the end of the
    // document, two thirds of it would still be x.
    write_file(target, std::string(3 * marked_up_fixture_bytes.size(), 'x'));

    harness.run(write_to(target));

    EXPECT_EQ(files.refused, std::vector{target});
    EXPECT_EQ(files.opened, std::vector{target});
    EXPECT_EQ(read_file(target), bytes_of(marked_up_fixture_bytes));
}

// A target that took the document only in part says so on the status row;
// the next key brings Row and Col back, even one that redraws nothing.
TEST(WriteCommand, AFailedWriteSaysSoUntilTheNextKey) {
    // Two viewers meet the same failure: this one stops right after the command, the second gets
    // one more key. That shows what the row holds before and after it.
    ViewerHarness failed(build_fixture(marked_up_fixture));
    failed.files.failure = "No space left on device";
    failed.run_from(ReEntry::recolour_and_redraw, write_to("out.txt"));
    EXPECT_EQ(test_support::status_row_shown(failed.backend),
              padded("Not written: No space left on device", 80));

    ViewerHarness next_key(build_fixture(marked_up_fixture));
    next_key.files.failure = "No space left on device";
    std::vector<console::Key> keys = write_to("out.txt");
    keys.push_back(key_up);  // at the top: the loop goes straight back to the key reader
    next_key.run_from(ReEntry::recolour_and_redraw, keys);
    EXPECT_EQ(test_support::status_row_shown(next_key.backend).substr(0, 16), "Esc=Quit,T=Print");
}

}  // namespace
