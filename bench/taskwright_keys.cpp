/*
 * Drives Taskwright in a pseudo-terminal and reports what each action costs in bytes and
 * milliseconds. print_taskwright_keys writes a CSV, lets the program import it into a task file,
 * then has run_once start a new program at 80x25 and at 200x60, five times over. Each run appends
 * one sample per action to that window's figures, indexed as in names, and the medians are taken
 * once all runs are through. The first step that fails ends the measurement with false, before any
 * row of figures is printed.
 */
#include "bench/taskwright_keys.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int tasks = 2000;
constexpr int runs = 5;

// Texts of 10 to 70 characters from a few words, ten categories, some done
// and some due: the same file on every run.
void write_tasks_csv(const fs::path& csv) {
    constexpr std::array<const char*, 12> words = {"call",    "the",   "plumber", "about",
                                                   "invoice", "for",   "garden",  "review",
                                                   "draft",   "order", "paper",   "meeting"};
    constexpr std::array<const char*, 10> categories = {
        "HOME", "WORK", "GARDEN", "SHOP", "CAR", "TAX", "CLUB", "HEALTH", "TRAVEL", "BOOKS"};
    std::ofstream out(csv, std::ios::binary);
    out << "text,priority,category,due,done\n";
    // A fixed seed with unsigned wraparound repeats the same sequence, so the order of the calls
    // to next decides the file: an added or moved call changes what follows it.
    unsigned state = 12345;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper ones are used.
        // The range must not be zero.
        return (state >> 16) % range;
    };
    for (int task = 0; task < tasks; ++task) {
        std::string text = "Task " + std::to_string(task + 1);
        // next(61) gives 0 to 60, so the length is 10 to 70. The longest prefix, "Task 2000", has
        // 9 characters, so at least one word is added.
        const unsigned length = 10 + next(61);
        while (text.size() < length) {
            text += ' ';
            text += words[next(words.size())];
        }
        // The loop has reached the length, so this only cuts, perhaps in the middle of a word.
        // With length 10, "Task 2000 call" becomes "Task 2000 " and, once the space is gone, 9
        // characters.
        text.resize(length);
        while (text.back() == ' ') {
            text.pop_back();
        }
        const unsigned day = 1 + next(28);
        // About half the tasks are due. Months stay at one digit and days stop at 28, so the date
        // exists in every month: month 3 and day 5 give 2027-03-05.
        const std::string due = next(2) == 0 ? "2027-0" + std::to_string(1 + next(9)) +
                                                   (day < 10 ? "-0" : "-") + std::to_string(day)
                                             : "";
        // Three draws in ten mark the task done, on day 10 to 27, which needs no padding.
        const std::string done = next(10) < 3 ? "2026-11-" + std::to_string(10 + next(18)) : "";
        out << '"' << text << "\"," << 1 + next(9) << ',' << categories[next(categories.size())]
            << ',' << due << ',' << done << '\n';
    }
}

double milliseconds_since(const e2e::TerminalSession& program, Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(program.last_output_time() - start).count();
}

struct Figure {
    std::vector<std::size_t> bytes;
    std::vector<double> times;
};

// Takes a copy, so sorting leaves the samples in run order. An empty list gives zero.
template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

// One key (or typed text ending in a key) to a settled screen: its bytes
// and the time to its last output.
bool measure_key(e2e::TerminalSession& program, const std::string& input, Figure& figure) {
    const std::size_t before = program.bytes_received();
    const auto start = Clock::now();
    program.send(input);
    if (!program.wait_idle()) {
        return false;
    }
    // Recorded only after the screen settled, so a failed key leaves no sample in either list.
    figure.bytes.push_back(program.bytes_received() - before);
    figure.times.push_back(milliseconds_since(program, start));
    return true;
}

bool settle(e2e::TerminalSession& program, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        program.press(key);
        if (!program.wait_idle()) {
            return false;
        }
    }
    return true;
}

// The position of each name is the index run_once writes to in figures; the two change together.
constexpr std::array<const char*, 6> names = {"start",           "Down",          "PgDn", "End",
                                              "filter (a word)", "task form (F2)"};

// One run in a window of `rows` by `columns`, each key once, in turn.
bool run_once(const std::string& taskwright, const fs::path& file, int rows, int columns,
              std::array<Figure, names.size()>& figures) {
    const auto start = Clock::now();
    e2e::TerminalSession program(taskwright, rows, columns, {file.string()});
    if (!program.wait_for_text(rows - 1, "F10 Menu") || !program.wait_idle()) {
        std::fprintf(stderr, "taskwright: no first screen at %dx%d\n%s", columns, rows,
                     program.dump().c_str());
        return false;
    }
    figures[0].bytes.push_back(program.bytes_received());
    figures[0].times.push_back(milliseconds_since(program, start));
    // The chain runs strictly in order and stops at the first failure. Typing the word is not
    // measured, only the Enter that applies it. Alt+a then brings all tasks back, so the filter is
    // not left on for the form or for the next run on the same file.
    const bool answered =
        measure_key(program, e2e::key_bytes("Down"), figures[1]) &&
        measure_key(program, e2e::key_bytes("PgDn"), figures[2]) &&
        measure_key(program, e2e::key_bytes("End"), figures[3]) &&
        settle(program, {"Home", "F6", "Up", "Up", "Up"}) &&
        [&program] {
            program.send("plumber");
            return program.wait_idle();
        }() &&
        measure_key(program, e2e::key_bytes("Enter"), figures[4]) && settle(program, {"Alt+a"}) &&
        measure_key(program, e2e::key_bytes("F2"), figures[5]) && settle(program, {"Esc"});
    if (!answered) {
        std::fprintf(stderr, "taskwright: a key got no answer at %dx%d\n%s", columns, rows,
                     program.dump().c_str());
        return false;
    }
    program.press("Alt+x");
    return program.wait_exit().has_value();
}

}  // namespace

bool print_taskwright_keys(const std::string& taskwright, const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path csv = folder / "tasks.csv";
    const fs::path file = folder / "KEYS.TSK";
    // The import must not meet a task file left by an earlier call in the same folder.
    fs::remove(file);
    write_tasks_csv(csv);
    const std::string import = "'" + taskwright + "' import --file '" + file.string() + "' '" +
                               csv.string() + "' > /dev/null";
    if (std::system(import.c_str()) != 0) {
        std::fprintf(stderr, "taskwright: cannot import %s\n", csv.c_str());
        return false;
    }
    std::printf("Taskwright, %d tasks, bytes and ms per key (medians of %d runs):\n", tasks, runs);
    std::printf("%-24s %22s %22s\n", "", "80x25", "200x60");
    std::array<std::array<Figure, names.size()>, 2> windows{};
    for (int run = 0; run < runs; ++run) {
        if (!run_once(taskwright, file, 25, 80, windows[0]) ||
            !run_once(taskwright, file, 60, 200, windows[1])) {
            return false;
        }
    }
    for (std::size_t key = 0; key < names.size(); ++key) {
        // One cell per window size; snprintf cuts a longer text to fit and still ends it with a
        // null.
        std::array<std::array<char, 32>, 2> cells{};
        for (std::size_t window = 0; window < windows.size(); ++window) {
            std::snprintf(cells[window].data(), cells[window].size(), "%zu B %.2f ms",
                          median(windows[window][key].bytes), median(windows[window][key].times));
        }
        std::printf("%-24s %22s %22s\n", names[key], cells[0].data(), cells[1].data());
    }
    return true;
}

}  // namespace bench
