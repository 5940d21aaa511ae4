// The task store at 100,000 tasks: a generated task file, then each measure
// in a fresh process of its own, so that its peak memory is its own. Prints
// figures; asserts nothing.
//
//   task_store_benchmark [FOLDER]     generate (once) and measure
//   task_store_benchmark measure NAME FILE    one measure (run by the above)

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tracker/store/sqlite.h"
#include "tracker/store/task_store.h"

namespace {

constexpr int task_total = 100'000;
constexpr std::size_t screen_rows = 21;  // the list's rows on a 25-row screen
// A fixed day, so that the due dates and the count of due tasks do not depend on when the
// benchmark runs.
constexpr tracker::Date bench_today{2026, 3, 2};

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The figure is the highest the process has reached and does not fall when memory is freed, so two
// measures in one process would blur. Linux gives it in kilobytes.
long peak_kilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 100,000 tasks in one transaction: twelve categories and none, priorities
// 1-9, due dates over three years, a fifth done, one in twenty with notes.
void generate(const std::filesystem::path& file) {
    // The inserts below rely on the tables being there after this. The file is opened as of the
    // day before bench_today, so that the first measure comes on a later day.
    tracker::TaskStore::open(file, tracker::add_days(bench_today, -1));
    tracker::sqlite::Database database(file, SQLITE_OPEN_READWRITE);
    const std::array<const char*, 13> categories = {
        "",       "CLIENTS", "HOUSE", "TAXES",  "GARDEN",  "CAR",  "OFFICE",
        "HEALTH", "TRAVEL",  "BOOKS", "SCHOOL", "FRIENDS", "MONEY"};
    const std::array<const char*, 8> verbs = {"Call",  "Write to", "Pay",   "Check on",
                                              "Order", "Fix",      "Visit", "Plan"};
    const std::array<const char*, 8> objects = {"the bank",    "the plumber", "the landlord",
                                                "the dentist", "the printer", "the accountant",
                                                "the garage",  "the school"};
    // A fixed seed gives the same sequence of draws on each generation; the 32-bit product is
    // meant to wrap.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        // The lowest eight bits of such a generator repeat after short periods, so they are
        // dropped. The result lies from 0 to below - 1.
        return (seed >> 8) % below;
    };
    // Without a transaction around the loop SQLite would commit after each insert, and generating
    // would take far longer.
    database.execute("BEGIN");
    tracker::sqlite::Statement insert(
        database,
        "INSERT INTO tasks (text, priority, category, due, done, created, changed, version)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, 1)");
    tracker::sqlite::Statement notes(database, "INSERT INTO notes (task_id, body) VALUES (?1, ?2)");
    for (int i = 0; i < task_total; ++i) {
        const std::string text = std::string(verbs[next(verbs.size())]) + " " +
                                 objects[next(objects.size())] + " about item " + std::to_string(i);
        // One task in four has no due date. The others fall from 365 days before bench_today to
        // 734 days after it, as next(1100) gives 0 to 1099.
        const auto due = next(4) == 0 ? std::optional<std::string>()
                                      : std::optional(tracker::to_iso(tracker::add_days(
                                            bench_today, static_cast<int>(next(1100)) - 365)));
        const auto done = next(5) == 0 ? std::optional(tracker::to_iso(bench_today))
                                       : std::optional<std::string>();
        // Parameter 6 fills both created and changed, and rises by one with each task, so no two
        // tasks share a creation time.
        insert.bind(1, text)
            .bind(2, static_cast<std::int64_t>(1 + next(9)))
            .bind(3, std::string(categories[next(categories.size())]))
            .bind(4, due)
            .bind(5, done)
            .bind(6, std::int64_t{1'700'000'000} + i);
        insert.run();
        // A statement that has run must be reset before it can take new values and run again.
        insert.reset();
        if (next(20) == 0) {
            std::string body;
            for (int line = 0; line < 1 + static_cast<int>(next(30)); ++line) {
                body += "A line of notes about the task, with a figure: " +
                        std::to_string(next(100000)) + "\r\n";
            }
            // The id is that of the task just inserted; it is read before the notes row is
            // inserted.
            notes.bind(1, database.last_insert_id()).bind(2, body);
            notes.run();
            notes.reset();
        }
    }
    database.execute("COMMIT");
}

// Runs one named measure and prints its figure. The memory used before opening is taken first, so
// that the program's own share can be told from the store's. An unknown name opens the store and
// reports a figure of 0.
int measure(const std::string& name, const std::filesystem::path& file) {
    const long base = peak_kilobytes();
    const auto start = Clock::now();
    auto store = tracker::TaskStore::open(file, bench_today);
    const double opened = milliseconds_since(start);
    // For first_screen, all_tasks and check the figure counts from before the opening; for
    // page_down_end and add it covers the operation alone.
    double figure = 0;
    if (name == "first_screen") {
        const auto counts = store->counts(bench_today);
        const auto count = store->task_count();
        const auto rows = store->tasks(0, screen_rows);
        // The clock is read before printing, so the output is not part of the figure.
        figure = milliseconds_since(start);
        std::printf("  open + first screen (%zu rows of %zu; %lld open, %lld due)\n", rows.size(),
                    count, static_cast<long long>(counts.open), static_cast<long long>(counts.due));
    } else if (name == "page_down_end") {
        // The first screen is read untimed, since a page down starts from a screen already shown.
        store->tasks(0, screen_rows);
        auto key = Clock::now();
        store->tasks(screen_rows, screen_rows);
        const double page_down = milliseconds_since(key);
        key = Clock::now();
        const auto count = store->task_count();
        // With 100,000 tasks the last screen starts at offset 99,979. The count is timed too, as
        // the offset depends on it.
        store->tasks(count - screen_rows, screen_rows);
        figure = milliseconds_since(key);
        std::printf("  PgDn %.2f ms; End (count, then the last rows):\n", page_down);
    } else if (name == "all_tasks") {
        const auto tasks = store->all_tasks();
        figure = milliseconds_since(start);
        std::printf("  open + all_tasks() (%zu tasks in memory)\n", tasks.size());
    } else if (name == "add") {
        const auto key = Clock::now();
        tracker::Task task;
        task.text = "One more task";
        // The task stays in the file, which later runs use again, so the total grows by one with
        // each run.
        store->add(task);
        figure = milliseconds_since(key);
        std::printf("  add a task (one transaction, synchronous = FULL)\n");
    } else if (name == "check") {
        std::string report;
        tracker::check_task_file(file, report);
        figure = milliseconds_since(start);
        std::printf("  open + check_task_file (full integrity check): %s\n", report.c_str());
    }
    std::printf("    %.2f ms (open %.2f ms); peak memory %ld KB, of which %ld KB before opening\n",
                figure, opened, peak_kilobytes(), base);
    return 0;
}

// Starts this same program again with the measure arguments and waits for it, so the measures run
// one after another.
void run_measure(const char* self, const char* name, const std::filesystem::path& file) {
    // The child prints to the same output; text still in the buffer here could otherwise appear
    // after the child's lines.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        execl(self, self, "measure", name, file.c_str(), nullptr);
        // Reached only when execl fails. _exit ends the child without running the exit handlers or
        // flushing the buffers it copied from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    // The form run_measure uses for the child; it must come before the folder is read from
    // argv[1].
    if (argc == 4 && std::strcmp(argv[1], "measure") == 0) {
        return measure(argv[2], argv[3]);
    }
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const auto file = folder / "BENCH100K.TSK";
    if (!std::filesystem::exists(file)) {
        const auto start = Clock::now();
        generate(file);
        std::printf("generated %d tasks in %.0f ms\n", task_total, milliseconds_since(start));
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The final dot in the prefix keeps the task file itself from matching.
        if (entry.path().filename().string().starts_with("BENCH100K.TSK.")) {
            std::filesystem::remove(entry.path());  // so the first measure is a day's first opening
        }
    }
    std::printf("task file %s: %.1f MB\n", file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    std::printf("first opening of the day (integrity check and backup):\n");
    // The same measure runs again below, so the difference between the two shows what the day's
    // first opening adds.
    run_measure(argv[0], "first_screen", file);
    std::printf("later openings:\n");
    // The measures that only read the list come before add, so they see the file without this
    // run's extra task.
    for (const char* name : {"first_screen", "page_down_end", "all_tasks", "add", "check"}) {
        run_measure(argv[0], name, file);
    }
    return 0;
}
