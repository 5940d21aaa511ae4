// Sort and filter at 100,000 tasks from a real task file, as the list screen
// works them out: a new sort order, a new filter, a saved filter called back
// from the file's settings, and a text filter typed a letter at a time (the
// notes searched by the file for each letter). Beside it, when `task` is
// installed, the same tasks in its own data and the equivalent filtered
// report. Prints figures; asserts nothing.
//
//   view_store_benchmark [FOLDER]     (default: a folder under /tmp)

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tracker/store/sqlite.h"
#include "tracker/store/task_store.h"
#include "tracker/view/task_view.h"
#include "tracker/view/view_settings.h"

namespace {

constexpr int task_total = 100'000;
// Fixed rather than read from the clock, so the due dates generated around it and the filters that
// compare with it stay in step whenever the benchmark runs.
constexpr tracker::Date bench_today{2026, 3, 2};
// Odd, so the median is the time of one real run: nine sorted times give index 4.
constexpr int runs = 9;

using Clock = std::chrono::steady_clock;

// Takes a start from the steady clock, which a change of the system time can't move, so an
// interval is never negative.
double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of `runs` runs, in milliseconds.
double median_of_runs(const std::function<void(int)>& work) {
    // The run number goes to the work so that it can vary its input; the call to `work` lies
    // inside the timed span, the push into `times` outside it.
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work(run);
        times.push_back(milliseconds_since(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One task in a neutral form, written both to the task file and to the import for `task`, so that
// the two sides are measured on the same data.
struct GeneratedTask {
    std::string text;
    int priority;
    std::string category;
    std::optional<tracker::Date> due;
    bool done;
};

std::vector<GeneratedTask> generated_tasks() {
    const std::array<const char*, 7> categories = {"",       "CLIENTS", "HOUSE", "TAXES",
                                                   "GARDEN", "CAR",     "OFFICE"};
    const std::array<const char*, 8> verbs = {"Call",  "Write to", "Pay",   "Check on",
                                              "Order", "Fix",      "Visit", "Plan"};
    const std::array<const char*, 8> objects = {"the bank",    "the plumber", "the landlord",
                                                "the dentist", "the printer", "the accountant",
                                                "the garage",  "the school"};
    // A fixed seed lets a later run of the same build produce the tasks already kept in the
    // folder. Adding, removing or moving a call to `next` changes every task after it.
    std::uint32_t seed = 4711;
    const auto next = [&seed](std::uint32_t below) {
        // The multiplication wraps at 32 bits by design. The lowest bits of such a generator
        // repeat after a few steps (the low three after eight), so the shift drops eight bits
        // before the remainder is taken.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    std::vector<GeneratedTask> tasks;
    for (int i = 0; i < task_total; ++i) {
        GeneratedTask task;
        task.text = std::string(verbs[next(verbs.size())]) + " " + objects[next(objects.size())] +
                    " about item " + std::to_string(i);
        task.priority = static_cast<int>(1 + next(9));
        task.category = categories[next(categories.size())];
        // Three tasks in four get a due date, from 365 days before the benchmark's day to 734 days
        // after it.
        if (next(4) != 0) {
            task.due = tracker::add_days(bench_today, static_cast<int>(next(1100)) - 365);
        }
        task.done = next(5) == 0;
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// The tasks in one transaction, one in twenty with a few lines of notes.
void write_task_file(const std::filesystem::path& file, const std::vector<GeneratedTask>& tasks) {
    // The store is opened and let go at once, before the plain connection below: that one is
    // opened without SQLITE_OPEN_CREATE and inserts straight into tables that must already exist.
    tracker::TaskStore::open(file, bench_today);
    tracker::sqlite::Database database(file, SQLITE_OPEN_READWRITE);
    // Outside a transaction SQLite would commit each INSERT by itself, 100,000 times over.
    database.execute("BEGIN");
    tracker::sqlite::Statement insert(
        database,
        "INSERT INTO tasks (text, priority, category, due, done, created, changed, version)"
        " VALUES (?1, ?2, ?3, ?4, ?5, 1700000000, 1700000000, 1)");
    tracker::sqlite::Statement notes(database, "INSERT INTO notes (task_id, body) VALUES (?1, ?2)");
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const GeneratedTask& task = tasks[i];
        // An empty optional binds no date, for a task without a due date or one still open. Every
        // finished task gets the benchmark's own day as its done date.
        insert.bind(1, task.text)
            .bind(2, std::int64_t{task.priority})
            .bind(3, task.category)
            .bind(4, task.due ? std::optional(tracker::to_iso(*task.due)) : std::nullopt)
            .bind(5, task.done ? std::optional(tracker::to_iso(bench_today)) : std::nullopt);
        insert.run();
        insert.reset();
        // The indexes here are multiples of 20, so i % 30 is 0, 20 or 10: task 0 gets one line,
        // task 20 gets 21, task 40 gets 11, and so on in turn, for 5,000 tasks with notes.
        if (i % 20 == 0) {
            std::string body;
            for (std::size_t line = 0; line < 1 + i % 30; ++line) {
                body +=
                    "Ring the supplier back about invoice " + std::to_string(i * 7 + line) + "\r\n";
            }
            // The id has to be read between the task's insert and the note's, since the note's own
            // insert can replace the connection's last id.
            notes.bind(1, database.last_insert_id()).bind(2, body);
            notes.run();
            notes.reset();
        }
    }
    database.execute("COMMIT");
}

// Open CLIENTS tasks of priority 3 or higher due before the first of next month.
tracker::FilterSpec clients_urgent_due() {
    // Kept equivalent to the report measure_peer asks of `task`: priorities 1 to 3 are exported
    // there as H, and an end date of March 31 answers to due.before:2026-04-01. Change one side
    // and the other must follow.
    tracker::FilterSpec filter;
    filter.categories = {"CLIENTS"};
    filter.status = tracker::StatusFilter::open;
    filter.priority = tracker::PriorityFilter::or_higher;
    filter.priority_bound = 3;
    filter.due = tracker::DueFilter::between;
    // The range starts at the earliest date so that overdue tasks are included.
    filter.due_from = tracker::first_date;
    filter.due_to = tracker::Date{2026, 3, 31};
    return filter;
}

void measure_view(const std::filesystem::path& file) {
    auto store = tracker::TaskStore::open(file, bench_today);
    std::vector<tracker::Task> tasks;
    // Each run replaces the list, and the last one loaded serves all the views measured below.
    const double load = median_of_runs([&](int) { tasks = store->all_tasks(); });
    std::printf("  every task read from the file (once per start)   %8.1f ms\n", load);

    const std::array<tracker::SortSpec, 3> orders = {
        tracker::SortSpec{
            {{tracker::SortField::category, false}, {tracker::SortField::due, false}}},
        tracker::SortSpec{{{tracker::SortField::text, false}}},
        tracker::SortSpec{{{tracker::SortField::due, true}, {tracker::SortField::priority, false}}},
    };
    for (const tracker::SortSpec& order : orders) {
        // Storing the order is timed together with the view, because a change on the list screen
        // costs both.
        const double time = median_of_runs([&](int) {
            const auto view = tracker::compute_view(*store, tasks, order, {}, bench_today);
            tracker::write_sort(*store, order);
        });
        // The label is worked out from the shape of the order: one key is text, a descending first
        // key is due, anything else is category. A further order in the array needs its own case
        // here.
        std::printf("  sort changed, stored: %-26s %8.1f ms\n",
                    order.keys.size() == 1
                        ? "text"
                        : (order.keys[0].descending ? "due desc, priority" : "category, due"),
                    time);
    }

    const double filtered = median_of_runs([&](int) {
        tracker::compute_view(*store, tasks, tracker::default_sort(), clients_urgent_due(),
                              bench_today);
        tracker::write_filter(*store, clients_urgent_due());
    });
    // Worked out once more outside the timing, only to count the tasks shown.
    const auto shown = tracker::compute_view(*store, tasks, tracker::default_sort(),
                                             clients_urgent_due(), bench_today);
    std::printf("  filter changed, stored (%zu tasks shown)        %8.1f ms\n", shown.size(),
                filtered);

    tracker::SavedFilters saved;
    for (char key = 'A'; key < 'A' + 20; ++key) {
        tracker::FilterSpec filter = clients_urgent_due();
        filter.priority_bound = 1 + (key - 'A') % 9;
        saved.save(key, std::string("Filter ") + key, filter);
    }
    tracker::write_saved_filters(*store, saved);
    // Each run reads the settings from the store again, so parsing all twenty saved filters is
    // part of the time. Runs 0 to 8 ask for the letters a to i; the entry is used without a check,
    // so `runs` must stay within the twenty keys saved.
    const double called = median_of_runs([&](int run) {
        const tracker::ViewSettings settings = tracker::read_view_settings(*store);
        const tracker::SavedFilter* entry = settings.saved.find(static_cast<char>('a' + run));
        tracker::compute_view(*store, tasks, settings.sort, entry->filter, bench_today);
        tracker::write_filter(*store, entry->filter);
    });
    std::printf("  saved filter called back (F6, letter)            %8.1f ms\n", called);

    // This word is in every generated note but in no generated task text. From "su" on, the
    // text-only search finds nothing, while the search with notes still matches the 5,000 tasks
    // that have them.
    const std::string typed = "supplier";
    for (const bool in_notes : {false, true}) {
        tracker::FilterSpec filter;
        filter.phrase_place =
            in_notes ? tracker::PhrasePlace::text_or_notes : tracker::PhrasePlace::text;
        double slowest = 0;
        for (std::size_t letters = 1; letters <= typed.size(); ++letters) {
            filter.phrase = typed.substr(0, letters);
            // A median for each beginning of the word, then the largest of the eight: the figure
            // is the worst letter a user would wait for, not an average over the word.
            slowest = std::max(slowest, median_of_runs([&](int) {
                                   tracker::compute_view(*store, tasks, tracker::default_sort(),
                                                         filter, bench_today);
                               }));
        }
        std::printf("  text filter typed, slowest letter (%s) %8.1f ms\n",
                    in_notes ? "text or notes" : "text only    ", slowest);
    }
}

// `task` with its data in `folder`, quiet; the wall time and the peak memory.
struct PeerRun {
    double milliseconds;
    long kilobytes;
    int status;
};

PeerRun run_task(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const std::filesystem::path& input = {}) {
    std::fflush(stdout);  // or the child prints it again
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const std::string rc = (folder / "taskrc").string();
        // Set in the child after the fork, so this program's own environment stays unchanged.
        setenv("TASKRC", rc.c_str(), 1);
        setenv("TASKDATA", (folder / "data").c_str(), 1);
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
        static_cast<void>(quiet);
        if (!input.empty() && std::freopen(input.c_str(), "r", stdin) == nullptr) {
            _exit(127);
        }
        // The array borrows the characters of `arguments` and must end in a null pointer. The
        // casts are there because execvp takes non-const pointers, though it doesn't write through
        // them.
        std::vector<char*> argv{const_cast<char*>("task")};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp("task", argv.data());
        // Reached only when execvp fails. _exit leaves without running the exit handlers or
        // flushing the buffers copied from the parent; 127 is the shell's status for a command not
        // found.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so an earlier, larger run such as the import
    // can't raise the peak of a later report.
    wait4(child, &status, 0, &usage);
    return {milliseconds_since(start), usage.ru_maxrss,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void measure_peer(const std::filesystem::path& folder, const std::vector<GeneratedTask>& tasks) {
    const auto peer = folder / "peer";
    // The data file marks an import already made: later runs with the same folder skip it and
    // measure only the report.
    if (!std::filesystem::exists(peer / "data" / "pending.data")) {
        std::filesystem::create_directories(peer / "data");
        // The temporary stream closes at the end of the statement, so the settings are on disk
        // before `task` starts. With confirmation off, no question can hold up a run.
        std::ofstream(peer / "taskrc") << "data.location=" << (peer / "data").string()
                                       << "\nconfirmation=off\nhooks=off\nverbose=nothing\n"
                                          "gc=off\n";
        std::ofstream json(peer / "tasks.json");
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const GeneratedTask& task = tasks[i];
            char uuid[64];
            // The index fills the first and last groups, which makes each id unique and
            // repeatable: task 255 becomes 000000ff-0000-4000-8000-0000000000ff.
            std::snprintf(uuid, sizeof uuid, "%08zx-0000-4000-8000-%012zx", i, i);
            // The text goes in without JSON escaping, which holds only while the word lists
            // contain no quotes, backslashes or control characters.
            json << "{\"uuid\":\"" << uuid << "\",\"description\":\"" << task.text
                 << "\",\"status\":\"" << (task.done ? "completed" : "pending")
                 << "\",\"entry\":\"20260101T000000Z\",\"priority\":\""
                 << (task.priority <= 3   ? "H"
                     : task.priority <= 6 ? "M"
                                          : "L")
                 << "\"";
            if (task.done) {
                json << ",\"end\":\"20260302T000000Z\"";
            }
            if (!task.category.empty()) {
                json << ",\"project\":\"" << task.category << "\"";
            }
            if (task.due) {
                // The later dash goes first so that the earlier position still holds: 2026-03-02
                // becomes 2026-0302, then 20260302.
                json << ",\"due\":\"" << tracker::to_iso(*task.due).erase(7, 1).erase(4, 1)
                     << "T000000Z\"";
            }
            json << "}\n";
        }
        // Closed explicitly because the import reads the file by name while `json` is still in
        // scope; unflushed lines would be missing from it.
        json.close();
        const PeerRun import = run_task(peer, {"import", (peer / "tasks.json").string()});
        std::printf("  (task import of the same tasks: %.1f s, status %d)\n",
                    import.milliseconds / 1000, import.status);
    }
    std::vector<double> times;
    long kilobytes = 0;
    for (int run = 0; run < 3; ++run) {
        const PeerRun report = run_task(peer, {"project:CLIENTS", "priority:H",
                                               "due.before:2026-04-01", "status:pending", "list"});
        times.push_back(report.milliseconds);
        kilobytes = std::max(kilobytes, report.kilobytes);
    }
    std::sort(times.begin(), times.end());
    // Index 1 of three sorted times is the median, while the memory is the highest of the three
    // runs.
    std::printf("  task project:CLIENTS priority:H due.before:... list  %8.1f ms, %ld MB peak\n",
                times[1], kilobytes / 1024);
}

bool task_is_installed() {
    return std::system("command -v task >/dev/null 2>&1") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() / "taskwright-view-benchmark";
    std::filesystem::create_directories(folder);
    const auto file = folder / "BENCH100K.TSK";
    // Generated even when the task file already exists, since the import for `task` may still need
    // them.
    const auto tasks = generated_tasks();
    // An existing file is measured as it stands, so after a change to the generator the folder has
    // to be emptied for it to take effect.
    if (!std::filesystem::exists(file)) {
        write_task_file(file, tasks);
    }
    std::printf("Sort and filter, %d tasks (median of %d runs):\n", task_total, runs);
    measure_view(file);
    if (task_is_installed()) {
        std::printf("Beside it, the same tasks in task's own data:\n");
        measure_peer(folder, tasks);
    } else {
        std::printf("(task is not installed: no comparison)\n");
    }
    return 0;
}
