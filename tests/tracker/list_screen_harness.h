#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys/key_decoder.h"
#include "console/process/child_program.h"
#include "console/text/utf8.h"
#include "tests/support/key_lists.h"
#include "tests/support/memory_files.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_backend.h"
#include "tests/support/temporary_directory.h"
#include "tracker/screens/list_screen.h"
#include "tracker/store/task_store.h"

namespace tracker_test {

inline constexpr tracker::Date today{1986, 3, 13};  // a Thursday

inline constexpr console::Key key_f2{0x3C, 0};
inline constexpr console::Key key_f3{0x3D, 0};
inline constexpr console::Key key_f4{0x3E, 0};
inline constexpr console::Key key_f10{0x44, 0};
inline constexpr console::Key key_f1{0x3B, 0};
inline constexpr console::Key key_tab{0x0F, 0x09};
inline constexpr console::Key key_shift_tab{0x0F, 0};
inline constexpr console::Key key_up{0x48, 0};
inline constexpr console::Key key_down{0x50, 0};
inline constexpr console::Key key_left{0x4B, 0};
inline constexpr console::Key key_right{0x4D, 0};
inline constexpr console::Key key_home{0x47, 0};
inline constexpr console::Key key_end{0x4F, 0};
inline constexpr console::Key key_page_down{0x51, 0};
inline constexpr console::Key key_delete{0x53, 0};
inline constexpr console::Key key_enter{0x1C, 0x0D};
inline constexpr console::Key key_escape{0x01, 0x1B};
inline constexpr console::Key key_backspace{0x0E, 0x08};
inline constexpr console::Key key_alt_x{0x2D, 0};
inline constexpr console::Key key_alt_f{0x21, 0};

// Scripted keys; keeps the screen as it stood at the first read past the
// script, before the Escapes answered there wind up any window.
class FirstEndBackend : public test_support::ScriptedBackend {
public:
    FirstEndBackend() = default;
    explicit FirstEndBackend(console::ScreenSize size) : ScriptedBackend(size) {}

    console::Event read_event(console::Screen& screen,
                              std::optional<std::chrono::milliseconds> wait) override {
        if (before_read) {
            before_read(reads_++);
        }
        const int before = reads_past_script();
        const console::Event event = ScriptedBackend::read_event(screen, wait);
        if (before == 0 && reads_past_script() == 1) {
            first_end = screen;
        }
        return event;
    }
    // Other programs run for real, on the test's own standard streams.
    console::ProgramEnd run_program(console::Screen& /*screen*/,
                                    const console::ProgramRun& run) override {
        return console::run_child(run);
    }
    console::Screen first_end;
    // Called before each read with its number (from 0), as another program
    // would act meanwhile.
    std::function<void(int)> before_read;

private:
    int reads_ = 0;
};

// The task list on a task file in a fresh folder, an in-memory screen and
// scripted keys; the run ends where the script does.
class ListScreenHarness {
public:
    ListScreenHarness() : path(folder / "HOME.TSK") {}

    tracker::TaskStore& store() {
        if (!store_) {
            store_ = tracker::TaskStore::open(path, today);
        }
        return *store_;
    }
    tracker::Task add(std::string text, int priority = 5, std::string category = "",
                      std::optional<tracker::Date> due = {}) {
        tracker::Task task;
        task.text = std::move(text);
        task.priority = priority;
        task.category = std::move(category);
        task.due = due;
        return store().add(task);
    }

    // Runs the list with these keys; the screen as it stood when the keys ran out.
    void run(const std::vector<console::Key>& keys) {
        std::vector<console::Event> events;
        for (const console::Key key : keys) {
            events.push_back(console::Event::of(key));
        }
        run_events(events);
    }
    // The same with any events: a time-out lets a count go on by a slice.
    void run_events(const std::vector<console::Event>& events,
                    const std::function<void(int)>& before_read = {}) {
        FirstEndBackend backend;
        for (const console::Event& event : events) {
            backend.add(event);
        }
        backend.before_read = before_read;
        console::Console console(backend, files);
        tracker::ListScreen screen(console, tracker::TaskStore::open(path, today), today, settings);
        if (count_slice != 0) {
            screen.count_in_slices_of(count_slice);
        }
        screen.run();
        shown = backend.first_end;
        terminated = backend.terminated();
    }

    std::string row(int number) const { return test_support::screen_row_text(shown, number); }
    std::string screen_text() const {
        std::string text;
        for (int r = 0; r < shown.rows(); ++r) {
            text += row(r) + "\n";
        }
        return text;
    }
    // The rows of the list holding `text`.
    int row_of(const std::string& text) const {
        for (int r = 0; r < shown.rows(); ++r) {
            if (row(r).find(text) != std::string::npos) {
                return r;
            }
        }
        return -1;
    }

    std::vector<tracker::Task> tasks() { return store().all_tasks(); }

    test_support::TemporaryDirectory folder;
    std::string path;
    test_support::MemoryFiles files;
    tracker::Settings settings;
    std::size_t count_slice = 0;  // ids counted between looks for a key; 0: the screen's own
    console::Screen shown;
    bool terminated = false;

private:
    std::unique_ptr<tracker::TaskStore> store_;
};

// Each character of the UTF-8 text as the key that types it: the PC's key
// for ASCII, the character alone for the rest, as the key decoder gives them.
inline std::vector<console::Key> typed(const std::string& text) {
    std::vector<console::Key> keys;
    for (std::size_t at = 0; at < text.size();) {
        char32_t character = 0;
        at += console::decode_utf8(text, at, character);
        keys.push_back(character < 0x80
                           ? console::printable_key(static_cast<std::uint8_t>(character))
                           : console::Key{0, character});
    }
    return keys;
}

}  // namespace tracker_test
