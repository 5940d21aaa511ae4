// A window's loop over the console: what it hands the window, and how the
// open windows paint themselves again when the terminal's window changes size.

#include "console/modal_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/keys/double_click.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_backend.h"

namespace {

using console::Event;
using console::Modal;

const console::Mouse click{console::Mouse::Action::press, console::Mouse::Button::left, 5, 7, 0};

// A list at the bottom (painted over the whole screen) and a box in the
// middle, each noting when it paints and at which size.
struct TwoWindows : testing::Test {
    test_support::ScriptedBackend backend{console::ScreenSize{25, 80}};
    test_support::MemoryFiles files;
    std::vector<std::string> painted;

    void paint(console::Console& console, const char* name) {
        painted.push_back(std::string(name) + " " + std::to_string(console.rows()) + "x" +
                          std::to_string(console.columns()));
    }
};

TEST_F(TwoWindows, KeysAndMouseReachTheWindowUntilItCloses) {
    backend.add(Event::of(console::Key{0x1E, 'a'}));
    backend.add(Event::of(click));
    backend.add(console::escape_key);
    backend.add(Event::of(console::Key{0x30, 'b'}));  // not the window's
    console::Console console(backend, files);
    std::vector<Event> handed;
    console::run_modal(
        console, [&] { paint(console, "box"); },
        [&](const Event& event) {
            handed.push_back(event);
            return event.is_key(console::escape_key) ? Modal::close : Modal::stay;
        });
    EXPECT_EQ(handed, (std::vector<Event>{Event::of(console::Key{0x1E, 'a'}), Event::of(click),
                                          Event::of(console::escape_key)}));
    // Painted before each read.
    EXPECT_EQ(painted, (std::vector<std::string>(3, "box 25x80")));
}

TEST_F(TwoWindows, ANewSizePaintsEveryOpenWindowBottomUpWithoutTellingTheWindow) {
    backend.add_resize(console::ScreenSize{40, 100});
    backend.add(console::escape_key);
    console::Console console(backend, files);
    const console::OpenWindow list(console, [&] { paint(console, "list"); });
    int handled = 0;
    console::run_modal(
        console, [&] { paint(console, "box"); },
        [&](const Event&) {
            ++handled;
            return Modal::close;
        });
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(painted, (std::vector<std::string>{"box 25x80", "list 40x100", "box 40x100"}));
}

// A window that reads keys alone still paints the open windows again on a new
// size; mouse reports pass it by.
TEST_F(TwoWindows, AKeyReaderRepaintsTheOpenWindowsOnANewSize) {
    backend.add(Event::of(click));
    backend.add_resize(console::ScreenSize{30, 90});
    backend.add(console::Key{0x1E, 'a'});
    console::Console console(backend, files);
    const console::OpenWindow list(console, [&] { paint(console, "list"); });
    {
        const console::OpenWindow box(console, [&] { paint(console, "box"); });
        EXPECT_EQ(console.read_key(), (console::Key{0x1E, 'a'}));
    }
    EXPECT_EQ(painted, (std::vector<std::string>{"list 30x90", "box 30x90"}));
    // Once closed, a window is painted no more.
    painted.clear();
    console.repaint_windows();
    EXPECT_EQ(painted, (std::vector<std::string>{"list 30x90"}));
}

// A press outside a window with a box leaves it as Escape would; inside, or a
// release, it is the window's.
TEST_F(TwoWindows, APressOutsideTheWindowIsEscape) {
    const console::Box box{4, 6, 10, 40};
    const console::Mouse inside = click;
    console::Mouse release_outside = click;
    release_outside.action = console::Mouse::Action::release;
    release_outside.row = 20;
    console::Mouse outside = click;
    outside.column = 41;
    backend.add(Event::of(inside));
    backend.add(Event::of(release_outside));
    backend.add(Event::of(outside));
    backend.add(Event::of(outside));
    backend.add(console::Key{0x1E, 'a'});
    console::Console console(backend, files);
    std::vector<Event> handed;
    console::run_modal(
        console, [] {},
        [&](const Event& event) {
            handed.push_back(event);
            return event.is_key(console::escape_key) ? Modal::close : Modal::stay;
        },
        box);
    EXPECT_EQ(handed, (std::vector<Event>{Event::of(inside), Event::of(release_outside),
                                          Event::of(console::escape_key)}));
    // A window that reads keys alone.
    const console::OpenWindow form(
        console, [] {}, box);
    EXPECT_EQ(console.read_key(), console::escape_key);
    EXPECT_EQ(console.read_key(), (console::Key{0x1E, 'a'}));
}

TEST(DoubleClick, TheSecondPressOnTheSameCellInTimeIsADoubleClick) {
    using Clock = console::DoubleClick::Clock;
    const Clock::time_point start{};
    const auto later = [&](int milliseconds) {
        return start + std::chrono::milliseconds(milliseconds);
    };
    console::Mouse elsewhere = click;
    elsewhere.column += 1;
    console::Mouse right = click;
    right.button = console::Mouse::Button::right;
    console::DoubleClick clicks;
    EXPECT_FALSE(clicks.press(click, later(0)));
    EXPECT_TRUE(clicks.press(click, later(300)));
    EXPECT_FALSE(clicks.press(click, later(400)));   // a third starts afresh
    EXPECT_FALSE(clicks.press(click, later(1000)));  // too late
    EXPECT_FALSE(clicks.press(elsewhere, later(1100)));
    EXPECT_FALSE(clicks.press(right, later(1200)));
    EXPECT_TRUE(clicks.press(right, later(1200) + console::DoubleClick::interval));
}

// Once the input has ended the loop ends, whatever the window makes of it.
TEST_F(TwoWindows, TheLoopEndsWithTheInput) {
    console::Console console(backend, files);
    int handled = 0;
    console::run_modal(
        console, [] {},
        [&](const Event&) {
            ++handled;
            return Modal::stay;
        });
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(console.input_ended());
}

}  // namespace
