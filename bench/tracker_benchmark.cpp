// Taskwright at 10,000 to 1,000,000 tasks, beside Taskwarrior, todo.txt-cli
// and calcurse on the same tasks. A deterministic generator writes each size
// (texts of 10 to 70 characters, ten categories, 30% done, 5% with notes of
// 0.5 to 5 KB); the built taskwright's screen is driven in a pseudo-terminal
// read through libvterm, and every command runs in a process of its own.
// Prints the median of the runs, peak memory, the ratios to the peers, how
// each figure grows from the smallest size to the largest, and which goals
// are met. Asserts nothing about time: it fails only when a screen never
// comes or a command fails.
//
//   tracker_benchmark [--sizes 10000,100000,1000000] [--runs 5] [--peers]
//                     [--install-peers] [--folder DIR] [--taskwright BINARY]

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tracker/store/deferred_task_counts.h"
#include "tracker/store/deferred_word_indexes.h"
#include "tracker/store/sqlite.h"
#include "tracker/store/task_store.h"
#include "tracker/view/view_settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The taskwright measured: the one built beside, unless another is named.
std::string taskwright = TASKWRIGHT_BINARY;

// ---------------------------------------------------------------- the tasks

constexpr std::array<const char*, 10> categories = {
    "CLIENTS", "HOUSE", "TAXES", "GARDEN", "CAR", "OFFICE", "HEALTH", "TRAVEL", "BOOKS", "MONEY"};
// The filter in measure_screen types "plumber", so that word has to stay in this list: without it
// the generated texts would give the filter nothing to match.
constexpr std::array<const char*, 24> words = {
    "call",   "write",   "pay",     "check",   "order", "fix",     "visit",  "plan",
    "bank",   "plumber", "invoice", "dentist", "print", "garage",  "school", "report",
    "budget", "letter",  "meeting", "roof",    "tyres", "tickets", "review", "draft"};

// One generated task, the same for every program.
struct Generated {
    std::string text;
    int priority = 5;
    const char* category = "";
    std::optional<tracker::Date> due;
    std::optional<tracker::Date> done;
    std::string notes;
};

// Every value comes from one fixed seed through below(), so two runs produce the same tasks in the
// same order. The sequence depends on each call made: one more or one fewer below() in next()
// changes all the tasks after it. Folders generated earlier keep their old tasks, because main
// reuses a TASKS.TSK that exists.
class Generator {
public:
    Generated next() {
        Generated task;
        // below(61) gives 0 to 60, so the length runs from 10 to 70 characters.
        const std::size_t length = 10 + below(61);
        while (task.text.size() < length) {
            if (!task.text.empty()) {
                task.text += ' ';
            }
            task.text += words[below(words.size())];
        }
        // The loop stops at or past the wanted length, so the last word is often cut. With length
        // 12, "call write pay" (14 characters) becomes "call write p".
        task.text.resize(length);
        // A cut can fall right after a word and leave a trailing space, which the programs might
        // treat differently. It is replaced and not removed, so the length holds: with length 11,
        // "call write " becomes "call writex".
        if (task.text.back() == ' ') {
            task.text.back() = 'x';
        }
        task.text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(task.text[0])));
        task.priority = 1 + static_cast<int>(below(9));
        task.category = categories[below(categories.size())];
        // Three tasks in four have a due date, from 365 days before base_day to 734 days after it
        // (0 to 1099, less 365), which gives both past and coming dates.
        if (below(4) != 0) {
            task.due = tracker::add_days(base_day, static_cast<int>(below(1100)) - 365);
        }
        // Drawn independently of the due date, so a task can be done with or without one. The day
        // lies from 0 to 299 days before base_day, never after it.
        if (below(10) < 3) {
            task.done = tracker::add_days(base_day, -static_cast<int>(below(300)));
        }
        // One task in twenty gets notes of 500 to 5000 bytes. About one separator in twelve is a
        // newline, so the notes have several lines and the JSON escaping in json_text gets used.
        if (below(20) == 0) {
            const std::size_t size = 500 + below(4501);
            while (task.notes.size() < size) {
                task.notes += words[below(words.size())];
                task.notes += below(12) == 0 ? "\n" : " ";
            }
            task.notes.resize(size);
        }
        return task;
    }

    // A fixed day and not today's, so that the dates in the tasks do not depend on when the files
    // are generated.
    static constexpr tracker::Date base_day{2026, 3, 2};

private:
    // Returns a number from 0 to bound - 1; bound must not be zero. The multiplication is meant to
    // wrap at 64 bits. The shift keeps the upper 31 bits, because the low bits of such a generator
    // repeat after short periods and would show in small bounds such as 4 or 10.
    std::size_t below(std::size_t bound) {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>((seed_ >> 33) % bound);
    }
    std::uint64_t seed_ = 20260302;
};

// A missing date becomes an empty string. Callers that must tell "no date" from a date test the
// optional first, as generate does for each field.
std::string iso(const std::optional<tracker::Date>& date) {
    return date ? tracker::to_iso(*date) : std::string();
}
// Taskwarrior's import gets dates without dashes: 2026-03-02 becomes 20260302, and generate
// appends the time of day.
std::string compact(const std::optional<tracker::Date>& date) {
    std::string text = iso(date);
    std::erase(text, '-');
    return text;
}

// Escapes quotes, backslashes and newlines, and copies everything else as it is. That is enough
// for generated text, which holds only letters, spaces and newlines; texts with other control
// characters would need more cases here.
std::string json_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The task file, and the same tasks for the peers: Taskwarrior's import
// (JSON lines), a todo.txt file and a calcurse todo file.
void generate(std::size_t total, const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path file = folder / "TASKS.TSK";
    // The store is opened and dropped at once, for its effect on the file. The next line opens
    // with SQLITE_OPEN_READWRITE and without the create flag, so the file must exist by then, and
    // the inserts below expect its tables to be there.
    tracker::TaskStore::open(file, tracker::add_days(Generator::base_day, -1));
    tracker::sqlite::Database database(file, SQLITE_OPEN_READWRITE);
    std::ofstream taskwarrior(folder / "taskwarrior.json");
    std::ofstream todo_txt(folder / "todo.txt");
    std::ofstream calcurse(folder / "calcurse-todo");
    // One transaction, whose end works out what the program keeps beside
    // the tasks (their sort keys), as a taskwright import's does; the
    // full-text indexes filled once at its end, as the import fills them.
    tracker::sqlite::Transaction transaction(database);
    tracker::DeferredWordIndexes word_indexes(database);
    tracker::DeferredTaskCounts task_counts(database);
    // Prepared once and reused for each task, which spares parsing the SQL up to a million times.
    // Parameter 6 appears twice, so created and changed start out equal.
    tracker::sqlite::Statement insert(
        database,
        "INSERT INTO tasks (text, priority, category, due, done, created, changed, version)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, 1)");
    tracker::sqlite::Statement notes(database, "INSERT INTO notes (task_id, body) VALUES (?1, ?2)");
    Generator generator;
    for (std::size_t i = 0; i < total; ++i) {
        const Generated task = generator.next();
        // A missing date is bound as an empty optional and not as iso()'s empty string, which
        // keeps "no date" apart from a text value. The sixth value rises by one with each task, so
        // creation order follows generation order.
        insert.bind(1, task.text)
            .bind(2, static_cast<std::int64_t>(task.priority))
            .bind(3, std::string(task.category))
            .bind(4, task.due ? std::optional(iso(task.due)) : std::nullopt)
            .bind(5, task.done ? std::optional(iso(task.done)) : std::nullopt)
            .bind(6, std::int64_t{1'700'000'000} + static_cast<std::int64_t>(i));
        insert.run();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset has to come before the next round's binds.
        insert.reset();
        if (!task.notes.empty()) {
            // last_insert_id() is read directly after the task's own insert, before another insert
            // can replace it; otherwise the note could be tied to the wrong task.
            notes.bind(1, database.last_insert_id()).bind(2, task.notes);
            notes.run();
            notes.reset();
        }
        // Nine priorities fold into three levels: 1 to 3 give H, 4 to 6 give M, 7 to 9 give L.
        const char* level = task.priority <= 3 ? "H" : (task.priority <= 6 ? "M" : "L");
        taskwarrior << "{\"description\":\"" << json_text(task.text) << "\",\"priority\":\""
                    << level << "\",\"project\":\"" << task.category << "\"";
        if (task.due) {
            taskwarrior << ",\"due\":\"" << compact(task.due) << "T000000Z\"";
        }
        if (task.done) {
            taskwarrior << ",\"status\":\"completed\",\"end\":\"" << compact(task.done)
                        << "T000000Z\"";
        } else {
            taskwarrior << ",\"status\":\"pending\"";
        }
        if (!task.notes.empty()) {
            taskwarrior << ",\"annotations\":[{\"entry\":\"20260301T000000Z\",\"description\":\""
                        << json_text(task.notes) << "\"}]";
        }
        taskwarrior << "}\n";
        // An open task starts with its priority as a letter, 1 as (A) up to 9 as (I); a done task
        // starts with "x" and its date and loses the priority. Priority 3 in HOUSE gives "(C) Call
        // write p +HOUSE", then the due date if there is one.
        todo_txt << (task.done
                         ? "x " + iso(task.done) + " "
                         : "(" + std::string(1, static_cast<char>('A' + task.priority - 1)) + ") ")
                 << task.text << " +" << task.category
                 << (task.due ? " due:" + iso(task.due) : std::string()) << "\n";
        // Only the priority and the text go to calcurse; its file carries no dates, category or
        // notes.
        calcurse << "[" << task.priority << "] " << task.text << "\n";
    }
    // Both catch-ups run before the commit, so that the indexes and counts they bring up to date
    // are written in the same transaction as the tasks.
    word_indexes.catch_up();
    task_counts.catch_up();
    transaction.commit();
}

// ---------------------------------------------------------------- figures

struct Figure {
    // One value per run, in the order measured. median() sorts a copy and leaves this order alone.
    std::vector<double> values;
    double median() const {
        if (values.empty()) {
            // -1 stands for "not measured" throughout the report: real times and memory are not
            // negative, and the printing functions test the sign before they divide or judge.
            return -1;
        }
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // With an even number of values this is the upper of the two middle ones: for 1, 2, 3 and
        // 4 it gives 3, not 2.5.
        return sorted[sorted.size() / 2];
    }
};

// Figures by name, then by size.
using Table = std::map<std::string, std::map<std::size_t, Figure>>;

struct Run {
    double milliseconds = 0;
    double megabytes = 0;
    // The command's exit code, or 128 plus the signal number when a signal ended it, so 0 means
    // success only.
    int status = 0;
};

// Runs a command with its output to `output` (or /dev/null), in `environment`
// added to this one's; wall time and peak memory.
Run run_command(const std::vector<std::string>& command, const std::string& output = "/dev/null",
                const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    // The child inherits whatever is still buffered for stdout, and its freopen would flush that
    // too. Without this flush, lines already printed here could appear twice.
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so the variables reach the command alone and the benchmark's own
        // environment stays as it was.
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::FILE* out = std::freopen(output.c_str(), "w", stdout);
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        std::FILE* in = std::freopen("/dev/null", "r", stdin);
        if (out == nullptr || err == nullptr || in == nullptr) {
            // _exit skips the exit handlers and stdio buffers copied from the parent, which must
            // not run a second time in the child. 126 marks a failed redirection and 127 a command
            // that could not be started; the parent sees either as a failure.
            _exit(126);
        }
        std::vector<char*> arguments;
        for (const auto& word : command) {
            arguments.push_back(const_cast<char*>(word.c_str()));
        }
        // execvp finds the end of the arguments by this null pointer. The other pointers refer
        // into `command`, which outlives the call.
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children so far, so a small command after a big one would show the big
    // one's memory.
    wait4(child, &status, 0, &usage);
    Run run;
    run.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Linux gives ru_maxrss in KiB, so 20480 becomes 20.0.
    run.megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // A command killed by signal 9 gets 137, as a shell would report it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool have_program(const std::string& name) {
    // "command -v" is built into the shell, hence the sh. The name goes into the shell line
    // unquoted, so it must be a plain word.
    return run_command({"sh", "-c", "command -v " + name}).status == 0;
}

// ---------------------------------------------------------------- the screen

double since(const e2e::TerminalSession& program, Clock::time_point start) {
    // Measured to the program's last output and not to now, so the quiet time spent by wait_idle
    // is left out. If the last output came 8 ms after the start, the result is 8 however long the
    // wait went on.
    return std::chrono::duration<double, std::milli>(program.last_output_time() - start).count();
}

// Brings the program to a state without timing it. Each key waits for the screen to go quiet
// before the next is sent, so no later timing includes work left over from these keys.
bool settle(e2e::TerminalSession& program, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        program.press(key);
        if (!program.wait_idle()) {
            return false;
        }
    }
    return true;
}

// The program must be idle when this is called, or output still coming from an earlier key would
// count towards this one. Gives nothing when the screen does not go quiet.
std::optional<double> timed_key(e2e::TerminalSession& program, const char* key) {
    const auto start = Clock::now();
    program.press(key);
    if (!program.wait_idle()) {
        return std::nullopt;
    }
    return since(program, start);
}

// A started taskwright's first full screen; its time from the start.
std::optional<double> first_screen(e2e::TerminalSession& program, Clock::time_point start) {
    // Rows count from 0, so 24 is the bottom row of the 25 the sessions are opened with. The text
    // shows that the screen has been drawn down to its end; the idle wait then lets the rest of
    // the output arrive.
    if (!program.wait_for_text(24, "F10 Menu") || !program.wait_idle()) {
        std::fprintf(stderr, "tracker_benchmark: no first screen\n%s", program.dump().c_str());
        return std::nullopt;
    }
    return since(program, start);
}

void remove_backups(const fs::path& file) {
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        // The added dot keeps the task file itself, and names such as TASKS.TSK-wal, out of the
        // match: only TASKS.TSK.something is removed.
        if (name.starts_with(file.filename().string() + ".")) {
            fs::remove(entry.path());
        }
    }
}

// The file in its own order, no filter: then the day's first open.
void reset_view(const fs::path& file) {
    {
        // The inner block closes the store before the backups are removed and before the caller
        // starts the program on the same file. The removal comes last so that nothing this open
        // leaves behind remains.
        const auto store = tracker::TaskStore::open(file, tracker::today_local());
        tracker::write_sort(*store, tracker::default_sort());
        tracker::write_filter(*store, {});
    }
    remove_backups(file);
}

// One run opens the program three times, and the order matters: the first open needs the state
// reset_view leaves, the second changes the sort and clears its filter, and the third measures
// opening with that saved sort. A missing screen or answer returns false, which ends the
// benchmark.
bool measure_screen(const fs::path& file, std::size_t size, Table& table) {
    // Stores a figure only when there is one and tells whether there was, so that measurements can
    // be chained with && and stop at the first that fails.
    const auto add = [&](const char* name, std::optional<double> value) {
        if (value) {
            table[name][size].values.push_back(*value);
        }
        return value.has_value();
    };
    // The run before left the file sorted by text, so each run has to start by putting the default
    // view back.
    reset_view(file);
    {
        // Taken before the session is created, so starting the process counts towards the first
        // screen.
        const auto start = Clock::now();
        e2e::TerminalSession program(taskwright, 25, 80, {file.string()});
        if (!add("screen: first open of the day, ms", first_screen(program, start))) {
            return false;
        }
        program.press("Alt+x");
        // Housekeeping may still run after the first screen: its end is awaited.
        program.wait_exit(std::chrono::minutes(10));
    }
    const auto start = Clock::now();
    e2e::TerminalSession program(taskwright, 25, 80, {file.string()});
    // Each key acts on the state the one before left, so this order cannot change freely. Left
    // picks the new sort untimed and Enter alone is timed; F6 and the three Ups lead to the place
    // where the word is typed next.
    const bool shown = add("screen: later open, ms", first_screen(program, start)) &&
                       add("screen: Down, ms", timed_key(program, "Down")) &&
                       add("screen: PgDn, ms", timed_key(program, "PgDn")) &&
                       add("screen: End, ms", timed_key(program, "End")) &&
                       settle(program, {"Home", "F5", "Left"}) &&  // priority to text
                       add("screen: sort change, ms", timed_key(program, "Enter")) &&
                       settle(program, {"F6", "Up", "Up", "Up"});
    if (!shown) {
        std::fprintf(stderr, "tracker_benchmark: a key got no answer\n%s", program.dump().c_str());
        return false;
    }
    program.send("plumber");
    // The typed word is drawn before the clock starts, so the filter's time covers Enter alone.
    if (!program.wait_idle()) {
        return false;
    }
    // The filtered rows come first, the top row marking the count as going
    // on; the exact count replaces the mark once made.
    const auto filtered = Clock::now();
    program.press("Enter");
    if (!program.wait_for_text(0, "shown by") ||
        !add("screen: filter change (a word), ms", since(program, filtered)) ||
        !program.wait_idle() ||
        !add("screen: filter change, exact count shown, ms", since(program, filtered)) ||
        !add("screen: clear the filter, ms", timed_key(program, "Alt+a"))) {
        return false;
    }
    program.press("Alt+x");
    const auto status = program.wait_exit(std::chrono::minutes(10));
    // Peak memory covers this whole session, with its moves, sort and filter. When no exit status
    // comes, the figure is left out and the run goes on.
    if (status) {
        table["screen: peak memory, MB"][size].values.push_back(
            static_cast<double>(status->max_resident_kib) / 1024.0);
    }
    // Opened again with the sort it left (by text).
    const auto again = Clock::now();
    // The filter was cleared with Alt+a before leaving, so this open differs from the earlier one
    // by its saved sort.
    e2e::TerminalSession sorted(taskwright, 25, 80, {file.string()});
    if (!add("screen: later open, sorted by text, ms", first_screen(sorted, again))) {
        return false;
    }
    sorted.press("Alt+x");
    sorted.wait_exit(std::chrono::minutes(10));
    return true;
}

// ---------------------------------------------------------------- commands

struct Peers {
    // Each flag stays false unless peers are asked for and the program is found. The rows of a
    // peer left out are missing from the table, and its ratios print as "-".
    bool taskwarrior = false;
    bool todo_txt = false;
    bool calcurse = false;
};

// Only taskwright's commands decide the result. What record() returns for a peer is not used, so a
// peer's failing command does not end the benchmark.
bool measure_commands(const fs::path& folder, std::size_t size, int runs, const Peers& peers,
                      Table& table) {
    const fs::path file = folder / "TASKS.TSK";
    const std::string& tw = taskwright;
    const auto record = [&](const std::string& name, const Run& run) {
        // Each command fills two rows, such as "taskwright list, ms" and "taskwright list, MB".
        // print_ratios and print_goals look rows up by these exact names, so a renamed command
        // must be renamed there too, or its figure counts as not measured.
        table[name + ", ms"][size].values.push_back(run.milliseconds);
        table[name + ", MB"][size].values.push_back(run.megabytes);
        return run.status == 0;
    };
    const std::array<std::string, 3> formats = {"csv", "ics", "todotxt"};
    bool ok = true;
    for (const auto& format : formats) {  // what the imports read
        // Once ok is false, && skips the commands that follow, so nothing is measured after a
        // failure. The exports are written once, before the loop, so that each run imports the
        // same files.
        ok = ok && run_command({tw, "--file", file.string(), "export", "--format", format},
                               (folder / ("export." + format)).string())
                           .status == 0;
    }
    const fs::path scratch = folder / "SCRATCH.TSK";
    for (int run = 0; run < runs && ok; ++run) {
        ok = ok && record("taskwright list", run_command({tw, "--file", file.string(), "list"}));
        ok = ok && record("taskwright list overdue",
                          run_command({tw, "--file", file.string(), "list", "overdue"}));
        for (const auto& format : formats) {
            ok = ok &&
                 record("taskwright export " + format,
                        run_command({tw, "--file", file.string(), "export", "--format", format}));
            // Each import must start without a task file, or it would add to the tasks of the
            // import before. Removing a file that is not there is no error.
            fs::remove(scratch);
            remove_backups(scratch);
            ok = ok && record("taskwright import " + format,
                              run_command({tw, "--file", scratch.string(), "import", "--format",
                                           format, (folder / ("export." + format)).string()}));
        }
        fs::remove(scratch);
        remove_backups(scratch);
        // The added task stays in TASKS.TSK, which later runs reuse: five runs on 10,000 tasks
        // leave 10,005.
        ok = ok && record("taskwright add",
                          run_command({tw, "--file", file.string(), "add", "Benchmark task"}));
    }
    if (peers.taskwarrior) {
        const fs::path data = folder / "taskwarrior";
        const fs::path rc = folder / "taskrc";
        // The unnamed stream closes at the end of the statement, so the settings are on disk
        // before the first task command reads them.
        std::ofstream(rc) << "data.location=" << data.string()
                          << "\nconfirmation=no\nverbose=nothing\nhooks=off\n";
        // Both variables point into the benchmark's folder, which keeps the user's own Taskwarrior
        // tasks out of the measurement and unchanged by it.
        const std::vector<std::pair<std::string, std::string>> environment = {
            {"TASKRC", rc.string()}, {"TASKDATA", data.string()}};
        // Loading a million tasks takes the peer minutes, so it is done once
        // per folder and its figure kept beside the data for later runs.
        const fs::path import_figure = folder / "task-import.figure";
        // The data directory itself marks the import as done. Deleting it makes the next run
        // import again.
        if (!fs::exists(data)) {
            fs::create_directories(data);
            const Run import =
                run_command({"task", "import", (folder / "taskwarrior.json").string()}, "/dev/null",
                            environment);
            record("task import (once)", import);
            // Milliseconds, then megabytes, separated by a space; the reading below relies on that
            // order.
            std::ofstream(import_figure) << import.milliseconds << ' ' << import.megabytes << '\n';
        } else if (Run kept; std::ifstream(import_figure) >> kept.milliseconds >> kept.megabytes) {
            record("task import (once)", kept);
        }
        for (int run = 0; run < runs; ++run) {
            record("task list", run_command({"task", "list"}, "/dev/null", environment));
            record("task overdue", run_command({"task", "overdue"}, "/dev/null", environment));
            record("task export", run_command({"task", "export"}, "/dev/null", environment));
            record("task add",
                   run_command({"task", "add", "Benchmark task"}, "/dev/null", environment));
        }
    }
    if (peers.todo_txt) {
        const fs::path config = folder / "todo.cfg";
        std::ofstream(config) << "export TODO_DIR=" << folder.string()
                              << "\nexport TODO_FILE=$TODO_DIR/todo.txt"
                                 "\nexport DONE_FILE=$TODO_DIR/done.txt"
                                 "\nexport REPORT_FILE=$TODO_DIR/report.txt\n";
        for (int run = 0; run < runs; ++run) {
            record("todo.sh ls", run_command({"todo-txt", "-d", config.string(), "-p", "ls"}));
            record("todo.sh report",
                   run_command({"todo-txt", "-d", config.string(), "-p", "report"}));
            record("todo.sh add",
                   run_command({"todo-txt", "-d", config.string(), "add", "Benchmark task"}));
        }
    }
    if (peers.calcurse) {
        const fs::path data = folder / "calcurse";
        fs::create_directories(data);
        fs::copy_file(folder / "calcurse-todo", data / "todo",
                      fs::copy_options::overwrite_existing);
        for (int run = 0; run < runs; ++run) {
            record("calcurse -t (list todos)",
                   run_command({"calcurse", "-D", data.string(), "-t"}));
            record("calcurse -x (export ics)",
                   run_command({"calcurse", "-D", data.string(), "-x", "ical"}));
        }
    }
    if (!ok) {
        std::fprintf(stderr, "tracker_benchmark: a taskwright command failed\n");
    }
    return ok;
}

// ---------------------------------------------------------------- report

std::string size_name(std::size_t size) {
    // 100000 gives "100k", 1000000 "1M", 1500000 "1500k" and 1500 "1500". main also names each
    // size's folder this way, so a changed format would no longer find the tasks generated before.
    return size % 1'000'000 == 0 ? std::to_string(size / 1'000'000) + "M"
           : size % 1000 == 0    ? std::to_string(size / 1000) + "k"
                                 : std::to_string(size);
}

// sizes must not be empty; main sees to that. Columns and growth follow the order given on the
// command line, while rows come sorted by name from the map.
void print_table(const Table& table, const std::vector<std::size_t>& sizes) {
    std::printf("\n%-44s", "median of the runs");
    for (const std::size_t size : sizes) {
        std::printf("%11s", size_name(size).c_str());
    }
    std::printf("   growth %s to %s\n", size_name(sizes.front()).c_str(),
                size_name(sizes.back()).c_str());
    for (const auto& [name, by_size] : table) {
        std::printf("%-44s", name.c_str());
        for (const std::size_t size : sizes) {
            const auto found = by_size.find(size);
            if (found == by_size.end()) {
                std::printf("%11s", "-");
            } else {
                std::printf("%11.1f", found->second.median());
            }
        }
        const auto first = by_size.find(sizes.front());
        const auto last = by_size.find(sizes.back());
        // Growth needs two sizes and a figure at both ends; the test for more than 0 rules out the
        // -1 mark and a division by zero. 20 at the first size and 30 at the last print x1.5.
        if (sizes.size() > 1 && first != by_size.end() && last != by_size.end() &&
            first->second.median() > 0) {
            std::printf("   x%.1f", last->second.median() / first->second.median());
        }
        std::printf("\n");
    }
}

// Looks up with find, because the table is const and a missing row must not be created. No row, no
// such size and no values all give -1.
double median_of(const Table& table, const std::string& name, std::size_t size) {
    const auto row = table.find(name);
    if (row == table.end()) {
        return -1;
    }
    const auto found = row->second.find(size);
    return found == row->second.end() ? -1 : found->second.median();
}

void print_ratios(const Table& table, const std::vector<std::size_t>& sizes) {
    const std::array<std::pair<const char*, const char*>, 6> pairs = {{
        {"taskwright list", "task list"},
        {"taskwright list overdue", "task overdue"},
        {"taskwright export csv", "task export"},
        {"taskwright export ics", "task export"},
        {"taskwright export todotxt", "task export"},
        {"taskwright list", "todo.sh ls"},
    }};
    std::printf("\nhow many times faster than the peer\n");
    for (const auto& [ours, theirs] : pairs) {
        std::printf("%-44s", (std::string(ours) + " / " + theirs).c_str());
        for (const std::size_t size : sizes) {
            const double a = median_of(table, std::string(ours) + ", ms", size);
            const double b = median_of(table, std::string(theirs) + ", ms", size);
            if (a > 0 && b > 0) {
                // The peer's time over ours, so above 1 means taskwright is faster: 1000 ms
                // against 20 ms prints 50.0x.
                std::printf("%10.1fx", b / a);
            } else {
                std::printf("%11s", "-");
            }
        }
        std::printf("\n");
    }
}

// The goals, at the largest size measured (they are set for 1M and 100k).
void print_goals(const Table& table, const std::vector<std::size_t>& sizes) {
    // The last size named is taken as the largest, so --sizes has to be given in rising order.
    const std::size_t size = sizes.back();
    std::printf("\ngoals at %s tasks (set for 1M; at 100k every screen within 50 ms):\n",
                size_name(size).c_str());
    const bool large = size >= 1'000'000;
    const auto goal = [&](const std::string& text, double figure, double limit,
                          bool greater = false) {
        const bool met = figure >= 0 && (greater ? figure >= limit : figure <= limit);
        std::printf("  [%s] %-58s %.1f\n", figure < 0 ? "??" : (met ? "met" : "NOT MET"),
                    text.c_str(), figure);
    };
    const double screen_limit = large ? 100 : 50;
    goal("first screen, day's first open, ms <= " + std::to_string(int(screen_limit)),
         median_of(table, "screen: first open of the day, ms", size), screen_limit);
    goal("first screen, later open, ms <= " + std::to_string(int(screen_limit)),
         median_of(table, "screen: later open, ms", size), screen_limit);
    goal("first screen, saved sort, ms <= " + std::to_string(int(screen_limit)),
         median_of(table, "screen: later open, sorted by text, ms", size), screen_limit);
    goal("sort change, ms <= " + std::to_string(int(screen_limit)),
         median_of(table, "screen: sort change, ms", size), screen_limit);
    goal("filter change, ms <= " + std::to_string(int(screen_limit)),
         median_of(table, "screen: filter change (a word), ms", size), screen_limit);
    // Printed for information, with no limit to meet, hence the "--" in place of a verdict.
    std::printf("  [--] %-58s %.1f\n", "filter change, until the exact count is shown, ms",
                median_of(table, "screen: filter change, exact count shown, ms", size));
    goal("clear the filter, ms <= " + std::to_string(large ? 50 : 50),
         median_of(table, "screen: clear the filter, ms", size), 50);
    for (const char* key : {"Down", "PgDn", "End"}) {
        goal(std::string(key) + ", ms <= 10",
             median_of(table, std::string("screen: ") + key + ", ms", size), 10);
    }
    goal("screen memory, MB < 30", median_of(table, "screen: peak memory, MB", size), 30);
    const double task_list = median_of(table, "task list, ms", size);
    const double task_export = median_of(table, "task export, ms", size);
    const double task_import = median_of(table, "task import (once), ms", size);
    const auto times = [](double ours, double theirs) {
        return ours > 0 && theirs > 0 ? theirs / ours : -1;
    };
    goal("list, times faster than task list >= 50",
         times(median_of(table, "taskwright list, ms", size), task_list), 50, true);
    for (const char* format : {"csv", "ics", "todotxt"}) {
        const std::string name = std::string("taskwright export ") + format;
        goal("export " + std::string(format) + ", times faster than task export >= 20",
             times(median_of(table, name + ", ms", size), task_export), 20, true);
        goal("export " + std::string(format) + ", MB < 30", median_of(table, name + ", MB", size),
             30);
    }
    goal("import csv, times faster than task import >= 20",
         times(median_of(table, "taskwright import csv, ms", size), task_import), 20, true);
    // Compares peak memory at the first and last sizes: 20 MB growing to 24 gives 1.2. With a
    // single size both are the same figure and the ratio is 1.0.
    const double first_memory = median_of(table, "taskwright import csv, MB", sizes.front());
    const double last_memory = median_of(table, "taskwright import csv, MB", size);
    goal("import csv memory growth (flat: <= 1.5)",
         first_memory > 0 && last_memory > 0 ? last_memory / first_memory : -1, 1.5);
}

std::vector<std::size_t> parse_sizes(const std::string& text) {
    std::vector<std::size_t> sizes;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t comma = text.find(',', start);
        // For "10000,100000" the first comma is at 5, so characters 0 to 4 are read and the next
        // piece starts at 6. At the last piece comma is npos, the count becomes huge, and substr
        // stops at the end of the text. stoul throws on a piece without digits.
        sizes.push_back(std::stoul(text.substr(start, comma - start)));
        start = comma == std::string::npos ? text.size() : comma + 1;
    }
    return sizes;
}

}  // namespace

// Returns 0 when everything was measured, 1 when a measurement or the peers' installation failed,
// and 2 for wrong arguments. Goals that are not met do not change the result.
int main(int argc, char** argv) {
    std::vector<std::size_t> sizes = {10'000, 100'000};
    int runs = 5;
    bool with_peers = false;
    bool screen_only = false;
    fs::path folder = fs::temp_directory_path() / "tracker-benchmark";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but comes last matches none of its branches and ends in the
        // usage message.
        const bool has_value = i + 1 < argc;
        if (argument == "--sizes" && has_value) {
            sizes = parse_sizes(argv[++i]);
        } else if (argument == "--runs" && has_value) {
            // atoi gives 0 for text that is not a number, and max turns that into one run, so the
            // loops below run at least once.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--folder" && has_value) {
            folder = argv[++i];
        } else if (argument == "--taskwright" && has_value) {
            taskwright = argv[++i];
        } else if (argument == "--screen-only") {
            screen_only = true;
        } else if (argument == "--peers") {
            with_peers = true;
        } else if (argument == "--install-peers") {
            with_peers = true;
            // Runs as soon as the option is read, before the later arguments are looked at. It
            // needs apt-get and the right to install packages.
            if (std::system("apt-get install -y taskwarrior todotxt-cli calcurse") != 0) {
                std::fprintf(stderr, "tracker_benchmark: the peers could not be installed\n");
                return 1;
            }
        } else {
            std::fprintf(
                stderr,
                "usage: tracker_benchmark [--sizes N,N,...] [--runs N] [--screen-only] [--peers]"
                " [--install-peers] [--folder DIR] [--taskwright BINARY]\n");
            return 2;
        }
    }
    if (sizes.empty()) {
        return 2;
    }
    Peers peers;
    if (with_peers) {
        // The values fill the fields by position, so their order must match the declaration of
        // Peers.
        peers = {have_program("task"), have_program("todo-txt"), have_program("calcurse")};
    }
    Table table;
    for (const std::size_t size : sizes) {
        const fs::path place = folder / size_name(size);
        // Tasks generated before are used again, so after a change to Generator the folder has to
        // be deleted by hand to take effect.
        if (!fs::exists(place / "TASKS.TSK")) {
            const auto start = Clock::now();
            // Clears what belonged to an earlier set of tasks, above all Taskwarrior's data
            // directory: left in place, it would pass for a finished import of the new ones.
            fs::remove_all(place);
            generate(size, place);
            std::printf("generated %zu tasks in %s (%.0f ms, %.1f MB)\n", size, place.c_str(),
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                        static_cast<double>(fs::file_size(place / "TASKS.TSK")) / 1e6);
        }
        for (int run = 0; run < runs; ++run) {
            // A failure ends the program here, before the tables are printed, so figures from
            // sizes already measured are not shown.
            if (!measure_screen(place / "TASKS.TSK", size, table)) {
                return 1;
            }
        }
        if (!screen_only && !measure_commands(place, size, runs, peers, table)) {
            return 1;
        }
        std::printf("measured %zu tasks\n", size);
    }
    print_table(table, sizes);
    print_ratios(table, sizes);
    print_goals(table, sizes);
    return 0;
}
