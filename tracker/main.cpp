// The program entry: Taskwright on the terminal it was started in, or one of
// its file commands (--check, --restore).

#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/files/posix_files.h"
#include "console/process/die_by_signal.h"
#include "console/terminal/terminal_backend.h"
#include "project_version.h"
#include "tracker/cli/command_line.h"
#include "tracker/dates/date.h"
#include "tracker/release.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/screen_terms.h"
#include "tracker/settings/settings_file.h"
#include "tracker/store/task_store.h"

namespace {

// --help prints this, then tracker::script_usage, then usage_end. The views reach fputs() through
// data(), so they must stay whole string literals with their closing zero byte.
constexpr std::string_view usage_text =
    "Usage: taskwright [FILE]          the task list of FILE (created when new)\n"
    "       taskwright --check FILE    check a task file\n"
    "       taskwright --restore DATE FILE\n"
    "                                  put the backup of DATE (YYYY-MM-DD) in FILE's place\n"
    "       taskwright --help | --version\n";

constexpr std::string_view usage_end =
    "Without FILE: the default task file, HOME.TSK in $XDG_DATA_HOME/taskwright\n"
    "(~/.local/share/taskwright when unset).\n"
    "The manual: man taskwright\n";

// Status 2 is for arguments that make no valid command; refused() gives 1 when the command was
// understood but could not be carried out.
int usage_error(const std::string& problem) {
    std::fprintf(stderr, "taskwright: %s\n", problem.c_str());
    std::fputs("Try 'taskwright --help'.\n", stderr);
    return 2;
}

int refused(const std::string& problem) {
    std::fprintf(stderr, "taskwright: %s\n", problem.c_str());
    return 1;
}

// The report goes to one stream as a whole, stdout for a sound file and stderr otherwise, with a
// newline added only if a non-empty report lacks one.
int check(const std::filesystem::path& file) {
    std::string report;
    const bool sound = tracker::check_task_file(file, report);
    std::fputs(report.c_str(), sound ? stdout : stderr);
    if (!report.empty() && report.back() != '\n') {
        std::fputc('\n', sound ? stdout : stderr);
    }
    return sound ? 0 : 1;
}

// The user's settings and where they are kept; a file that cannot be read
// leaves the defaults.
struct UserSettings {
    tracker::ReadSettings read;
    std::optional<std::string> path = tracker::settings_path();

    // `path` has its value before this body runs, as member initialisers go first. Without a path,
    // `read` keeps its defaults.
    UserSettings() {
        if (path) {
            read = tracker::load_settings(*path);
        }
    }

    // The settings' problems in one line, told once when the list first shows.
    std::string problems() const {
        if (read.problems.empty()) {
            return {};
        }
        const tracker::SettingsProblem& first = read.problems.front();
        std::string text = "Settings file";
        if (first.line > 0) {
            text += ", line " + std::to_string(first.line);
        }
        text += ": " + first.message;
        if (read.problems.size() > 1) {
            text += " (and " + std::to_string(read.problems.size() - 1) + " more)";
        }
        return text;
    }
};

int restore(std::string_view day_text, const std::filesystem::path& file) {
    const tracker::Date today = tracker::today_local();
    const tracker::DateFormat date_format = UserSettings().read.settings.date_format;
    // The ISO form is tried first, so the YYYY-MM-DD of the usage text is read as such whatever
    // date format the user has set.
    std::optional<tracker::Date> day = tracker::from_iso(day_text);
    if (!day) {
        day = tracker::parse_date(day_text, today, date_format);
    }
    if (!day) {
        return usage_error("'" + std::string(day_text) +
                           "' is no date: " + tracker::date_hint(date_format));
    }
    // An exception from here passes over the success line and ends in main() with status 1.
    tracker::restore_backup(file, *day);
    std::printf("taskwright: %s restored from the backup of %s\n", file.string().c_str(),
                tracker::to_iso(*day).c_str());
    return 0;
}

int run_on_terminal(std::unique_ptr<tracker::TaskStore> store, tracker::Date today) {
    // Declared outside the block so that it outlives the backend: screen, console and backend are
    // all destroyed before the process ends by the signal, which would run no destructors.
    int ending_signal = 0;
    {
        console::TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO, tracker::screen_terms);
        if (!backend.ok()) {
            return refused("cannot set the terminal's mode");
        }
        console::PosixFiles files;
        console::Console console(backend, files);
        const UserSettings settings;
        // Has to be read before the store is moved into the screen below, which leaves `store`
        // null.
        std::string notice = store->notice();
        if (const std::string problems = settings.problems(); !problems.empty()) {
            // Both messages share one line: "A" from the store and "B" from the settings become
            // "A; B".
            notice += (notice.empty() ? "" : "; ") + problems;
        }
        // Declared last, so it is destroyed first, while the console, files and settings it was
        // given still exist.
        tracker::ListScreen screen(console, std::move(store), today, settings.read.settings,
                                   settings.path);
        screen.tell(notice);
        screen.run();
        backend.restore();
        ending_signal = backend.ending_signal();
    }
    if (ending_signal != 0) {
        console::die_by_signal(ending_signal);
    }
    return 0;
}

// add, list, done, export, import: with the user's date format and printer pitch.
int run_script_command(const std::vector<std::string_view>& arguments) {
    tracker::Settings settings;
    if (const auto path = tracker::settings_path()) {
        // Only the settings are kept here; problems found in the file are not reported to a
        // script.
        settings = tracker::load_settings(*path).settings;
    }
    tracker::CommandEnvironment environment;
    environment.today = tracker::today_local();
    environment.now = static_cast<std::int64_t>(std::time(nullptr));
    environment.format = settings.date_format;
    environment.printer_pitch = settings.printer_pitch;
    // Handed over as a function, so the default path is not worked out at this point.
    environment.default_file = [] { return tracker::default_task_file(); };
    return tracker::run_command_line(arguments, std::cout, std::cerr, environment);
}

// --help and --version answer on stdout; a failed write (a full disk) is
// reported rather than passed over with status 0.
int flushed_standard_output() {
    // Output is buffered, so a failure may show only at the flush; ferror() also catches one from
    // an earlier write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::perror("taskwright: cannot write to standard output");
        return 1;
    }
    return 0;
}

// The order of the tests matters. --help and --version count only when alone: "--help x" goes on
// and, unless is_script_command() accepts it, ends at "one task file at most".
int run(const std::vector<std::string_view>& arguments) {
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fputs(usage_text.data(), stdout);
        std::fputs(tracker::script_usage.data(), stdout);
        std::fputs(usage_end.data(), stdout);
        return flushed_standard_output();
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("taskwright %s (tallowbrook %s)\n", tracker::release_number.data(),
                    project::version);
        return flushed_standard_output();
    }
    if (tracker::is_script_command(arguments)) {
        return run_script_command(arguments);
    }
    if (!arguments.empty() && arguments[0] == "--check") {
        if (arguments.size() != 2) {
            return usage_error("--check takes one task file");
        }
        return check(arguments[1]);
    }
    if (!arguments.empty() && arguments[0] == "--restore") {
        if (arguments.size() != 3) {
            return usage_error("--restore takes a date and a task file");
        }
        return restore(arguments[1], arguments[2]);
    }
    if (arguments.size() > 1) {
        return usage_error("one task file at most");
    }
    // A single "-" passes as a file name. A file whose name begins with a dash can be given as
    // "./-name".
    if (!arguments.empty() && arguments[0].starts_with("-") && arguments[0] != "-") {
        return usage_error("unknown option '" + std::string(arguments[0]) + "'");
    }
    // Tested before the store is opened, so a run with redirected input or output stops without
    // touching the task file.
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        return refused("standard input and output must be a terminal");
    }
    // One reading of the date serves both the store and the screen, so they agree even if midnight
    // passes in between.
    const tracker::Date today = tracker::today_local();
    const std::filesystem::path file =
        arguments.empty() ? tracker::default_task_file() : std::filesystem::path(arguments[0]);
    // The file is opened before the terminal is taken, so that a refusal is one plain line.
    std::unique_ptr<tracker::TaskStore> store = tracker::TaskStore::open_for_screen(file, today);
    return run_on_terminal(std::move(store), today);
}

}  // namespace

int main(int argc, char** argv) {
    // The views point into argv, which lasts as long as the process, so nothing is copied.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    try {
        return run(arguments);
    } catch (const tracker::StoreError& error) {
        return refused(error.what());
    } catch (const std::exception& error) {
        // By the time this prints, unwinding has destroyed the objects of run_on_terminal(), the
        // backend among them.
        return refused(error.what());
    }
}
