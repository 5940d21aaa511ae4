/*
 * Runs the program's commands for scripts, without a screen. run_command_line sorts the arguments
 * into a Parsed, has a Command carry it out and turns the outcome into an exit status. Throughout,
 * an empty optional<Refusal> means success, and a filled one is handed up to run_command_line,
 * which prints it. Command checks what it can before it opens the task file, and keeps the open
 * file in store_ for its helpers and for the housekeeping at the end. The parsed views point into
 * the caller's arguments, which must stay in place for the whole run.
 */
#include "tracker/cli/command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/files/output_file.h"
#include "console/files/output_stream.h"
#include "console/files/whole_file.h"
#include "tracker/exchange/task_exchange.h"
#include "tracker/exchange/task_fields.h"
#include "tracker/repeat/series.h"
#include "tracker/reports/report.h"
#include "tracker/reports/report_designs.h"
#include "tracker/reports/report_output.h"
#include "tracker/reports/report_pages.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/store/new_task_file.h"
#include "tracker/store/task_store.h"
#include "tracker/sync/http_client.h"
#include "tracker/sync/sync_run.h"
#include "tracker/sync/sync_settings.h"
#include "tracker/view/view_settings.h"

namespace tracker {

const std::string_view script_usage =
    "       taskwright [--file FILE] add TEXT [--priority N] [--due DATE] [--category NAME]\n"
    "       taskwright [--file FILE] list [REPORT] [--notes] [--from DATE] [--to DATE]\n"
    "                                [--output FILE | --print]\n"
    "       taskwright [--file FILE] done ID\n"
    "       taskwright [--file FILE] export --format FORMAT [--output FILE]\n"
    "       taskwright [--file FILE] import [--format FORMAT] [--force] FILE|-\n"
    "       taskwright [--file FILE] sync [--url ADDRESS] [--user NAME]\n"
    "                                [--password-command COMMAND | --netrc] [--ca-file FILE]\n"
    "                                [--timeout SECONDS] [--every MINUTES]\n"
    "                                [--on-open yes|no] [--on-close yes|no]\n"
    "REPORT: list (the list as it stands), today, week, month, overdue, finished,\n"
    "category, priority, digest, summary, or the name of a report of your own.\n"
    "FORMAT: csv, ics, todotxt or taskwarrior (an import takes it from the file's\n"
    "extension when not given).\n";

namespace {

// A wrongly given command (status 2) or refused input (status 1).
struct Refusal {
    int status;
    // May be empty when the details are printed already; the status then stands alone.
    std::string message;
};

// Status 2 also makes run_command_line point the user to --help, so this is for mistakes in the
// command line itself.
Refusal usage(std::string message) {
    return {2, std::move(message)};
}
Refusal refused(std::string message) {
    return {1, std::move(message)};
}

// A name added here also needs an entry in command_options, where parse() looks it up with at(),
// and a branch in perform(), which takes whatever it does not know for import.
constexpr std::array<std::string_view, 6> command_names = {"add",    "list",   "done",
                                                           "export", "import", "sync"};
// Options and whether each takes a value.
const std::map<std::string_view, bool> known_options = {
    {"--file", true},
    {"--priority", true},
    {"--due", true},
    {"--category", true},
    {"--format", true},
    {"--notes", false},
    {"--from", true},
    {"--to", true},
    {"--output", true},
    {"--print", false},
    {"--url", true},
    {"--user", true},
    {"--password-command", true},
    {"--netrc", false},
    {"--ca-file", true},
    {"--timeout", true},
    {"--every", true},
    {"--on-open", true},
    {"--on-close", true},
    {"--force", false},
};

// Which options each command takes besides --file.
const std::map<std::string_view, std::vector<std::string_view>> command_options = {
    {"add", {"--priority", "--due", "--category"}},
    {"list", {"--notes", "--from", "--to", "--output", "--print"}},
    {"done", {}},
    {"export", {"--format", "--output"}},
    {"import", {"--format", "--force"}},
    {"sync",
     {"--url", "--user", "--password-command", "--netrc", "--ca-file", "--timeout", "--every",
      "--on-open", "--on-close"}},
};

// Views only, into the arguments and the option table; no text is copied. An option without a
// value, such as --netrc, is present with an empty one.
struct Parsed {
    std::string_view command;
    std::vector<std::string_view> words;  // after the command
    std::map<std::string_view, std::string_view> options;
};

// Goes through the arguments once from left to right: the first word that is no option is the
// command, later ones are its words. Options may stand before the command, as in "--priority 3 add
// Milk", so whether they suit it is checked only after the loop. Words with a single dash, such as
// the "-" of import, are no options.
std::optional<Refusal> parse(const std::vector<std::string_view>& arguments, Parsed& parsed) {
    bool options_end = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        // The first "--" is dropped and ends the options, so in "add -- --later" the task's text
        // is "--later". A second one is an ordinary word.
        if (!options_end && argument == "--") {
            options_end = true;
            continue;
        }
        if (!options_end && argument.starts_with("--")) {
            const auto option = known_options.find(argument);
            if (option == known_options.end()) {
                return usage("unknown option '" + std::string(argument) + "'");
            }
            if (parsed.options.contains(option->first)) {
                return usage(std::string(argument) + " is given twice");
            }
            std::string_view value;
            if (option->second) {
                if (index + 1 == arguments.size()) {
                    return usage(std::string(argument) + " needs a value");
                }
                // The next argument is the value whatever it looks like: "--category --notes"
                // gives the category "--notes". Stepping index keeps the loop from reading it
                // again.
                value = arguments[++index];
            }
            parsed.options.emplace(option->first, value);
            continue;
        }
        if (parsed.command.empty()) {
            if (std::find(command_names.begin(), command_names.end(), argument) ==
                command_names.end()) {
                return usage("unknown command '" + std::string(argument) + "'");
            }
            parsed.command = argument;
        } else {
            parsed.words.push_back(argument);
        }
    }
    if (parsed.command.empty()) {
        return usage("no command given");
    }
    const auto& allowed = command_options.at(parsed.command);
    for (const auto& [option, value] : parsed.options) {
        if (option != "--file" &&
            std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
            return usage(std::string(option) + " does not go with " + std::string(parsed.command));
        }
    }
    return std::nullopt;
}

// A script's print waits for the spooler as long as it takes; an interrupt
// ends the whole command.
class WaitToTheEnd final : public console::CancelWatch {
public:
    bool cancelled_within(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return false;
    }
};

// Carries out one command. The streams and the environment are held by reference and must outlive
// it.
class Command {
public:
    Command(Parsed parsed, std::ostream& out, std::ostream& err,
            const CommandEnvironment& environment)
        : parsed_(std::move(parsed)), out_(out), err_(err), environment_(environment) {}

    std::optional<Refusal> run() {
        // A StoreError thrown by the command passes by the housekeeping and is turned into a
        // refusal in run_command_line.
        std::optional<Refusal> refusal = perform();
        finish_housekeeping(refusal);
        return refusal;
    }

private:
    std::optional<Refusal> perform() {
        const std::string_view command = parsed_.command;
        if (command == "add") {
            return add();
        }
        if (command == "list") {
            return list();
        }
        if (command == "done") {
            return done();
        }
        if (command == "export") {
            return export_tasks();
        }
        if (command == "sync") {
            return sync();
        }
        return import_tasks();
    }

    // The day's check and backup run beside the command, on the file as it
    // was opened; what the command printed is out before the program stays
    // for the copy to end, and what they found is told after it.
    void finish_housekeeping(const std::optional<Refusal>& refusal) {
        // No store when the command was refused before opening it, when sync closed it, or when an
        // import filled a new file instead.
        if (!store_) {
            return;
        }
        out_.flush();
        // open_store() has shown the notice of the opening already; comparing with it lets through
        // only one that arose since.
        const std::string before = store_->notice();
        store_->wait_for_housekeeping();
        if (const auto damage = store_->damage_found()) {
            // The refusal is printed later by run_command_line, so the same sentence is not
            // printed here as well.
            if (!refusal || refusal->message != *damage) {  // not said already
                err_ << "taskwright: " << *damage << "\n";
            }
        } else if (store_->notice() != before) {
            err_ << "taskwright: " << store_->notice() << "\n";
        }
    }

    // Empty when the option was not given. A flag without a value gives an empty text, so callers
    // ask has_value() or test the optional, not the text.
    std::optional<std::string_view> option(std::string_view name) const {
        const auto found = parsed_.options.find(name);
        return found != parsed_.options.end() ? std::optional(found->second) : std::nullopt;
    }

    std::optional<Refusal> words(std::size_t count, const char* what) const {
        if (parsed_.words.size() != count) {
            return usage(std::string(parsed_.command) + " takes " + what);
        }
        return std::nullopt;
    }

    // The one named with --file, else the user's own.
    std::filesystem::path task_file() const {
        if (const auto file = option("--file")) {
            return std::filesystem::path(*file);
        }
        return environment_.default_file();
    }

    // `remember`: read, and keep a note in the file where it can be written.
    enum class Access { read, remember, write, create };

    // The task file; one named with --file must be there already, except
    // for the commands that add to it. Commands that only read open it for
    // reading, so that a file that cannot be written can still be copied
    // off. What the user should know of the opening goes to stderr.
    std::optional<Refusal> open_store(Access access) {
        const bool may_create = access == Access::create;
        const std::filesystem::path path = task_file();
        // A mistyped --file must not leave a new empty file behind. The user's own file is not
        // covered by this: when it is missing, the call goes on to TaskStore::open.
        if (option("--file") && !may_create && !std::filesystem::exists(path)) {
            return refused(path.string() + ": no such task file");
        }
        // To keep its note the export needs the file open for writing. Where just that is refused,
        // store_ stays empty and the block below opens it for reading; other errors go up.
        if (access == Access::remember && std::filesystem::exists(path)) {
            try {
                store_ = TaskStore::open(path, environment_.today);
            } catch (const StoreError& error) {
                if (error.cause() != StoreError::Cause::cannot_write) {
                    throw;
                }
            }
        }
        if (!store_) {
            // Reading mode needs a file that is there. For a command that only reads, a missing
            // file of the user's own is opened the ordinary way, as for add and done.
            store_ =
                access != Access::write && access != Access::create && std::filesystem::exists(path)
                    ? TaskStore::open_for_reading(path, environment_.today)
                    : TaskStore::open(path, environment_.today);
        }
        if (!store_->notice().empty()) {
            err_ << "taskwright: " << store_->notice() << "\n";
        }
        return std::nullopt;
    }

    std::optional<Refusal> read_date(std::string_view text, std::optional<Date>& date) const {
        // ISO form first, so a script's dates mean the same whatever format the user has set; the
        // user's format is tried only when that fails.
        date = from_iso(text);
        if (!date) {
            date = parse_date(text, environment_.today, environment_.format);
        }
        if (!date) {
            return refused("'" + std::string(text) +
                           "' is no date: " + date_hint(environment_.format));
        }
        return std::nullopt;
    }

    // An argument that is to become a task's text: UTF-8 without control
    // characters, or a refusal that names it.
    static std::optional<Refusal> outside_text(std::string_view argument, std::string_view name) {
        if (const auto problem = outside_text_problem(argument)) {
            return refused(std::string(name) + ": " + *problem);
        }
        return std::nullopt;
    }

    // Checks and builds the whole task before open_store(), so a refused add does not create a
    // file.
    std::optional<Refusal> add() {
        if (auto problem = words(1, "the task's text")) {
            return problem;
        }
        const auto priority = option("--priority");
        const auto due = option("--due");
        const auto category = option("--category");
        for (const auto& [value, name] :
             {std::pair{std::optional(parsed_.words[0]), "the task's text"},
              std::pair{priority, "--priority"}, std::pair{due, "--due"},
              std::pair{category, "--category"}}) {
            if (value) {
                if (auto problem = outside_text(*value, name)) {
                    return problem;
                }
            }
        }
        Task task;
        // NFC gives a letter typed as base and accent the same bytes as the single accented
        // character, so both spellings are stored alike.
        task.text = in_nfc(parsed_.words[0]);
        if (priority) {
            const auto [end, error] = std::from_chars(
                priority->data(), priority->data() + priority->size(), task.priority);
            // The number must take up the whole value. "3x" stops at the x and "high" yields no
            // number; both become 0, and task_rule_break below judges that like a number that was
            // given.
            if (error != std::errc() || end != priority->data() + priority->size()) {
                task.priority = 0;
            }
        }
        if (due) {
            if (auto problem = read_date(*due, task.due)) {
                return problem;
            }
        }
        task.category = normal_category(category.value_or(""));
        if (const auto broken = task_rule_break(task)) {
            return refused(std::string(argument_of(broken->field)) + ": " + broken->rule);
        }
        if (auto problem = open_store(Access::create)) {
            return problem;
        }
        const Task added = store_->add(task);
        out_ << "Added task " << added.id << ".\n";
        return std::nullopt;
    }

    static std::string_view argument_of(TaskField field) {
        switch (field) {
            case TaskField::priority:
                return "--priority";
            case TaskField::category:
                return "--category";
            default:
                return "the task's text";
        }
    }

    std::optional<Refusal> done() {
        if (auto problem = words(1, "a task's number")) {
            return problem;
        }
        const std::string_view text = parsed_.words[0];
        TaskId id = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        // "12a" leaves the a unread and counts as a wrongly given command, status 2; a number that
        // no task has is refused input, status 1.
        if (error != std::errc() || end != text.data() + text.size()) {
            return usage("'" + std::string(text) + "' is not a task's number");
        }
        if (auto problem = open_store(Access::write)) {
            return problem;
        }
        const auto task = store_->task(id);
        if (!task) {
            return refused("there is no task " + std::string(text));
        }
        if (task->is_done()) {
            return refused("task " + std::string(text) + " is done already");
        }
        // A repeating task keeps the occurrence done and moves on to its next.
        const FinishedOccurrence completion = complete_occurrence(*task, environment_.today);
        // Both calls take the task as it was read. If it was changed since, the outcome is not
        // `stored` and the user is told to try again. With an occurrence, the finished one and the
        // series moved on go to the store in one call.
        const ChangeOutcome outcome =
            completion.occurrence
                ? store_->complete_occurrence(*task, completion.series, *completion.occurrence)
                : store_->change(*task, completion.series);
        if (outcome != ChangeOutcome::stored) {
            return refused("task " + std::string(text) + " was changed meanwhile; try again");
        }
        out_ << "Task " << id << " done.";
        if (completion.occurrence) {
            // Relies on a series that gave off an occurrence having a next date, as `due` is read
            // without a check.
            out_ << " Next due " << format_date(*completion.series.due, environment_.format) << ".";
        }
        out_ << "\n";
        return std::nullopt;
    }

    std::optional<Refusal> list() {
        if (parsed_.words.size() > 1) {
            return usage("list takes one report at most");
        }
        if (option("--output") && option("--print")) {
            return usage("--output and --print do not go together");
        }
        const bool printing = option("--print").has_value();
        ReportRequest request;
        request.width = printing ? line_width_at(environment_.printer_pitch) : 80;
        request.with_notes = option("--notes").has_value();
        request.with_ids = true;
        // Without --from and --to the finished tasks cover the last 30 days up to today. Each
        // option replaces only its own end.
        request.finished_to = environment_.today;
        request.finished_from = add_days(environment_.today, -30);
        for (const auto& [name, date] : {std::pair{"--from", &request.finished_from},
                                         std::pair{"--to", &request.finished_to}}) {
            if (const auto text = option(name)) {
                std::optional<Date> read;
                if (auto problem = read_date(*text, read)) {
                    return problem;
                }
                *date = *read;
            }
        }
        // Opened only after the options are known to be good, and before the report's name is
        // looked up, as the user's designs come from the store.
        if (auto problem = open_store(Access::read)) {
            return problem;
        }
        const std::string_view name = parsed_.words.empty() ? "list" : parsed_.words[0];
        // The ready reports go first: a report of the user's with one of their names is not
        // reached from here.
        if (const auto ready = ready_report_named(name)) {
            request.report = *ready;
            if (*ready == ReadyReport::list) {
                // The list as it stands: the order and filter the file keeps.
                const ViewSettings view = read_view_settings(*store_);
                request.sort = view.sort;
                request.filter = view.filter;
            }
        } else if (auto design = find_report_design(*store_, std::string(name))) {
            request.design = std::move(design);
        } else {
            return usage("no report named '" + std::string(name) + "'");
        }
        const ReportContext context{environment_.today, environment_.format};
        if (!printing && !option("--output")) {
            // Straight to standard output there are no pages, so the report goes to the stream as
            // it is made. Below, it is built whole first, because paged_report() takes a finished
            // body.
            PlainReportStream stream(out_);
            make_report(*store_, request, context, stream);
            return std::nullopt;
        }
        const ReportBody body = make_report(*store_, request, context);
        const PageHeading heading{store_->path().filename().string(), environment_.today,
                                  environment_.format, request.width};
        const std::string pages = paged_report(body, heading);
        WaitToTheEnd watch;
        const auto failure = printing ? print_report(pages, environment_.printer_pitch, watch)
                                      : save_report(std::string(*option("--output")), pages);
        if (failure) {
            return refused(*failure);
        }
        return std::nullopt;
    }

    // Sets `format` from --format, or else from the file's name, such as tasks.ics. An empty
    // `file` means there is no name to go by: export passes one, and so does import from standard
    // input.
    std::optional<Refusal> format(ExchangeFormat& format, std::string_view file) const {
        const auto name = option("--format");
        if (!name) {
            if (const auto found = exchange_format_of_file(file)) {
                format = *found;
                return std::nullopt;
            }
            return usage(std::string(parsed_.command) +
                         " needs --format csv, ics, todotxt or taskwarrior" +
                         (file.empty() ? "" : " (the file's name does not tell)"));
        }
        const auto found = exchange_format_named(*name);
        if (!found) {
            return usage("unknown format '" + std::string(*name) +
                         "': csv, ics, todotxt or taskwarrior");
        }
        format = *found;
        return std::nullopt;
    }

    std::optional<Refusal> export_tasks() {
        ExchangeFormat chosen{};
        if (auto problem = words(0, "no words, only options")) {
            return problem;
        }
        if (auto problem = format(chosen, "")) {
            return problem;
        }
        // A todo.txt export keeps which task each line holds, for the import
        // of a line that a program rewrote without its identity.
        if (auto problem =
                open_store(chosen == ExchangeFormat::todo_txt ? Access::remember : Access::read)) {
            return problem;
        }
        const auto write = [&](std::ostream& out) {
            tracker::export_tasks(*store_, chosen, out, environment_.now);
        };
        if (const auto output = option("--output")) {
            console::OutputFile file(std::string(*output), 0600);
            if (file.error() != 0) {
                return refused(console::failure_at(std::string(*output), file.error()));
            }
            console::OutputStream stream(file);
            write(stream);
            // Pushes out what the stream still holds, so that its errors count too. finish() comes
            // last and is called only when nothing failed before; its own error is reported in the
            // same way.
            stream.flush();
            if (const int error = file.error() != 0 ? file.error() : file.finish()) {
                return refused(console::failure_at(std::string(*output), error));
            }
            return std::nullopt;
        }
        write(out_);
        return std::nullopt;
    }

    std::optional<Refusal> import_tasks() {
        ExchangeFormat chosen{};
        if (auto problem = words(1, "the file to import (- for standard input)")) {
            return problem;
        }
        const std::string path(parsed_.words[0]);
        const bool standard_input = path == "-";
        if (auto problem = format(chosen, standard_input ? "" : path)) {
            return problem;
        }
        std::ifstream file;
        if (!standard_input) {
            file.open(path, std::ios::binary);
            if (!file) {
                return refused(
                    path + ": " +
                    (errno == ENOENT ? std::string("no such file") : std::strerror(errno)));
            }
        }
        const std::string name = standard_input ? "standard input" : path;
        ImportOptions options;
        options.context.date_format = environment_.format;
        options.older_wins = option("--force").has_value();
        // `input` refers to std::cin or to `file`, so clearing and seeking `file` below also
        // rewinds what the import reads.
        std::istream& input = standard_input ? std::cin : static_cast<std::istream&>(file);
        ImportReport report;
        bool imported = false;
        const std::filesystem::path target = task_file();
        // Only a target that is surely absent takes the way of a new file. If exists() itself
        // fails, the ordinary opening below is left to deal with the path.
        if (std::error_code error; !std::filesystem::exists(target, error) && !error) {
            imported = import_into_new_file(target, chosen, input, options, report);
            // False means that a file appeared at the target meanwhile. The input has been read,
            // so it is rewound for a second import; clear() comes first, since seekg() fails on a
            // failed stream. Standard input is not read twice, which ends the import here.
            if (!imported) {  // read again, into the file now there
                file.clear();
                if (standard_input || !file.seekg(0)) {
                    return refused(target.string() +
                                   ": made by another program during the import;"
                                   " nothing was imported");
                }
            }
        }
        if (!imported) {
            if (auto problem = open_store(Access::create)) {
                return problem;
            }
            report = tracker::import_tasks(*store_, chosen, input, options);
        }
        const std::string text = describe(report);
        if (report.broken) {
            return refused(name + ": " + text.substr(0, text.size() - 1));
        }
        // The first line goes to standard output; the lines after it go to stderr, each with the
        // input's name.
        const std::size_t first_line = text.find('\n') + 1;
        out_ << text.substr(0, first_line);
        std::string_view rest = std::string_view(text).substr(first_line);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            err_ << "taskwright: " << name << ": " << rest.substr(0, end) << "\n";
            // Each line must end in '\n', the last one too: for a line without one, end is npos,
            // end + 1 wraps to 0 and `rest` would never get shorter.
            rest.remove_prefix(end + 1);
        }
        // Refused input is what was not taken: tasks left out, older copies
        // that lost, and what is no task (events, a recurring task's parent).
        return report.skipped.empty() && report.conflicts.empty() && report.kept_aside.empty()
                   ? std::nullopt
                   : std::optional(Refusal{1, ""});
    }

    // A new file is filled before it is there, each page written once. An
    // input that can be read again is first imported without identity
    // look-ups, and again with them should two of its tasks share one.
    // False, nothing stored, when another program made the file meanwhile.
    static bool import_into_new_file(const std::filesystem::path& target, ExchangeFormat format,
                                     std::istream& input, const ImportOptions& options,
                                     ImportReport& report) {
        const auto start = input.tellg();
        // An input that can be rewound gets the pass without look-ups first and the one with them
        // if needed. Where tellg() gave -1, as on a pipe, both values are false, and the first
        // pass, with look-ups, is the only one.
        for (bool at_end : {start != std::istream::pos_type(-1), false}) {
            // Made anew for each pass, so nothing from a pass that was given up reaches the next.
            NewTaskFile made(target, at_end);
            try {
                report = tracker::import_tasks(made.store(), format, input, options);
            } catch (const RepeatedIdentity&) {
                // Reading may have left the stream at its end with its error bits set, and seekg()
                // would then fail.
                input.clear();
                input.seekg(start);
                continue;
            }
            // With a broken report put_in_place() is not called; true is returned all the same,
            // and the caller reads the failure from the report.
            return report.broken || made.put_in_place();
        }
        return false;  // not reached: the second pass throws no RepeatedIdentity
    }

    // The settings given are kept in the task file, then the file is synced.
    std::optional<Refusal> sync() {
        if (auto problem = words(0, "no words, only options")) {
            return problem;
        }
        if (auto problem = open_store(Access::write)) {
            return problem;
        }
        SyncSettingChanges changes;
        for (const auto& [name, value] : parsed_.options) {
            if (name != "--file") {
                // The settings go by the option names without the dashes: "--ca-file" becomes
                // "ca-file". A flag such as --netrc comes with an empty value.
                changes.emplace_back(std::string(name.substr(2)), std::string(value));
            }
        }
        const std::filesystem::path path = store_->path();
        // Closed before the functions below, which take the path, work on the file. The opening
        // above has by then shown its notice or its error, and finish_housekeeping() finds no
        // store to wait for.
        store_.reset();
        if (auto problem = change_sync_settings(path, changes)) {
            return usage(*problem);
        }
        // Asked before the new sync, to tell of the run before it. Whether that one failed is read
        // from the wording, so " failed: " here has to agree with what last_sync_result() returns.
        const std::string last = last_sync_result(path);
        if (last.find(" failed: ") != std::string::npos) {
            out_ << "The last sync, " << last << "\n";
        }
        try {
            out_ << describe(synchronize(path, environment_.today)) << "\n";
        } catch (const SyncError& error) {
            return refused(std::string("sync failed: ") + error.what());
        }
        return std::nullopt;
    }

    Parsed parsed_;
    std::ostream& out_;
    std::ostream& err_;
    const CommandEnvironment& environment_;
    std::unique_ptr<TaskStore> store_;
};

}  // namespace

// Looks at the first argument only, or at the third after a leading "--file FILE": for {"--file",
// "a", "list"} first is 2 and "list" is found. With nothing after the file the answer is false.
bool is_script_command(const std::vector<std::string_view>& arguments) {
    std::size_t first = 0;
    if (arguments.size() >= 2 && arguments[0] == "--file") {
        first = 2;
    }
    return first < arguments.size() && std::find(command_names.begin(), command_names.end(),
                                                 arguments[first]) != command_names.end();
}

int run_command_line(const std::vector<std::string_view>& arguments, std::ostream& out,
                     std::ostream& err, const CommandEnvironment& environment) {
    Parsed parsed;
    std::optional<Refusal> refusal = parse(arguments, parsed);
    if (!refusal) {
        try {
            refusal = Command(std::move(parsed), out, err, environment).run();
        } catch (const StoreError& error) {
            refusal = refused(error.what());
        }
    }
    // Results before messages, and the flush makes a failed write known to good() below.
    out.flush();
    if (!refusal) {
        // A command that worked but whose output could not be written, say on a full disk, still
        // ends with status 1.
        return out.good() ? 0 : 1;
    }
    if (!refusal->message.empty()) {
        err << "taskwright: " << refusal->message << "\n";
    }
    if (refusal->status == 2) {
        err << "Try 'taskwright --help'.\n";
    }
    return refusal->status;
}

}  // namespace tracker
