#include "viewer/main_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/viewer_harness.h"
#include "viewer/command_table.h"

namespace {

using console::Key;
using console::Position;
using test_support::ViewerHarness;

// Hands out scripted keys, then Escape, and keeps the screen and cursor as
// they stood at each read: what the user saw while the viewer waited.
class RecordingBackend : public console::Backend {
public:
    explicit RecordingBackend(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}

    console::Event read_event(console::Screen& screen,
                              std::optional<std::chrono::milliseconds> /*wait*/) override {
        seen.push_back(screen);
        if (keys_.empty()) {
            return console::Event::of(console::escape_key);
        }
        const Key key = keys_.front();
        keys_.pop_front();
        return console::Event::of(key);
    }
    void terminate(console::Screen& screen) override {
        terminated = true;
        final_cursor = screen.get_cursor();
    }
    bool cancelled_within(int) override { return true; }  // nothing here waits

    std::vector<console::Screen> seen;
    bool terminated = false;
    Position final_cursor{};

private:
    std::deque<Key> keys_;
};

// A viewer over a fixture document with its own recording backend.
struct RecordedViewer {
    explicit RecordedViewer(std::string_view text, std::vector<Key> keys = {},
                            std::string_view banner = "TEST BANNER")
        : built(test_support::build_fixture(text)),
          image(built.image()),
          banner_bytes(test_support::make_banner(banner)),
          backend(std::move(keys)),
          console(backend, files),
          viewer{console, image, banner_bytes} {}

    document::BuiltDocument built;
    document::Image image;
    document::Banner banner_bytes;
    RecordingBackend backend;
    test_support::MemoryFiles files;
    console::Console console;
    viewer::Viewer viewer;
};

std::string row_text(const console::Screen& screen, int row) {
    return test_support::screen_row_text(screen, row);
}

std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

const std::string start_status = std::string("Esc=Quit,T=Print,F=Find,C=Cont,Keys=") +
                                 "\x18,\x19,\x1A,\x1B" + ",PgUp,PgDn,Home,End,Row=0001,Col=001 ";

// A document that opens, like the catalog, with the opening colour alone on line 0.
const char* const fixture = "~07\n~70Inverse~07 then normal\n~#1\nSection one\n";

TEST(StartScreen, ShowsBannerLinesAndStatusAndWaitsAtTheLastCell) {
    std::string notice = "A notice of seventy-three characters for the banner row of the viewer";
    notice.resize(73, '.');
    RecordedViewer v(fixture, {}, notice);
    v.viewer.state.top_line = 7;  // the start routine begins at the top whatever came before
    viewer::run_viewer(v.viewer);

    ASSERT_GE(v.backend.seen.size(), 1u);
    const console::Screen& screen = v.backend.seen.front();
    // Banner row: three NUL cells, the notice, four NUL cells, all in 0x0F.
    EXPECT_EQ(row_text(screen, 0), std::string(3, '\0') + notice + std::string(4, '\0'));
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(screen.cell(0, column).attribute, 0x0F) << column;
    }
    // Line 0 holds only the opening colour: row 1 is empty.
    EXPECT_EQ(row_text(screen, 1), std::string(80, ' '));
    EXPECT_EQ(row_text(screen, 2), padded("Inverse then normal"));
    EXPECT_EQ(screen.cell(2, 0).attribute, 0x70);
    EXPECT_EQ(screen.cell(2, 6).attribute, 0x70);
    EXPECT_EQ(screen.cell(2, 7).attribute, 0x07);
    EXPECT_EQ(row_text(screen, 3), std::string(80, ' '));  // the section marker alone
    EXPECT_EQ(row_text(screen, 4), padded("Section one"));
    for (int row = 5; row <= 23; ++row) {
        EXPECT_EQ(row_text(screen, row), std::string(80, ' ')) << row;
        EXPECT_EQ(screen.cell(row, 0).attribute, 0x07) << row;
    }
    EXPECT_EQ(row_text(screen, 24), start_status);
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(screen.cell(24, column).attribute, 0x0F) << column;
    }
    EXPECT_EQ(screen.get_cursor(), (Position{24, 79}));
}

// Escape blanks the status row in 0x07, leaves the banner and the lines on
// the screen, parks the cursor at row 23, column 0, and ends the program.
TEST(StartScreen, EscapeBlanksTheStatusRowAndEnds) {
    RecordedViewer v(fixture);
    viewer::run_viewer(v.viewer);

    ASSERT_EQ(v.backend.seen.size(), 1u);  // the Escape that ended it was the first key
    EXPECT_TRUE(v.backend.terminated);
    const console::Screen& before = v.backend.seen.front();
    const console::Screen& after = v.console.screen();
    for (int row = 0; row <= 23; ++row) {
        for (int column = 0; column < 80; ++column) {
            EXPECT_EQ(after.cell(row, column), before.cell(row, column)) << row << "," << column;
        }
    }
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(after.cell(24, column), (console::Cell{' ', 0x07})) << column;
    }
    EXPECT_EQ(v.backend.final_cursor, (Position{23, 0}));
}

TEST(StartScreen, EscapeThroughTheHarness) {
    ViewerHarness harness(fixture);
    harness.run({});
    EXPECT_TRUE(harness.backend.terminated());
    EXPECT_EQ(harness.row_text(24), std::string(80, ' '));
    EXPECT_EQ(harness.attribute(24, 0), 0x07);
    EXPECT_EQ(harness.screen().get_cursor(), (Position{23, 0}));
    EXPECT_EQ(harness.row_text(2), padded("Inverse then normal"));
}

// The opening colour is applied before the window is blanked, and only when
// the text opens with a tilde and two hexadecimal digits.
TEST(StartScreen, AppliesTheOpeningColourBeforeBlankingTheWindow) {
    struct Case {
        const char* text;
        std::uint8_t window;  // the blank window's attribute
    };
    const Case cases[] = {
        {"~1E\nx\n", 0x1E}, {"~1e\nx\n", 0x1E}, {"~70x\n", 0x70},  {"~~1E\nx\n", 0x07},
        {"~#1\nx\n", 0x07}, {"#1E\nx\n", 0x07}, {"~1\nx\n", 0x07}, {"~1G\nx\n", 0x07},
    };
    for (const Case& c : cases) {
        RecordedViewer v(c.text);
        viewer::run_viewer(v.viewer);
        ASSERT_GE(v.backend.seen.size(), 1u);
        EXPECT_EQ(v.backend.seen.front().cell(23, 0).attribute, c.window) << c.text;
        EXPECT_EQ(v.backend.seen.front().cell(23, 79).attribute, c.window) << c.text;
    }
}

// Each re-entry point runs on into the next: the cells written before the
// loop waits for a key tell how far back it started. The document draws 3 + 2
// cells; a full redraw adds 23 x 80 blanks, 80 banner cells and 80 status cells.
TEST(MainLoop, EachReEntryPointRunsOnIntoTheNext) {
    struct Case {
        viewer::ReEntry point;
        std::uint64_t cells;
        std::uint8_t window;  // the attribute the window is blanked in, if it is
    };
    const Case cases[] = {
        {viewer::ReEntry::recolour_and_redraw, 23 * 80 + 80 + 5 + 80, 0x07},
        {viewer::ReEntry::full_redraw, 23 * 80 + 80 + 5 + 80, 0x70},
        {viewer::ReEntry::status_only, 80, 0x07},
        {viewer::ReEntry::key_only, 0, 0x07},
    };
    for (const Case& c : cases) {
        RecordedViewer v("~07\nabc\nde\n");
        v.viewer.state.current_attribute = 0x70;
        const viewer::ReEntry next = viewer::resume_at(v.viewer, c.point);
        EXPECT_EQ(next, viewer::ReEntry::quit);  // the scripted Escape
        ASSERT_EQ(v.backend.seen.size(), 1u);
        const console::Screen& screen = v.backend.seen.front();
        EXPECT_EQ(screen.cells_written(), c.cells) << static_cast<int>(c.point);
        EXPECT_EQ(screen.cell(23, 0).attribute, c.window) << static_cast<int>(c.point);
    }
}

struct KeyCase {
    Key key;
    viewer::Handler handler;
    std::uint8_t section_character;
};

void PrintTo(const KeyCase& key_case, std::ostream* out) {
    *out << "scan " << int{key_case.key.scan_code} << ", character "
         << static_cast<std::uint32_t>(key_case.key.character) << " -> section "
         << int{key_case.section_character};
}

class KeyReader : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyReader, MapsTheScanCodeToItsCommand) {
    ViewerHarness harness("a\n");
    harness.backend.add(GetParam().key);
    const viewer::Command& command = viewer::key_reader(harness.viewer);
    EXPECT_EQ(command.run.handler, GetParam().handler);
    EXPECT_EQ(command.run.section_character, GetParam().section_character);
    EXPECT_EQ(harness.backend.cells_written_at_read().size(), 1u);  // one key read
}

std::vector<KeyCase> key_cases() {
    using viewer::without_section;
    std::vector<KeyCase> cases;
    // Only the scan code counts, whatever the character (letters in either
    // case, with Ctrl or Alt, keypad digits).
    const std::pair<std::uint8_t, viewer::Handler> commands[] = {
        {0x4B, without_section<viewer::shift_left>},
        {0x4D, without_section<viewer::shift_right>},
        {0x47, without_section<viewer::go_home>},
        {0x4F, without_section<viewer::go_end>},
        {0x01, without_section<viewer::quit_command>},
        {0x49, without_section<viewer::page_up>},
        {0x51, without_section<viewer::page_down>},
        {0x50, without_section<viewer::line_down>},
        {0x48, without_section<viewer::line_up>},
        {0x14, without_section<viewer::write_command>},
        {0x21, without_section<viewer::find_command>},
        {0x2E, without_section<viewer::continue_command>},
        {0x31, without_section<viewer::go_to_line>},
    };
    for (const auto& [scan_code, handler] : commands) {
        cases.push_back({Key{scan_code, 0}, handler, 0});
    }
    const viewer::Handler quit = without_section<viewer::quit_command>;
    cases.push_back({Key{0x01, 0x1B}, quit, 0});  // Escape with its character
    cases.push_back({Key{0x48, '8'}, without_section<viewer::line_up>, 0});  // keypad 8, Num Lock
    const viewer::Handler write = without_section<viewer::write_command>;
    cases.push_back({Key{0x14, 'T'}, write, 0});
    cases.push_back({Key{0x14, 't'}, write, 0});
    cases.push_back({Key{0x14, 0x14}, write, 0});                                  // Ctrl+T
    cases.push_back({Key{0x21, 0x06}, without_section<viewer::find_command>, 0});  // Ctrl+F
    cases.push_back({Key{0x2E, 'C'}, without_section<viewer::continue_command>, 0});
    cases.push_back({Key{0x31, 'n'}, without_section<viewer::go_to_line>, 0});
    for (int number = 1; number <= 9; ++number) {
        cases.push_back({test_support::function_key(number), viewer::section_jump,
                         static_cast<std::uint8_t>('0' + number)});
    }
    cases.push_back({test_support::key_f10, viewer::section_jump, '0'});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllCommandKeys, KeyReader, testing::ValuesIn(key_cases()),
                         [](const testing::TestParamInfo<KeyCase>& param_info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "Scan%02XChar%02X",
                                           param_info.param.key.scan_code,
                                           param_info.param.key.character);
                             return std::string(name);
                         });

const std::vector<Key> ignored_keys = {
    Key{0x54, 0},     // Shift+F1
    Key{0x1C, 0x0D},  // Enter
    Key{0x39, ' '},   // space
    test_support::typed('a'),
    test_support::typed('Z'),
    test_support::typed('q'),
    test_support::typed('1'),
    Key{0x52, 0},     // Insert
    Key{0x53, 0},     // Delete
    Key{0x0E, 0x08},  // Backspace
    Key{0x45, 0},     // Num Lock, just past F10
    Key{0x3A, 0},     // Caps Lock, just before F1
    Key{0x85, 0},     // F11
};

TEST(KeyReader, SkipsKeysThatAreNoCommand) {
    ViewerHarness harness("a\n");
    for (const Key& key : ignored_keys) {
        harness.backend.add(key);
    }
    harness.backend.add(test_support::key_n);
    const viewer::Command& command = viewer::key_reader(harness.viewer);
    EXPECT_EQ(command.run.handler, viewer::without_section<viewer::go_to_line>);
    EXPECT_EQ(harness.backend.cells_written_at_read().size(), ignored_keys.size() + 1);
}

// In the running viewer an ignored key draws nothing: no cell is written
// between reading it and reading the next key.
TEST(KeyReader, IgnoredKeysRedrawNothing) {
    ViewerHarness harness(fixture);
    harness.run(ignored_keys);
    ASSERT_EQ(harness.backend.cells_written_at_read().size(), ignored_keys.size() + 1);
    for (std::size_t n = 0; n < ignored_keys.size(); ++n) {
        EXPECT_EQ(harness.backend.cells_written_after_read(n), 0u) << "key " << n;
    }
    EXPECT_TRUE(harness.backend.terminated());
}

}  // namespace
