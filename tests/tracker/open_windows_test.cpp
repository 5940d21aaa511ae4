// Every window of the list screen as an open window: a new size paints the
// list again for that size and the window again over it, and a press of the
// mouse outside a window with a frame leaves it as Esc does.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/tracker/list_screen_harness.h"

namespace {

using tracker_test::key_enter;
using tracker_test::key_f1;
using tracker_test::key_f10;
using tracker_test::key_f2;
using tracker_test::key_right;

constexpr console::Key key_f5{0x3F, 0};
constexpr console::Key key_f6{0x40, 0};
constexpr console::Key key_f7{0x41, 0};
constexpr console::Key key_f8{0x42, 0};
constexpr console::Key key_delete{0x53, 0};
constexpr console::Key key_space{0x39, ' '};
constexpr console::Key key_d{0x20, 'd'};
constexpr console::ScreenSize larger{30, 100};

struct WindowCase {
    const char* name;
    std::vector<console::Key> opening;
    std::string shown;  // text only the open window shows
    // A framed window leaves the list's key line showing; one filling the
    // screen covers it.
    bool framed;
};

void PrintTo(const WindowCase& window, std::ostream* out) {
    *out << window.name;
}

// The list run with `script`; the screen when the script ran out.
std::string run_script(tracker_test::ListScreenHarness& harness,
                       const std::function<void(tracker_test::FirstEndBackend&)>& script) {
    tracker_test::FirstEndBackend backend;
    script(backend);
    console::Console console(backend, harness.files);
    tracker::ListScreen screen(console, tracker::TaskStore::open(harness.path, tracker_test::today),
                               tracker_test::today, harness.settings);
    screen.run();
    harness.shown = backend.first_end;
    return harness.screen_text();
}

console::Event left_press(int row, int column) {
    return console::Event::of(console::Mouse{console::Mouse::Action::press,
                                             console::Mouse::Button::left, row, column, 0});
}

class OpenWindows : public testing::TestWithParam<WindowCase> {
protected:
    OpenWindows() { harness.add("Water the plants", 5, "HOME"); }

    // The keys that open the window, then a new size, then `after`.
    std::string run(const std::vector<console::Event>& after,
                    std::optional<console::ScreenSize> size = std::nullopt) {
        return run_script(harness, [&](tracker_test::FirstEndBackend& backend) {
            for (const console::Key key : GetParam().opening) {
                backend.add(key);
            }
            if (size) {
                backend.add_resize(*size);
            }
            for (const console::Event& event : after) {
                backend.add(event);
            }
        });
    }

    tracker_test::ListScreenHarness harness;
};

TEST_P(OpenWindows, ANewSizePaintsTheListAndTheWindowAgain) {
    const std::string before = run({});
    ASSERT_NE(before.find(GetParam().shown), std::string::npos) << before;
    const std::string after = run({}, larger);
    EXPECT_EQ(harness.shown.rows(), larger.rows);
    // The list, painted for the new size, wiped the window: it shows only if
    // it painted itself again.
    EXPECT_NE(after.find(GetParam().shown), std::string::npos) << after;
    if (GetParam().framed) {
        EXPECT_NE(harness.row(larger.rows - 1).find("F1 Help"), std::string::npos) << after;
        EXPECT_NE(harness.row(larger.rows - 1).find("F10 Menu"), std::string::npos) << after;
    }
}

class FramedWindows : public OpenWindows {};

TEST_P(FramedWindows, APressOutsideLeavesIt) {
    const console::Mouse outside{console::Mouse::Action::press, console::Mouse::Button::left, 2, 0,
                                 0};
    const std::string after = run({console::Event::of(outside)});
    EXPECT_EQ(after.find(GetParam().shown), std::string::npos) << after;
}

const std::vector<WindowCase> framed_windows = {
    WindowCase{"task_form", {key_f2}, "Add a task", true},
    WindowCase{"sort_form", {key_f5}, "Sort the list", true},
    WindowCase{"filter_form", {key_f6}, "Filter the list", true},
    WindowCase{"categories", {key_f6, key_space}, " Space Enter Esc F1 ", true},
    WindowCase{"help", {key_f1}, "Keys of", true},
    WindowCase{"question", {key_delete}, "Delete \"Water the plants\"?", true},
    WindowCase{"report_menu", {key_f8}, "Design a report...", true},
    WindowCase{"choice_form", {key_f8, key_enter}, "the screen", true},
    WindowCase{"list_choice",
               {key_f10, key_right, key_right, key_right, key_right, key_right, key_d},
               "Date format",
               true},
};
const std::vector<WindowCase> full_screen_windows = {
    WindowCase{"report_pager", {key_f8, key_enter, key_enter}, "Line 1 of", false},
    WindowCase{"notes", {key_f7}, "Notes: Water the plants", false},
};

std::string name_of(const testing::TestParamInfo<WindowCase>& window) {
    return window.param.name;
}

INSTANTIATE_TEST_SUITE_P(Framed, OpenWindows, testing::ValuesIn(framed_windows), name_of);
INSTANTIATE_TEST_SUITE_P(FullScreen, OpenWindows, testing::ValuesIn(full_screen_windows), name_of);
INSTANTIATE_TEST_SUITE_P(Framed, FramedWindows, testing::ValuesIn(framed_windows), name_of);

}  // namespace

// The notes window's key line: a click on a label runs that key's command;
// one past the labels does nothing.
struct LabelCase {
    int column;
    std::string shown;  // on the screen afterwards
};

class NotesKeyLine : public testing::TestWithParam<LabelCase> {};

TEST_P(NotesKeyLine, AClickOnALabelActsAsItsKey) {
    tracker_test::ListScreenHarness harness;
    harness.add("Call the roofer");
    const std::string after = run_script(harness, [](tracker_test::FirstEndBackend& backend) {
        backend.add(key_f7);
        backend.add(left_press(24, GetParam().column));
    });
    EXPECT_NE(after.find(GetParam().shown), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(Labels, NotesKeyLine,
                         testing::Values(LabelCase{0, "Notes keys"},
                                         LabelCase{9, "Move to the block's end and press F3 again"},
                                         LabelCase{25, "Find:"}, LabelCase{42, "Replace:"},
                                         LabelCase{79, "F1 Help F3 Mark"}));
