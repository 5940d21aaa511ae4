// The built taskwright in a pseudo-terminal on a task file of 100,000 tasks
// (the store benchmark's generated file): time to the first full screen,
// PgDn, End, adding a task through the form, and the peak memory; then, on a
// copy of the file, the sort and filter keys: a new sort order, a new filter,
// a saved filter called back, a text filter typed, and the next start with
// them restored. Prints figures; asserts nothing.
//
//   taskwright_benchmark [FOLDER]   FOLDER/BENCH100K.TSK, generated when missing

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tracker/store/task_store.h"
#include "tracker/view/view_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// From `start` to the last output before the screen settled (the settling
// wait itself not counted).
double until_last_output(const e2e::TerminalSession& program, Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(program.last_output_time() - start).count();
}

// Presses a key and waits until the screen has settled; the time it took.
double timed_key(e2e::TerminalSession& program, const char* key) {
    const auto start = Clock::now();
    program.press(key);
    program.wait_idle();
    return until_last_output(program, start);
}

// Presses the keys one after another, each to a settled screen.
void keys_settled(e2e::TerminalSession& program, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        program.press(key);
        program.wait_idle();
    }
}

bool measure_view_keys(const std::filesystem::path& file) {
    const auto copy = file.parent_path() / "VIEW100K.TSK";
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    {
        // The copy starts in the file's own order, no filter saved.
        const auto store = tracker::TaskStore::open(copy, tracker::today_local());
        tracker::write_sort(*store, tracker::default_sort());
        tracker::write_filter(*store, {});
        tracker::write_saved_filters(*store, {});
    }
    std::printf("sort and filter on a copy, %s:\n", copy.c_str());
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        e2e::TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {copy.string()});
        if (!program.wait_for_text(24, "F10 Menu") || !program.wait_idle()) {
            std::fprintf(stderr, "taskwright_benchmark: no first screen\n%s",
                         program.dump().c_str());
            return false;
        }
        const double first_screen = until_last_output(program, start);
        keys_settled(program, {"F5", "Left"});  // Priority -> Text
        const double sort_text = timed_key(program, "Enter");
        keys_settled(program, {"F5", "Left"});  // Text -> Category
        const double sort_category = timed_key(program, "Enter");
        // The first category in the list, priority 3 or higher.
        keys_settled(program, {"F6", "Space", "Space", "Enter", "Down", "Down", "Down", "Down",
                               "Down", "Space", "Tab", "3"});
        const double filter = timed_key(program, "Enter");
        keys_settled(program, {"Alt+s"});
        program.send("Urgent");
        program.wait_idle();
        keys_settled(program, {"Enter"});
        const double show_all = timed_key(program, "Alt+a");
        keys_settled(program, {"F6"});
        const double saved = timed_key(program, "1");
        const double end = timed_key(program, "End");
        const double page_up = timed_key(program, "PgUp");
        keys_settled(program, {"F6", "Up", "Up", "Up"});
        double slowest_letter = 0;
        for (const char* letter : {"p", "l", "u", "m", "b", "e", "r"}) {
            slowest_letter = std::max(slowest_letter, timed_key(program, letter));
        }
        const double phrase = timed_key(program, "Enter");
        const double done = timed_key(program, "F4");
        program.press("Alt+x");
        const auto status = program.wait_exit();
        std::printf(
            "  run %d: first screen %.1f ms, sort by text %.1f ms, by category %.1f ms, "
            "filter %.1f ms, all tasks %.1f ms, saved filter (F6 1) %.1f ms, End %.1f ms, "
            "PgUp %.1f ms, phrase letter (slowest) %.1f ms, phrase applied %.1f ms, "
            "F4 on the filtered list %.1f ms, peak memory %.1f MB\n",
            run + 1, first_screen, sort_text, sort_category, filter, show_all, saved, end, page_up,
            slowest_letter, phrase, done,
            status ? static_cast<double>(status->max_resident_kib) / 1024.0 : 0.0);
    }
    std::printf(
        "  (runs 2 and 3 start with the sort and the text filter the run before left)\n"
        "goal: a sort or filter change within 50 ms\n");
    return true;
}

}  // namespace

// Bytes and time per key in a window of `rows` by `columns`: Down and PgDn
// in turn, 20 presses each, the median bytes and time of each key.
bool measure_window(const std::filesystem::path& file, int rows, int columns) {
    e2e::TerminalSession program(TASKWRIGHT_BINARY, rows, columns, {file.string()});
    if (!program.wait_for_text(rows - 1, "F10 Menu") || !program.wait_idle()) {
        std::fprintf(stderr, "taskwright_benchmark: no first screen at %dx%d\n%s", columns, rows,
                     program.dump().c_str());
        return false;
    }
    std::printf("  %dx%d: first screen %zu bytes", columns, rows, program.bytes_received());
    for (const char* key : {"Down", "PgDn"}) {
        std::vector<std::size_t> bytes;
        std::vector<double> times;
        for (int press = 0; press < 20; ++press) {
            const std::size_t before = program.bytes_received();
            times.push_back(timed_key(program, key));
            bytes.push_back(program.bytes_received() - before);
        }
        std::sort(bytes.begin(), bytes.end());
        std::sort(times.begin(), times.end());
        std::printf(", %s %zu bytes %.2f ms", key, bytes[bytes.size() / 2],
                    times[times.size() / 2]);
    }
    std::printf(" (medians of 20)\n");
    program.press("Alt+x");
    program.wait_exit();
    return true;
}

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const auto file = folder / "BENCH100K.TSK";
    if (!std::filesystem::exists(file)) {
        const std::string generate = std::string(TASK_STORE_BENCHMARK) + " " + folder.string();
        if (std::system(generate.c_str()) != 0) {
            std::fprintf(stderr, "taskwright_benchmark: cannot generate %s\n", file.c_str());
            return 1;
        }
    }
    std::printf("taskwright on %s (100,000 tasks), in a pseudo-terminal:\n", file.c_str());
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        e2e::TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file.string()});
        if (!program.wait_for_text(24, "F10 Menu") || !program.wait_idle()) {
            std::fprintf(stderr, "taskwright_benchmark: no first screen\n%s",
                         program.dump().c_str());
            return 1;
        }
        const double first_screen = until_last_output(program, start);
        const double page_down = timed_key(program, "PgDn");
        const double end = timed_key(program, "End");
        const double home = timed_key(program, "Home");
        const double form = timed_key(program, "F2");
        program.send("Benchmark task");
        program.wait_idle();
        const double add = timed_key(program, "Enter");
        program.press("Delete");
        program.wait_idle();
        program.press("y");  // the added task is selected: the file stays as generated
        program.wait_idle();
        program.press("Alt+x");
        const auto status = program.wait_exit();
        std::printf(
            "  run %d: first screen %.1f ms, PgDn %.1f ms, End %.1f ms, Home %.1f ms, "
            "form %.1f ms, add %.1f ms, peak memory %.1f MB\n",
            run + 1, first_screen, page_down, end, home, form, add,
            status ? static_cast<double>(status->max_resident_kib) / 1024.0 : 0.0);
    }
    std::printf(
        "goal: first screen within 100 ms, each key within 10 ms, under 20 MB; the\n"
        "catalog's promise: 2,000 tasks, a start in under three seconds\n");
    std::printf("bytes and time per key by window size:\n");
    if (!measure_window(file, 25, 80) || !measure_window(file, 60, 200)) {
        return 1;
    }
    return measure_view_keys(file) ? 0 : 1;
}
