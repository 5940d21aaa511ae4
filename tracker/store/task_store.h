#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tracker/store/file_settings.h"
#include "tracker/store/notes_store.h"
#include "tracker/store/task.h"

namespace tracker {

// A task file could not be opened or a statement failed (busy too long, disk
// full, damaged file): what() is one line for the message row or stderr.
class StoreError : public std::runtime_error {
public:
    // What kind of failure, for those that act on it.
    enum class Cause {
        other,
        cannot_write,   // a read-only file or folder, a full disk, an I/O error
        not_task_file,  // another kind of file, or one whose header is gone
        damaged,
        newer,  // written by a newer version, which this one cannot read
    };
    explicit StoreError(const std::string& what, Cause cause = Cause::other)
        : std::runtime_error(what), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

// An import that looked no task up by its identity met two tasks of one
// identity: it stored nothing, and is to be made again with look-ups.
class RepeatedIdentity : public StoreError {
public:
    RepeatedIdentity() : StoreError("two tasks of one identity") {}
};

// How many tasks are open, and how many of those are due today or earlier.
struct TaskCounts {
    std::int64_t open = 0;
    std::int64_t due = 0;
};

// How many of a list's tasks hold one category, spelt as stored: open,
// finished, and open and due before a day.
struct CategoryCounts {
    std::string category;
    std::int64_t open = 0;
    std::int64_t finished = 0;
    std::int64_t overdue = 0;
};

// What scan_tasks() hands over of each task.
struct TaskFields {
    TaskId id = 0;
    int priority = default_priority;
    std::string_view category;
    std::optional<Date> due;
    std::optional<Date> done;
    std::string_view text;
    std::string_view repeat;  // the RRULE value; empty for a task that does not repeat
    bool repeat_after_done = false;
    TaskId series = 0;  // a finished occurrence: its repeating task
};

// A value bound to a query: a number, or a text as stored (UTF-8).
using QueryValue = std::variant<std::int64_t, std::string>;

// A list of tasks as SQL over the tasks table's columns, read a window at a
// time: `where` chooses them ("" for every task), `order` holds the columns
// they are sorted by (the id after them breaks ties), `values` are bound to
// ?1, ?2 and on. An order that an index of the file begins with is read
// through it, a window after a task from that task's place in the index.
struct TaskQuery {
    std::string where;
    std::vector<std::string> order;
    std::vector<QueryValue> values;
    // A word or phrase filter's parts, when there is one: `where` is
    // `others`, `found` and `check` together. `found` narrows to the tasks a
    // full-text index finds ("" where it cannot), a set that holds every
    // task the phrase is in; `check` is exact. Every statement made of them
    // names the last value.
    struct Phrase {
        std::string others;  // the rest of the filter ("" for none)
        std::string found;
        std::string check;
        // The same list as tasks found in turn, for a count that goes a few
        // tasks at a time: each set of ids (a SELECT of `found_id`) with the
        // check that keeps the tasks listed in it and in no other of them.
        // None where the full-text index cannot answer.
        struct Source {
            std::string found_ids;
            std::string check;
        };
        std::vector<Source> sources;
    };
    std::optional<Phrase> phrase;
    // Set when `where` asks nothing but the tasks' status and `order` begins
    // with the `finished` column: the list holds every task whose `finished`
    // lies in this range (0 open, 1 finished), so its length and the tasks
    // before each part of it are read from the counts the file keeps.
    std::optional<std::pair<int, int>> whole;
};

// Where a window of a query's list starts: after (or, reading backwards,
// before) the task `anchor`, or at the list's start (backwards: its end);
// `skip` tasks are passed over first.
struct WindowStart {
    std::optional<TaskId> anchor;
    bool backwards = false;
    std::size_t skip = 0;
};

// A task as another program's file carries it. A field the file does not
// carry is left as stored (a new task takes its default). Text, category and
// notes are UTF-8 in NFC.
struct IncomingTask {
    std::string uid;  // the identity it came with; "" for none
    std::optional<std::string> text;
    std::optional<int> priority;
    std::optional<std::string> category;
    std::optional<std::optional<Date>> due;
    std::optional<std::optional<Date>> done;
    std::optional<std::string> notes;
    // The repeat rule (an RRULE value, "" for none) and where it counts from.
    std::optional<std::string> repeat;
    std::optional<bool> repeat_after_done;
    // A finished occurrence of a repeating task: that task's identity, which
    // may come later in the same import.
    std::string series_uid;
    // When the file's copy was last changed (seconds since the epoch) and how
    // many changes it has seen: a copy older than the stored task loses.
    std::optional<std::int64_t> changed;
    std::optional<std::int64_t> sequence;
    // When it was made (seconds since the epoch). A task without identity
    // is taken for the stored one of the same text made on the same day.
    std::optional<std::int64_t> created;
    // The task as the other program wrote it ("VTODO", "taskwarrior"), kept
    // whole so that the next export in that form loses nothing of it.
    std::optional<std::string> original_format;
    std::string original;
};

// What an import did with one incoming task.
enum class ImportAction {
    added,
    updated,     // a task of the same identity was there, and differed
    unchanged,   // a task of the same identity was there, as it stands
    conflict,    // the stored task changed after the file's copy: left as it is
    incomplete,  // a new task without its text: not added
};

// Where a line without identity stood in a file of one task a line: its
// number, and the identities on the lines just before and after it ("" for
// none, a blank line or one without identity).
struct FilePlace {
    std::size_t line = 0;
    std::string before;
    std::string after;
};

struct ImportResult {
    ImportAction action = ImportAction::added;
    bool matched_by_text = false;  // found by its text and day, not its identity
};

// One import: every task applied in one transaction, stored on commit() and
// not at all when the import is dropped before. Not undone by undo(). A
// finished occurrence is linked to its repeating task on commit(), wherever
// in the import that came.
class TaskImport {
public:
    virtual ~TaskImport() = default;
    virtual ImportResult apply(const IncomingTask& incoming) = 0;
    // The identity of the task that the last export in `format` wrote on the
    // line of `place`, for a line that lost its own: only when that task was
    // made on the day of `created`, no task applied so far in this import was
    // it, and the lines around the place carry the identities written around
    // it (one of them at least, and neither another). Else none.
    virtual std::optional<std::string> identity_exported_at(std::string_view format,
                                                            const FilePlace& place,
                                                            std::int64_t created) = 0;
    virtual void commit() = 0;
};

// A task as an export writes it: the fields, notes, identity, count of
// changes, and the original kept in the export's form ("" for none). The
// views are valid only during the call that hands them over.
struct OutgoingTask {
    Task task;
    std::string_view notes;
    std::string_view uid;
    std::int64_t sequence = 0;
    std::string_view original;
    std::string_view series_uid;  // a finished occurrence: its repeating task's identity
};

// A task file: one SQLite database on one connection, which keeps the tasks
// and their undo (here), the tasks' notes and their deletions (NotesStore)
// and the file's own settings (FileSettings); a caller takes the part it
// uses. Every call that changes something is one transaction, committed
// before it returns; values are always bound.
class TaskStore : public NotesStore, public FileSettings {
public:
    // Opens or creates (mode 0600) the task file, migrating an older schema
    // forward in one transaction. When the day has no backup yet, the file's
    // integrity check and the backup (seven kept) run beside the program on
    // the file as it was opened, without holding up the opening or any
    // change; damage they find refuses every change from then on. Throws
    // StoreError with one line when the file is not a task file, is of a
    // newer version, or (checked first when it must be migrated) is
    // damaged; such a file is left untouched.
    // A new file is made under a name of its own and put in place whole, so
    // that two programs creating the same file at once both end up on one
    // sound file. A backup that cannot be made does not stop the opening:
    // notice() says so.
    static std::unique_ptr<TaskStore> open(const std::filesystem::path& path, Date today);
    // Opens an existing task file for reading alone, for the commands that
    // only read and where the file cannot be written (a read-only file or
    // folder, a full disk): nothing is created, migrated or backed up, and
    // every change throws StoreError. A file of an older version, which could
    // only be read once brought up to date, is opened as open() does.
    static std::unique_ptr<TaskStore> open_for_reading(const std::filesystem::path& path,
                                                       Date today);
    // Makes a task file in the empty file at `path`, which no other program
    // knows (a partial file's), for this program's writes alone: no log, and
    // nothing written through to the disk until the caller does it, so that
    // a large import writes each page once. After a failure the file is fit
    // only for removal. `identities_checked_at_end`: for an import that can
    // be made again, which looks no task up by identity and throws
    // RepeatedIdentity where two of its tasks carry one.
    static std::unique_ptr<TaskStore> open_unlogged(const std::filesystem::path& path,
                                                    bool identities_checked_at_end);
    // For the screen: as open(), or, where the file cannot be written, for
    // reading alone with a notice that says that changes cannot be stored.
    static std::unique_ptr<TaskStore> open_for_screen(const std::filesystem::path& path,
                                                      Date today);
    ~TaskStore() override = default;

    virtual const std::filesystem::path& path() const = 0;
    // What the user should know since the file was opened (that it is open
    // for reading alone, that the day's backup could not be made); empty
    // for nothing.
    virtual const std::string& notice() const = 0;

    // Every task in the default order: open ones first, most urgent (priority,
    // then due date, no date last) first; done ones after. Notes not loaded.
    virtual std::vector<Task> all_tasks() = 0;
    virtual std::optional<Task> task(TaskId id) = 0;
    // A window of the default order, for a screen that shows only part of a
    // large file: `count` tasks from position `first` (0 is the most urgent).
    virtual std::vector<Task> tasks(std::size_t first, std::size_t count) = 0;
    virtual std::size_t task_count() = 0;
    // Every task's fields that a list is sorted and filtered by, in the order
    // of the ids, for working out a sorted or filtered list in memory; the
    // texts handed over are valid only during the call. Nothing is
    // allocated for a task, so that 100,000 tasks are read in tens of
    // milliseconds.
    virtual void scan_tasks(const std::function<void(const TaskFields&)>& each) = 0;
    virtual TaskCounts counts(Date today) = 0;

    // At most `count` tasks of the query's list from `start` on, in the
    // list's order (read backwards, the nearest last). Reading after a task
    // starts at its place in the index, so that a page costs a page however
    // far down the list it lies.
    virtual std::vector<Task> query_window(const TaskQuery& query, const WindowStart& start,
                                           std::size_t count) = 0;
    // How many tasks the query lists; with `before`, how many come before
    // that task (its row in the list).
    virtual std::size_t query_count(const TaskQuery& query,
                                    std::optional<TaskId> before = std::nullopt) = 0;
    // True when the query lists the task.
    virtual bool query_lists(const TaskQuery& query, TaskId id) = 0;
    // A count of a query's list made a part at a time, so that the screen
    // can act on keys between the parts: how many tasks the list holds,
    // whether it holds the task asked about and how many come before it,
    // and the tasks themselves by id when there are few. Between parts the
    // count holds a read of the file as it stood, until let go; after that
    // a change made meanwhile may be counted in part, so a caller that sees
    // the file's version move counts again.
    class ListCount {
    public:
        virtual ~ListCount() = default;
        // Counts at most `steps` more tasks; true once every task is counted.
        virtual bool count_on(std::size_t steps) = 0;
        // Lets go of the read held, before the file is written or while
        // another program may want it; the count goes on where it stood.
        virtual void let_go() = 0;

        std::size_t size = 0;                    // of the tasks counted so far
        bool listed = false;                     // the task asked about
        std::size_t before = 0;                  // tasks before it
        std::optional<std::vector<TaskId>> ids;  // in the order of the ids, at the end
    };
    // A count of the list, and with `task` of its place, no more than
    // `most_ids` ids kept. The count must end before the store does.
    virtual std::unique_ptr<ListCount> count_list(const TaskQuery& query,
                                                  std::optional<TaskId> task,
                                                  std::size_t most_ids) = 0;
    // Every task the query lists, in its order, with its notes when asked
    // (otherwise "", and has_notes false: a look-up a task is what a long
    // list cannot afford); the notes handed over are valid only during the
    // call. A few are read along the order's index, a large part of the file
    // by the table's own order and sorted, never held whole. The reading goes
    // on beside `each`, which may not use the store.
    virtual void each_listed(const TaskQuery& query, bool with_notes,
                             const std::function<void(const Task&, std::string_view)>& each) = 0;
    // The same for a listing written out as text: `format` turns each task
    // (with its notes when asked) into its text on one of several threads
    // at once, so it may use neither the store nor anything it changes, and
    // `write` takes the texts in the list's order on the calling thread.
    using ListedFormat =
        std::function<void(const Task&, std::string_view notes, std::string& text)>;
    virtual void each_listed_text(const TaskQuery& query, bool with_notes,
                                  const ListedFormat& format,
                                  const std::function<void(std::string_view)>& write) = 0;
    // The tasks the query lists counted by category (each spelling on its
    // own, in the order of their bytes), overdue before `today`: counted by
    // the file, no task read.
    virtual std::vector<CategoryCounts> counts_by_category(const TaskQuery& query, Date today) = 0;

    // Adds a task; returns it as stored (id, dates, version filled in).
    virtual Task add(const Task& task) = 0;
    // Stores the fields in which `after` differs from `before`, only when the
    // task is still at `before.version`; otherwise nothing is written.
    virtual ChangeOutcome change(const Task& before, const Task& after) = 0;
    // Removes the task (and its notes) when still at `task.version`.
    virtual ChangeOutcome remove(const Task& task) = 0;

    // A repeating task's occurrence finished: the task moved on (`before` to
    // `after`, only when still at `before.version`) and the occurrence added
    // as a task of its own, in one transaction and one step of undo.
    virtual ChangeOutcome complete_occurrence(const Task& before, const Task& after,
                                              const Task& occurrence) = 0;
    // Removes a repeating task with its notes and the finished occurrences
    // kept of it, when still at `task.version`; one step of undo.
    virtual ChangeOutcome remove_series(const Task& task) = 0;

    // Undoes the last change this store made in this run (again for the one
    // before). Nothing to undo, or a conflict with another program: false.
    virtual bool undo() = 0;
    virtual bool can_undo() const = 0;
    // What undo() would take back, in words: "adding "Call the roofer"",
    // "renaming the category HOUSE"; "" when nothing.
    virtual std::string next_undo() const = 0;

    // Categories in use, in capitals, sorted; renaming changes every task at once.
    virtual std::vector<std::string> categories() = 0;
    virtual void rename_category(const std::string& from, const std::string& to) = 0;

    // Every task in the default order, one at a time, for an export: its
    // identity is the one it was imported with, else one made of its id and
    // creation time; its original is the one kept in `original_format`.
    virtual void each_outgoing_task(std::string_view original_format,
                                    const std::function<void(const OutgoingTask&)>& each) = 0;
    // Keeps which task each line of an export in `format` held, for
    // TaskImport::identity_exported_at(): `ids` are the tasks of the lines
    // from `first_line` (1 is the first), handed over in parts of
    // `exported_lines_part` as the export goes; the first part puts the
    // export in place of the last.
    static constexpr std::size_t exported_lines_part = 4096;
    virtual void remember_exported_lines(std::string_view format, std::size_t first_line,
                                         const std::vector<TaskId>& ids) = 0;
    // Starts an import: a task whose identity the file knows is updated in
    // place, the others are added. With `older_wins`, a copy older than the
    // stored task is applied too.
    virtual std::unique_ptr<TaskImport> begin_import(bool older_wins) = 0;

    // Whether the day's check and backup are done, and the damage they found
    // (changes are refused from then on).
    virtual bool housekeeping_finished() const = 0;
    virtual std::optional<std::string> damage_found() const = 0;
    // Waits for the day's check and backup; notice() then tells a backup
    // that could not be made.
    virtual void wait_for_housekeeping() = 0;

    // Changes whenever any program committed to the file since the last call
    // returned another value: the screens reload when it moves.
    virtual std::int64_t data_version() = 0;
    // How many commits this store made: beside data_version(), it tells
    // whether anything but this program's own changes came in between.
    virtual std::int64_t commits_made() const = 0;
};

// `taskwright --check FILE`: SQLite's integrity check, said plainly: sound,
// damaged (with the newest backup), not a task file, of a newer version, or
// the error that kept it from being read, as it is. The file is only read.
// True when the file is sound.
bool check_task_file(const std::filesystem::path& path, std::string& report);
// `taskwright --restore DATE FILE`: keeps the current file as another copy,
// then puts the backup of that day in its place.
void restore_backup(const std::filesystem::path& path, Date day);

// The task file used when none is named: $XDG_DATA_HOME/taskwright/HOME.TSK,
// else ~/.local/share/taskwright/HOME.TSK. Its folder is created (mode 0700)
// when missing.
std::filesystem::path default_task_file();

}  // namespace tracker
