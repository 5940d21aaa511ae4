// The task store on SQLite: one connection per open task file, every change
// one transaction, and a log of this run's changes for undo.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/store/backups.h"
#include "tracker/store/deferred_task_counts.h"
#include "tracker/store/deferred_word_indexes.h"
#include "tracker/store/housekeeping.h"
#include "tracker/store/merged_listing.h"
#include "tracker/store/read_ahead.h"
#include "tracker/store/schema.h"
#include "tracker/store/sqlite.h"
#include "tracker/store/sqlite_file_settings.h"
#include "tracker/store/sqlite_notes.h"
#include "tracker/store/task_file_functions.h"
#include "tracker/store/task_identity.h"
#include "tracker/store/task_store.h"

namespace tracker {

namespace {

// Long enough that programs using one file at once (a screen, a script's
// commands, an import) wait for each other rather than fail.
constexpr int busy_wait_milliseconds = 15000;

// The columns every read of a task selects, in this order.
constexpr const char* task_columns =
    "SELECT id, text, priority, category, due, done, created, changed, version,"
    " EXISTS (SELECT 1 FROM notes WHERE task_id = tasks.id), repeat, repeat_after_done, series"
    " FROM tasks";
constexpr const char* default_order = " ORDER BY done IS NOT NULL, priority, due IS NULL, due, id";

// The settings that keep the task of each line of the last export in a
// format, a part of TaskStore::exported_lines_part lines each: the ids, a
// space after each. The parts are written as the export goes, so that it
// holds one.
std::string exported_lines_setting(std::string_view format, std::size_t part) {
    return "exported lines: " + std::string(format) + " " + std::to_string(part);
}

// Text as the task file keeps it: UTF-8 in NFC, so that the same text typed
// two ways is stored alike.
std::string stored(const std::string& text) {
    return in_nfc(text);
}

// Notes as the task file keeps them: NFC, each line ended by a line feed.
std::string stored_notes_text(const std::string& notes) {
    return in_nfc(notes_with_line_feeds(notes));
}

void refuse(const std::optional<RuleBreak>& broken) {
    if (broken) {
        throw StoreError(broken->message());
    }
}

// A task that breaks a rule is never stored, whatever way it came in.
void check_rules(const Task& task, const std::string& notes = {}) {
    Task normal = task;
    normal.text = stored(task.text);
    normal.category = normal_category(task.category);
    refuse(task_rule_break(normal, stored_notes_text(notes)));
}

// A change is checked in the fields it changes: a task stored under older
// rules keeps the rest as it is.
void check_changed_fields(const Task& before, const Task& after) {
    if (after.text != before.text) {
        refuse(text_rule_break(stored(after.text)));
    }
    if (after.priority != before.priority) {
        refuse(priority_rule_break(after.priority));
    }
    if (normal_category(after.category) != normal_category(before.category)) {
        refuse(category_rule_break(normal_category(after.category)));
    }
}

std::optional<std::string> stored(const std::optional<Date>& date) {
    return date ? std::optional(to_iso(*date)) : std::nullopt;
}

std::optional<std::string> stored_rule(const std::string& rule) {
    return rule.empty() ? std::nullopt : std::optional(rule);
}

std::optional<std::string> stored_series(TaskId series) {
    return series == 0 ? std::nullopt : std::optional(std::to_string(series));
}

std::optional<Date> date_column(const sqlite::Statement& row, int column) {
    return row.is_null(column) ? std::nullopt : from_iso(row.text_view(column));
}

Task read_task(const sqlite::Statement& row) {
    Task task;
    task.id = row.integer(0);
    task.text = row.text(1);
    task.priority = static_cast<int>(row.integer(2));
    task.category = row.text(3);
    task.due = date_column(row, 4);
    task.done = date_column(row, 5);
    task.created = row.integer(6);
    task.changed = row.integer(7);
    task.version = row.integer(8);
    task.has_notes = row.integer(9) != 0;
    task.repeat = row.is_null(10) ? std::string() : row.text(10);
    task.repeat_after_done = row.integer(11) != 0;
    task.series = row.is_null(12) ? 0 : row.integer(12);
    return task;
}

std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The entries of the undo log: what each change needs to be taken back.
struct Added {
    TaskId id;
    std::int64_t version;
    std::string text;  // for telling what an undo takes back
};
struct Changed {
    Task before;  // the fields as they were
    Task after;   // the fields as written
    std::int64_t version;
};
// The removed task's rows (its own and those of the tables that hang on
// it) wait in temporary tables of the connection, by the task's id. A
// repeating task removed alone leaves its finished occurrences naming no
// series; undo links them to it again.
struct Removed {
    Task task;
    std::vector<TaskId> occurrences;
};
struct NotesSet {
    TaskId id;
    std::string text;                   // the task's
    std::optional<std::string> before;  // as stored; none when there were none
    std::int64_t version_before;
    std::int64_t version;
};
struct RenamedTask {
    TaskId id;
    std::int64_t version_before;
    std::int64_t version;
    std::string from;  // the category as stored: an older file may spell it otherwise
};
struct Renamed {
    std::string from;  // as the user named it, in its normal form
    std::vector<RenamedTask> tasks;
};
// A repeating task moved on to its next due date, and the occurrence
// finished kept as a task of its own: undone together.
struct Completed {
    Changed series;
    Added occurrence;
};
// A repeating task and its finished occurrences, the repeating task first.
struct RemovedSeries {
    std::vector<Removed> tasks;
};
using UndoStep = std::variant<Added, Changed, Removed, NotesSet, Renamed, Completed, RemovedSeries>;

// An undone step leaves a task as an earlier step left it, at a new version:
// the steps before it expect the old one.
struct VersionMove {
    TaskId id;
    std::int64_t from;
    std::int64_t to;
};

void move_version(UndoStep& step, const VersionMove& move) {
    const auto follow = [&move](TaskId id, std::int64_t& version) {
        if (id == move.id && version == move.from) {
            version = move.to;
        }
    };
    std::visit(
        [&follow](auto& entry) {
            using Entry = std::decay_t<decltype(entry)>;
            if constexpr (std::is_same_v<Entry, Added> || std::is_same_v<Entry, NotesSet>) {
                follow(entry.id, entry.version);
            } else if constexpr (std::is_same_v<Entry, Changed>) {
                follow(entry.before.id, entry.version);
            } else if constexpr (std::is_same_v<Entry, Renamed>) {
                for (auto& task : entry.tasks) {
                    follow(task.id, task.version);
                }
            } else if constexpr (std::is_same_v<Entry, Completed>) {
                follow(entry.series.before.id, entry.series.version);
                follow(entry.occurrence.id, entry.occurrence.version);
            }
            // A removed task is touched by no earlier step of this run.
        },
        step);
}

// The columns a listing reads of each task, in read_listed()'s order, then
// its notes.
constexpr const char* listed_columns =
    "id, text, priority, category, due, done, created, changed, version, repeat,"
    " repeat_after_done, series, ";
constexpr int listed_notes_column = 12;  // after the task's own columns

// The task's columns from column `first` on.
void read_listed(const sqlite::Statement& row, Task& task, int first = 0) {
    task.id = row.integer(first);
    task.text.assign(row.text_view(first + 1));
    task.priority = static_cast<int>(row.integer(first + 2));
    task.category.assign(row.text_view(first + 3));
    task.due = date_column(row, first + 4);
    task.done = date_column(row, first + 5);
    task.created = row.integer(first + 6);
    task.changed = row.integer(first + 7);
    task.version = row.integer(first + 8);
    if (row.is_null(first + 9)) {
        task.repeat.clear();
    } else {
        task.repeat.assign(row.text_view(first + 9));
    }
    task.repeat_after_done = row.integer(first + 10) != 0;
    task.series = row.is_null(first + 11) ? 0 : row.integer(first + 11);
}

// A setting of the connection changed for a while (a whole-file export or
// import, a listing that sorts much of the file), then the one set before.
class PragmaForAWhile {
public:
    PragmaForAWhile(sqlite::Database& database, std::string name, std::int64_t value)
        : database_(database),
          name_(std::move(name)),
          before_(database.integer(("PRAGMA " + name_).c_str())) {
        set(value);
    }
    ~PragmaForAWhile() { set(before_); }
    PragmaForAWhile(const PragmaForAWhile&) = delete;
    PragmaForAWhile& operator=(const PragmaForAWhile&) = delete;

private:
    void set(std::int64_t value) {
        database_.execute(("PRAGMA " + name_ + " = " + std::to_string(value)).c_str());
    }

    sqlite::Database& database_;
    std::string name_;
    std::int64_t before_;
};

// A page cache of 12 MB, still bounded whatever the file's size.
constexpr std::int64_t larger_page_cache = -12288;

class SqliteTaskStore final : public TaskStore {
public:
    SqliteTaskStore(std::filesystem::path path, std::unique_ptr<sqlite::Database> database,
                    std::string notice, std::unique_ptr<Housekeeping> housekeeping = nullptr)
        : path_(std::move(path)),
          database_(std::move(database)),
          notes_table_(*database_),
          settings_table_(*database_),
          notice_(std::move(notice)),
          housekeeping_(std::move(housekeeping)) {}

    bool housekeeping_finished() const override {
        return !housekeeping_ || housekeeping_->finished();
    }

    std::optional<std::string> damage_found() const override {
        return housekeeping_ ? housekeeping_->damage() : std::nullopt;
    }

    const std::filesystem::path& path() const override { return path_; }
    const std::string& notice() const override { return notice_; }

    void wait_for_housekeeping() override {
        if (!housekeeping_) {
            return;
        }
        housekeeping_->wait();
        if (const auto failure = housekeeping_->backup_failure(); failure && notice_.empty()) {
            notice_ = *failure;
        }
    }

    std::vector<Task> all_tasks() override {
        // Every row: one pass over the table and a sort reads far fewer pages
        // than walking the order's index and fetching each row from it.
        return read_tasks(std::string(task_columns) + " NOT INDEXED" + default_order, {});
    }

    std::optional<Task> task(TaskId id) override {
        auto found = read_tasks(std::string(task_columns) + " WHERE id = ?1", {id});
        return found.empty() ? std::nullopt : std::optional(std::move(found.front()));
    }

    std::vector<Task> tasks(std::size_t first, std::size_t count) override {
        return read_tasks(std::string(task_columns) + default_order + " LIMIT ?1 OFFSET ?2",
                          {static_cast<std::int64_t>(count), static_cast<std::int64_t>(first)});
    }

    void scan_tasks(const std::function<void(const TaskFields&)>& each) override {
        sqlite::Statement query(*database_,
                                "SELECT id, priority, category, due, done, text, repeat,"
                                " repeat_after_done, series FROM tasks ORDER BY id");
        TaskFields fields;
        while (query.step()) {
            fields.id = query.integer(0);
            fields.priority = static_cast<int>(query.integer(1));
            fields.category = query.text_view(2);
            fields.due = date_column(query, 3);
            fields.done = date_column(query, 4);
            fields.text = query.text_view(5);
            fields.repeat = query.is_null(6) ? std::string_view() : query.text_view(6);
            fields.repeat_after_done = query.integer(7) != 0;
            fields.series = query.is_null(8) ? 0 : query.integer(8);
            each(fields);
        }
    }

    std::size_t task_count() override {
        return static_cast<std::size_t>(database_->integer("SELECT count(*) FROM tasks"));
    }

    TaskCounts counts(Date today) override {
        // The open tasks' counts by due date, as the file keeps them.
        sqlite::Statement count(*database_,
                                "SELECT coalesce(sum(tasks), 0), coalesce(sum(tasks) FILTER"
                                " (WHERE due_up <= CAST(julianday(?1) AS INTEGER)), 0)"
                                " FROM task_counts WHERE finished = 0");
        count.bind(1, to_iso(today));
        TaskCounts result;
        if (count.step()) {
            result = {count.integer(0), count.integer(1)};
            count.reset();
        }
        return result;
    }

    std::vector<Task> query_window(const TaskQuery& query, const WindowStart& start,
                                   std::size_t count) override {
        if (query.phrase) {
            if (auto walked = phrase_window_walked(query, start, count)) {
                return std::move(*walked);
            }
        }
        std::string sql = std::string(task_columns) + " WHERE (" + condition(query) + ")";
        const int first_key = static_cast<int>(query.values.size()) + 1;
        const int limit = first_key + static_cast<int>(query.order.size()) + 1;
        sql += window_order(query, start, first_key);
        sql += " LIMIT ?" + std::to_string(limit) + " OFFSET ?" + std::to_string(limit + 1);
        sqlite::Statement statement(*database_, sql);
        bind_values(statement, query.values);
        if (start.anchor && !bind_keys(statement, query, *start.anchor, first_key)) {
            return {};
        }
        statement.bind(limit, static_cast<std::int64_t>(count))
            .bind(limit + 1, static_cast<std::int64_t>(start.skip));
        std::vector<Task> result;
        while (statement.step()) {
            result.push_back(read_task(statement));
        }
        if (start.backwards) {
            std::reverse(result.begin(), result.end());
        }
        return result;
    }

    std::size_t query_count(const TaskQuery& query, std::optional<TaskId> before) override {
        if (query.whole) {
            return before ? counted_before(query, *before)
                          : counted(query.whole->first, query.whole->second);
        }
        std::string sql = "SELECT count(*) FROM tasks WHERE (" + condition(query) + ")";
        const int first_key = static_cast<int>(query.values.size()) + 1;
        if (before) {
            // Counted along the index the list is read through: ordered by
            // its first columns, the rows before the task are one range of
            // it, where any other index would fetch every row to compare.
            sql = "SELECT count(*) FROM (SELECT 1 FROM tasks WHERE (" + condition(query) +
                  ") AND " + beside(query, first_key, "<") + " ORDER BY " + query.order.front();
            if (query.order.size() > 1) {
                sql += ", " + query.order[1];
            }
            sql += " LIMIT -1)";
        }
        sqlite::Statement statement(*database_, sql);
        bind_values(statement, query.values);
        if (before && !bind_keys(statement, query, *before, first_key)) {
            return 0;
        }
        return statement.step() ? static_cast<std::size_t>(statement.integer(0)) : 0;
    }

    bool query_lists(const TaskQuery& query, TaskId id) override {
        const int id_index = static_cast<int>(query.values.size()) + 1;
        // The phrase checked on the one task, without the full-text index's
        // whole set of tasks.
        const std::string where =
            query.phrase ? "(" + condition(query.phrase->others) + ") AND " + query.phrase->check
                         : condition(query);
        sqlite::Statement statement(
            *database_,
            "SELECT 1 FROM tasks WHERE id = ?" + std::to_string(id_index) + " AND (" + where + ")");
        bind_values(statement, query.values);
        statement.bind(id_index, id);
        return statement.step();
    }

    std::unique_ptr<ListCount> count_list(const TaskQuery& query, std::optional<TaskId> task,
                                          std::size_t most_ids) override {
        return std::make_unique<PartCount>(*this, query, task, most_ids);
    }

    void each_listed(const TaskQuery& query, bool with_notes,
                     const std::function<void(const Task&, std::string_view)>& each) override {
        const std::string columns =
            std::string(listed_columns) +
            (with_notes ? "(SELECT body FROM notes WHERE task_id = tasks.id)" : "NULL");
        const bool much = lists_much(query);
        if (much && each_listed_merged(query, columns, with_notes, nullptr,
                                       [&](const ListedRow& row) { each(row.task, row.notes); })) {
            return;
        }
        std::optional<PragmaForAWhile> threads;
        if (much) {
            // Notes make the sorted runs' tasks long: fewer runs at once
            // keep the memory as low as without them.
            threads.emplace(*database_, "threads", with_notes ? 2 : 4);
        }
        std::string sql = "SELECT " + columns + " FROM tasks" + (much ? " NOT INDEXED" : "") +
                          " WHERE (" + condition(query) + ") ORDER BY ";
        for (const std::string& column : query.order) {
            sql += column + ", ";
        }
        sql += "id";
        sqlite::Statement statement(*database_, sql);
        bind_values(statement, query.values);
        each_read_ahead(
            [&](ReadAheadTask& read) {
                if (!statement.step()) {
                    return false;
                }
                read_listed(statement, read.task);
                read.task.has_notes = !statement.is_null(listed_notes_column);
                if (with_notes) {
                    read.notes.assign(statement.text_view(listed_notes_column));
                }
                return true;
            },
            [&](const ReadAheadTask& read) { each(read.task, read.notes); });
    }

    std::vector<CategoryCounts> counts_by_category(const TaskQuery& query, Date today) override {
        const int day = static_cast<int>(query.values.size()) + 1;
        // Much of the file is read in its own order (along the index by
        // category every task would be a look-up) and counted here rather
        // than grouped by the sorter: there are few categories.
        sqlite::Statement statement(*database_,
                                    "SELECT category, finished, due_up < CAST(julianday(?" +
                                        std::to_string(day) + ") AS INTEGER) FROM tasks" +
                                        (lists_much(query) ? " NOT INDEXED" : "") + " WHERE (" +
                                        condition(query) + ")");
        bind_values(statement, query.values);
        statement.bind(day, to_iso(today));
        std::map<std::string, CategoryCounts, std::less<>> by_category;
        while (statement.step()) {
            const std::string_view category = statement.text_view(0);
            auto counts = by_category.find(category);
            if (counts == by_category.end()) {
                counts = by_category.emplace(category, CategoryCounts{std::string(category)}).first;
            }
            if (statement.integer(1) != 0) {
                ++counts->second.finished;
            } else {
                ++counts->second.open;
                counts->second.overdue += statement.integer(2);
            }
        }
        std::vector<CategoryCounts> result;
        for (auto& [category, counts] : by_category) {
            result.push_back(std::move(counts));
        }
        return result;
    }

    void each_listed_text(const TaskQuery& query, bool with_notes, const ListedFormat& format,
                          const std::function<void(std::string_view)>& write) override {
        const std::string columns =
            std::string(listed_columns) +
            (with_notes ? "(SELECT body FROM notes WHERE task_id = tasks.id)" : "NULL");
        if (lists_much(query) &&
            each_listed_merged(query, columns, with_notes, &format,
                               [&](const ListedRow& row) { write(row.text); })) {
            return;
        }
        std::string text;
        each_listed(query, with_notes, [&](const Task& task, std::string_view notes) {
            text.clear();
            format(task, notes, text);
            write(text);
        });
    }

    Task add(const Task& task) override {
        refuse_if_damaged();
        check_rules(task);
        sqlite::Transaction transaction(*database_);
        const Task added = insert_task(task);
        transaction.commit();
        committed();
        undo_log_.emplace_back(Added{added.id, added.version, added.text});
        return added;
    }

    ChangeOutcome complete_occurrence(const Task& before, const Task& after,
                                      const Task& occurrence) override {
        refuse_if_damaged();
        check_changed_fields(before, after);
        sqlite::Transaction transaction(*database_);
        const auto version = write_fields(before.id, before, after, before.version);
        if (!version) {
            return ChangeOutcome::conflict;
        }
        const Task added = insert_task(occurrence);
        transaction.commit();
        committed();
        undo_log_.emplace_back(Completed{Changed{before, after, *version},
                                         Added{added.id, added.version, added.text}});
        return ChangeOutcome::stored;
    }

    ChangeOutcome remove_series(const Task& task) override {
        refuse_if_damaged();
        sqlite::Transaction transaction(*database_);
        const auto current = this->task(task.id);
        if (!current || current->version != task.version) {
            return ChangeOutcome::conflict;
        }
        RemovedSeries removed;
        removed.tasks.push_back(Removed{*current, {}});
        for (const Task& occurrence :
             read_tasks(std::string(task_columns) + " WHERE series = ?1 ORDER BY id", {task.id})) {
            removed.tasks.push_back(Removed{occurrence, {}});
        }
        for (const Removed& kept : removed.tasks) {
            keep_for_undo(kept.task.id);
        }
        sqlite::Statement remove(*database_, "DELETE FROM tasks WHERE id = ?1 OR series = ?1");
        remove.bind(1, task.id);
        remove.run();
        transaction.commit();
        committed();
        undo_log_.emplace_back(std::move(removed));
        return ChangeOutcome::stored;
    }

    ChangeOutcome change(const Task& before, const Task& after) override {
        refuse_if_damaged();
        check_changed_fields(before, after);
        sqlite::Transaction transaction(*database_);
        const auto version = write_fields(before.id, before, after, before.version);
        if (!version) {
            return ChangeOutcome::conflict;
        }
        transaction.commit();
        if (*version != before.version) {  // something was written
            committed();
            undo_log_.emplace_back(Changed{before, after, *version});
        }
        return ChangeOutcome::stored;
    }

    ChangeOutcome remove(const Task& task) override {
        refuse_if_damaged();
        sqlite::Transaction transaction(*database_);
        const auto current = this->task(task.id);
        if (!current || current->version != task.version) {
            return ChangeOutcome::conflict;
        }
        keep_for_undo(task.id);
        Removed removed{*current, {}};
        sqlite::Statement occurrences(*database_, "SELECT id FROM tasks WHERE series = ?1");
        occurrences.bind(1, task.id);
        while (occurrences.step()) {
            removed.occurrences.push_back(occurrences.integer(0));
        }
        sqlite::Statement remove(*database_, "DELETE FROM tasks WHERE id = ?1");
        remove.bind(1, task.id);
        remove.run();  // what hangs on the task goes with it (ON DELETE CASCADE)
        transaction.commit();
        committed();
        undo_log_.emplace_back(std::move(removed));
        return ChangeOutcome::stored;
    }

    bool undo() override {
        if (undo_log_.empty()) {
            return false;
        }
        refuse_if_damaged();
        // A step that meets another program's change is dropped: taking it
        // back would overwrite that change, and keeping it would block every
        // step before it.
        const UndoStep step = std::move(undo_log_.back());
        undo_log_.pop_back();
        sqlite::Transaction transaction(*database_);
        moves_.clear();
        const bool undone =
            std::visit([this](const auto& entry) { return take_back(entry); }, step);
        if (!undone) {
            return false;
        }
        transaction.commit();
        committed();
        for (const auto& move : moves_) {
            for (auto& earlier : undo_log_) {
                move_version(earlier, move);
            }
        }
        return true;
    }

    bool can_undo() const override { return !undo_log_.empty(); }

    std::string next_undo() const override {
        if (undo_log_.empty()) {
            return {};
        }
        const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
        return std::visit(
            [&](const auto& step) -> std::string {
                using Step = std::decay_t<decltype(step)>;
                if constexpr (std::is_same_v<Step, Added>) {
                    return "adding " + quoted(step.text);
                } else if constexpr (std::is_same_v<Step, Changed>) {
                    if (step.before.done != step.after.done) {
                        return (step.after.done ? "marking done " : "reopening ") +
                               quoted(step.before.text);
                    }
                    return "the change to " + quoted(step.before.text);
                } else if constexpr (std::is_same_v<Step, Removed>) {
                    return "deleting " + quoted(step.task.text);
                } else if constexpr (std::is_same_v<Step, NotesSet>) {
                    return "the notes of " + quoted(step.text);
                } else if constexpr (std::is_same_v<Step, Completed>) {
                    return "marking done " + quoted(step.series.before.text);
                } else if constexpr (std::is_same_v<Step, RemovedSeries>) {
                    return "deleting the series " + quoted(step.tasks.front().task.text);
                } else {
                    return "renaming the category " + step.from;
                }
            },
            undo_log_.back());
    }

    // Each category once, however many spellings of it the file holds (an
    // older file, another program), in the order of category_key(); its
    // normal spelling stands for it where one is held, else the first.
    std::vector<std::string> categories() override {
        sqlite::Statement query(*database_,
                                "SELECT DISTINCT category FROM tasks WHERE category <> ''"
                                " ORDER BY category");
        std::map<std::string, std::string> by_key;
        while (query.step()) {
            std::string category = query.text(0);
            const auto [entry, added] = by_key.try_emplace(category_key(category), category);
            if (!added && entry->second != normal_category(entry->second) &&
                category == normal_category(category)) {
                entry->second = std::move(category);
            }
        }
        std::vector<std::string> result;
        result.reserve(by_key.size());
        for (auto& [key, category] : by_key) {
            result.push_back(std::move(category));
        }
        return result;
    }

    // Every spelling of the category is renamed; an undo gives each task back
    // its own.
    void rename_category(const std::string& from, const std::string& to) override {
        refuse_if_damaged();
        const std::string new_name = stored(normal_category(to));
        sqlite::Transaction transaction(*database_);
        std::vector<std::string> spellings;
        sqlite::Statement query(*database_,
                                "SELECT DISTINCT category FROM tasks WHERE category <> ''");
        while (query.step()) {
            std::string category = query.text(0);
            if (category != new_name && same_category(category, from)) {
                spellings.push_back(std::move(category));
            }
        }
        sqlite::Statement rename(*database_,
                                 "UPDATE tasks SET category = ?1, changed = ?2,"
                                 " version = version + 1 WHERE category = ?3"
                                 " RETURNING id, version");
        Renamed renamed{stored(normal_category(from)), {}};
        for (const std::string& spelling : spellings) {
            rename.bind(1, new_name).bind(2, now()).bind(3, spelling);
            while (rename.step()) {
                const std::int64_t version = rename.integer(1);
                renamed.tasks.push_back({rename.integer(0), version - 1, version, spelling});
            }
        }
        if (renamed.tasks.empty()) {
            return;
        }
        transaction.commit();
        committed();
        undo_log_.emplace_back(std::move(renamed));
    }

    std::string notes(TaskId id) override { return notes_table_.read(id).value_or(""); }

    ChangeOutcome set_notes(const Task& task, const std::string& notes) override {
        return write_notes_of(task, notes, nullptr);
    }

    ChangeOutcome set_notes(const Task& task, const std::string& notes,
                            const std::vector<NotesDeletion>& deletions) override {
        return write_notes_of(task, notes, &deletions);
    }

    std::vector<NotesDeletion> notes_deletions(TaskId id) override {
        return notes_table_.deletions(id);
    }

    std::vector<TaskId> tasks_with_notes_holding(const std::string& phrase,
                                                 bool match_case) override {
        return notes_table_.holding(phrase, match_case);
    }

    std::unordered_map<TaskId, std::string> all_notes() override { return notes_table_.all(); }

    void each_outgoing_task(std::string_view original_format,
                            const std::function<void(const OutgoingTask&)>& each) override {
        // The rows are read in their order on disk and sorted by SQLite's
        // sorter, which keeps no more than the page cache in memory and
        // merges runs from temporary files: an export holds one task however
        // large the file. The urgency index would visit the rows out of
        // their order on disk, one read of the file for each. Several
        // connections sort a part each, merged here (one alone where the
        // file cannot be opened again).
        // The sorter moves every byte it sorts several times, so it carries
        // the short fields alone: the notes and the kept original (long, and
        // on few tasks) are fetched by key once a row comes out. It sorts by
        // one number that orders as the default order's first four keys do
        // (due dates are ISO days, priorities one digit), then the id.
        // A format that keeps no originals spares each row the look-up.
        MergedQuery query;
        query.columns =
            "id, text, priority, category, due, done, created, changed, version,"
            " repeat, repeat_after_done, series, uid, sequence_base, " +
            std::string(original_format.empty() ? "NULL" : "kept_originals.rowid");
        query.from = original_format.empty()
                         ? "tasks NOT INDEXED"
                         : "tasks NOT INDEXED LEFT JOIN kept_originals"
                           " ON kept_originals.task_id = tasks.id AND kept_originals.format = ?1";
        if (!original_format.empty()) {
            query.values.emplace_back(std::string(original_format));
        }
        query.order = {
            "((done IS NOT NULL) * 16 + priority) * 100000000"
            " + coalesce(CAST(replace(due, '-', '') AS INTEGER), 99999999)"};
        OutgoingTask outgoing;
        const auto hand_on = [&](const ListedRow& row) {
            outgoing.task = row.task;
            outgoing.notes = row.notes;
            outgoing.uid = row.uid;
            outgoing.sequence = row.sequence;
            outgoing.original = row.original;
            outgoing.series_uid = row.series_uid;
            each(outgoing);
        };
        if (each_merged(path_, *database_, query, outgoing_reader, hand_on)) {
            return;
        }
        std::string sql = "SELECT " + query.order.front() + ", " + query.columns + " FROM " +
                          query.from + " ORDER BY 1, id";
        sqlite::Statement statement(*database_, sql);
        if (!original_format.empty()) {
            statement.bind(1, original_format);
        }
        const RowReader read = outgoing_reader(
            *database_,
            {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()});
        ListedRow row;
        while (statement.step()) {
            read(statement, 1, row);
            hand_on(row);
        }
    }

    // Reads an export's task from the columns each_outgoing_task() names,
    // and looks up the rest on `connection`: for tasks whose ids lie in
    // `range`.
    static RowReader outgoing_reader(sqlite::Database& connection, const IdRange& range) {
        // Which tasks have notes, from one pass over the notes' keys: a
        // look-up for every task would descend the notes' tree a million
        // times.
        auto noted = std::make_shared<std::vector<TaskId>>();
        {
            sqlite::Statement ids(connection,
                                  "SELECT task_id FROM notes WHERE task_id BETWEEN ?1 AND ?2"
                                  " ORDER BY task_id");
            ids.bind(1, range.first).bind(2, range.last);
            while (ids.step()) {
                noted->push_back(ids.integer(0));
            }
        }
        auto notes_of = std::make_shared<sqlite::Statement>(
            connection, "SELECT body FROM notes WHERE task_id = ?1");
        auto original_of = std::make_shared<sqlite::Statement>(
            connection, "SELECT body FROM kept_originals WHERE rowid = ?1");
        // A finished occurrence's repeating task, looked up for the few that
        // have one once they come out of the sort.
        auto series_of = std::make_shared<sqlite::Statement>(
            connection, "SELECT uid, created FROM tasks WHERE id = ?1");
        return [=](const sqlite::Statement& row, int first, ListedRow& into) {
            Task& task = into.task;
            read_listed(row, task, first);
            task.has_notes = std::binary_search(noted->begin(), noted->end(), task.id);
            into.uid = row.is_null(first + 12) ? made_uid(task.id, task.created)
                                               : std::string(row.text_view(first + 12));
            into.sequence = task.version - 1 + row.integer(first + 13);
            into.series_uid.clear();
            if (task.series != 0) {
                const bool found = series_of->bind(1, task.series).step();
                into.series_uid = found && !series_of->is_null(0)
                                      ? series_of->text(0)
                                      : made_uid(task.series, found ? series_of->integer(1) : 0);
                series_of->reset();
            }
            into.notes.clear();
            if (task.has_notes) {
                if (notes_of->bind(1, task.id).step()) {
                    into.notes.assign(notes_of->text_view(0));
                }
                notes_of->reset();
            }
            into.original.clear();
            if (!row.is_null(first + 14)) {
                if (original_of->bind(1, row.integer(first + 14)).step()) {
                    into.original.assign(original_of->text_view(0));
                }
                original_of->reset();
            }
        };
    }

    void remember_exported_lines(std::string_view format, std::size_t first_line,
                                 const std::vector<TaskId>& ids) override {
        sqlite::Transaction transaction(*database_);
        if (first_line == 1) {
            sqlite::Statement forget(*database_,
                                     "DELETE FROM settings WHERE name >= ?1 AND name < ?2");
            forget.bind(1, "exported lines: " + std::string(format) + " ")
                .bind(2, "exported lines: " + std::string(format) + "!");
            forget.run();
        }
        std::string lines;
        lines.reserve(ids.size() * 8);
        for (const TaskId id : ids) {
            lines += std::to_string(id);
            lines += ' ';
        }
        sqlite::Statement write(*database_,
                                "INSERT INTO settings (name, value) VALUES (?1, ?2)"
                                " ON CONFLICT (name) DO UPDATE SET value = excluded.value");
        write.bind(1, exported_lines_setting(format, (first_line - 1) / exported_lines_part))
            .bind(2, lines);
        write.run();
        transaction.commit();
        committed();
    }

    void check_identities_at_end(bool at_end) { identities_checked_at_end_ = at_end; }

    std::unique_ptr<TaskImport> begin_import(bool older_wins) override {
        refuse_if_damaged();
        return std::make_unique<Import>(*this, older_wins);
    }

    std::optional<std::string> setting(const std::string& name) override {
        return settings_table_.read(name);
    }

    void set_setting(const std::string& name, const std::string& value) override {
        refuse_if_damaged();
        settings_table_.write(name, value);
        committed();
    }

    std::int64_t data_version() override {
        // PRAGMA data_version moves with other connections' commits only;
        // this connection's own are counted beside it. Both only rise.
        return database_->integer("PRAGMA data_version") + own_commits_;
    }

private:
    // Damage found by the day's check stops every change.
    void refuse_if_damaged() const {
        if (const auto damage = damage_found()) {
            throw StoreError(*damage, StoreError::Cause::damaged);
        }
    }

    static std::string condition(const TaskQuery& query) { return condition(query.where); }
    static std::string condition(const std::string& where) { return where.empty() ? "1" : where; }

    // A window of a list filtered by a word or phrase, read along the order's
    // index with each task checked, while that finds it among the first tasks
    // read: a phrase that many tasks hold is found at once that way, where
    // the full-text index's set of them would be read whole. None when the
    // window lies further on than that; the full-text index finds it then.
    std::optional<std::vector<Task>> phrase_window_walked(const TaskQuery& query,
                                                          const WindowStart& start,
                                                          std::size_t count) {
        constexpr std::size_t farthest = 1024;  // tasks listed before the window's end
        const std::size_t wanted = start.skip + count;
        if (wanted > farthest) {
            return std::nullopt;
        }
        const std::size_t readable = farthest + 8 * wanted;
        std::string sql = std::string(task_columns);
        sql.insert(sql.find(" FROM tasks"), ", " + query.phrase->check);
        sql += " WHERE (" + condition(query.phrase->others) + ")";
        const int first_key = static_cast<int>(query.values.size()) + 1;
        const int limit = first_key + static_cast<int>(query.order.size()) + 1;
        sql += window_order(query, start, first_key);
        sql += " LIMIT ?" + std::to_string(limit);
        sqlite::Statement statement(*database_, sql);
        bind_values(statement, query.values);
        if (start.anchor && !bind_keys(statement, query, *start.anchor, first_key)) {
            return std::vector<Task>();
        }
        statement.bind(limit, static_cast<std::int64_t>(readable));
        constexpr int check_column = 13;  // after the task's own columns
        std::vector<Task> result;
        std::size_t read = 0;
        std::size_t skip = start.skip;
        while (result.size() < count && statement.step()) {
            ++read;
            if (statement.integer(check_column) == 0) {
                continue;
            }
            if (skip > 0) {
                --skip;
            } else {
                result.push_back(read_task(statement));
            }
        }
        if (result.size() < count && read == readable) {
            return std::nullopt;
        }
        if (start.backwards) {
            std::reverse(result.begin(), result.end());
        }
        return result;
    }

    // A long listing sorted in parts on several connections at once and
    // merged; false when the file cannot be read so.
    // With `format`, each task's text is written out on the reading side.
    bool each_listed_merged(const TaskQuery& query, const std::string& columns, bool with_notes,
                            const ListedFormat* format,
                            const std::function<void(const ListedRow&)>& use) {
        MergedQuery merged;
        merged.columns = columns;
        merged.from = "tasks NOT INDEXED";
        merged.where = query.where;
        merged.order = query.order;
        merged.values = query.values;
        return each_merged(
            path_, *database_, merged,
            [with_notes, format](sqlite::Database&, const IdRange&) -> RowReader {
                return
                    [with_notes, format](const sqlite::Statement& row, int first, ListedRow& into) {
                        read_listed(row, into.task, first);
                        into.task.has_notes = !row.is_null(first + listed_notes_column);
                        if (with_notes) {
                            into.notes.assign(row.text_view(first + listed_notes_column));
                        }
                        if (format) {
                            into.text.clear();
                            (*format)(into.task, into.notes, into.text);
                        }
                    };
            },
            use);
    }

    // A list counted a part at a time: each part a statement that hands over
    // one task a step, in the order of the ids, with whether it is listed
    // (and comes before the task asked about), so that a step costs a task
    // whatever the filter. A word or phrase filter's list is counted as the
    // tasks of each full-text set (or of the whole table, where the index
    // cannot answer) in turn; any other list's length through its indexes
    // at once, and the tasks before the one asked about from the table. The
    // statement under way holds its read until let go, then goes on from
    // the id after the last it counted.
    class PartCount final : public ListCount {
    public:
        PartCount(SqliteTaskStore& store, const TaskQuery& query, std::optional<TaskId> task,
                  std::size_t most_ids)
            : query_(query), most_ids_(most_ids) {
            listed = task && store.query_lists(query_, *task);
            const TaskId placed = listed ? *task : 0;
            const int first_key = static_cast<int>(query_.values.size()) + 1;
            range_ = first_key + static_cast<int>(query_.order.size()) + 1;
            const std::string place = listed ? beside(query_, first_key, "<") : "0";
            const std::string range =
                " BETWEEN ?" + std::to_string(range_) + " AND ?" + std::to_string(range_ + 1);
            std::vector<std::string> parts;
            if (query_.phrase) {
                ids.emplace();
                const std::string others = "(" + condition(query_.phrase->others) + ")";
                for (const TaskQuery::Phrase::Source& source : query_.phrase->sources) {
                    parts.push_back("SELECT tasks.id, " + others + " AND " + source.check + ", " +
                                    place + " FROM (" + source.found_ids +
                                    ") AS found CROSS JOIN tasks ON tasks.id = found.found_id"
                                    " WHERE found.found_id" +
                                    range);
                }
                if (parts.empty()) {
                    parts.push_back("SELECT id, " + others + " AND " + query_.phrase->check + ", " +
                                    place + " FROM tasks NOT INDEXED WHERE id" + range);
                }
            } else {
                size = store.query_count(query_, std::nullopt);
                if (listed) {
                    parts.push_back("SELECT id, (" + condition(query_) + ") AND " + place +
                                    ", 0 FROM tasks NOT INDEXED WHERE id" + range);
                }
            }
            const std::int64_t last_id =
                parts.empty() ? 0
                              : store.database_->integer("SELECT coalesce(max(id), 0) FROM tasks");
            for (const std::string& sql : parts) {
                parts_.push_back(std::make_unique<sqlite::Statement>(*store.database_, sql));
                bind_values(*parts_.back(), query_.values);
                if (listed && !store.bind_keys(*parts_.back(), query_, placed, first_key)) {
                    listed = false;  // gone meanwhile
                }
                parts_.back()->bind(range_ + 1, last_id);
            }
        }

        bool count_on(std::size_t steps) override {
            for (; steps > 0; --steps) {
                if (part_ == parts_.size()) {
                    if (ids) {
                        std::sort(ids->begin(), ids->end());
                    }
                    return true;
                }
                sqlite::Statement& part = *parts_[part_];
                if (!reading_) {
                    part.bind(range_, next_id_);
                    reading_ = true;
                }
                if (!part.step()) {
                    part.rewind();
                    reading_ = false;
                    ++part_;
                    next_id_ = 1;
                    continue;
                }
                next_id_ = part.integer(0) + 1;
                if (part.integer(1) == 0) {
                    continue;
                }
                if (!query_.phrase) {
                    ++before;  // the list's length is known: the place alone is counted
                    continue;
                }
                ++size;
                if (part.integer(2) != 0) {
                    ++before;
                }
                if (ids && ids->size() < most_ids_) {
                    ids->push_back(part.integer(0));
                } else {
                    ids.reset();
                }
            }
            return part_ == parts_.size();
        }

        void let_go() override {
            if (reading_) {
                parts_[part_]->rewind();
                reading_ = false;
            }
        }

    private:
        TaskQuery query_;
        std::size_t most_ids_;
        int range_ = 0;  // the ids' range is bound to ?range_ and the next
        std::vector<std::unique_ptr<sqlite::Statement>> parts_;
        std::size_t part_ = 0;      // the part under way
        bool reading_ = false;      // its statement holds a read
        std::int64_t next_id_ = 1;  // where it goes on
    };

    // Whether a query lists much of the file (a sixteenth of its tasks or
    // more, the highest id standing for their number, counted no further
    // than that): then reading the table in its own order and sorting what
    // it lists costs less than a page read for every task along an index.
    bool lists_much(const TaskQuery& query) {
        const std::int64_t tasks = database_->integer("SELECT coalesce(max(id), 0) FROM tasks");
        const int limit = static_cast<int>(query.values.size()) + 1;
        sqlite::Statement statement(
            *database_, "SELECT count(*) FROM (SELECT 1 FROM tasks WHERE (" + condition(query) +
                            ") LIMIT ?" + std::to_string(limit) + ")");
        bind_values(statement, query.values);
        const std::int64_t enough = tasks / 16 + 1;
        statement.bind(limit, enough);
        return statement.step() && statement.integer(0) >= enough;
    }

    // A window's place and order in the list: after (or before, reading
    // backwards) its anchor, whose keys are bound from ?first_key on, in the
    // list's order or against it.
    static std::string window_order(const TaskQuery& query, const WindowStart& start,
                                    int first_key) {
        std::string sql;
        if (start.anchor) {
            sql += " AND " + beside(query, first_key, start.backwards ? "<" : ">");
        }
        sql += " ORDER BY ";
        for (const std::string& column : query.order) {
            sql += column + (start.backwards ? " DESC, " : ", ");
        }
        return sql + (start.backwards ? "id DESC" : "id");
    }

    // The tasks after (">") or before ("<") a task in the list: its sort
    // columns and id, bound from ?first on, compared as one row value, so
    // that the index is entered at the task's place.
    static std::string beside(const TaskQuery& query, int first, const char* comparison) {
        std::string columns;
        std::string values;
        for (const std::string& column : query.order) {
            columns += column + ", ";
            values += "?" + std::to_string(first++) + ", ";
        }
        return "(" + columns + "id) " + comparison + " (" + values + "?" + std::to_string(first) +
               ")";
    }

    // Binds the task's sort columns and id from ?first on; false when the
    // task is gone.
    bool bind_keys(sqlite::Statement& statement, const TaskQuery& query, TaskId id, int first) {
        std::string columns;
        for (const std::string& column : query.order) {
            columns += column + ", ";
        }
        sqlite::Statement keys(*database_, "SELECT " + columns + "id FROM tasks WHERE id = ?1");
        keys.bind(1, id);
        if (!keys.step()) {
            return false;
        }
        for (int column = 0; column <= static_cast<int>(query.order.size()); ++column) {
            statement.bind_column(first + column, keys, column);
        }
        return true;
    }

    // How many tasks are open (0) or finished (1) from `first` to `last`, as
    // the file keeps them counted.
    std::size_t counted(int first, int last) {
        sqlite::Statement count(*database_,
                                "SELECT coalesce(sum(tasks), 0) FROM task_counts"
                                " WHERE finished BETWEEN ?1 AND ?2");
        count.bind(1, std::int64_t{first}).bind(2, std::int64_t{last});
        return count.step() ? static_cast<std::size_t>(count.integer(0)) : 0;
    }

    // The tasks before a task of a whole list: those of the parts before its
    // own as counted; of its own part, those of a lower first key, one range
    // of that key's index counted without a row read; then those of the same
    // first key before it.
    std::size_t counted_before(const TaskQuery& query, TaskId id) {
        std::string columns;
        for (const std::string& column : query.order) {
            columns += column + ", ";
        }
        sqlite::Statement keys(*database_, "SELECT " + columns + "id FROM tasks WHERE id = ?1");
        keys.bind(1, id);
        if (!keys.step()) {
            return 0;
        }
        const auto finished = static_cast<int>(keys.integer(0));
        std::size_t before =
            finished > query.whole->first ? counted(query.whole->first, finished - 1) : 0;
        std::string same;  // the tasks of its part and first key
        if (query.order.size() > 1) {
            const std::string& first = query.order[1];
            // Named: the planner may take another index that orders the rest.
            const std::string index =
                " INDEXED BY tasks_by_" + first + (first == "priority" ? "_up" : "");
            sqlite::Statement lower(*database_, "SELECT count(*) FROM tasks" + index +
                                                    " WHERE finished = ?1 AND " + first + " < ?2");
            lower.bind_column(1, keys, 0).bind_column(2, keys, 1);
            before += lower.step() ? static_cast<std::size_t>(lower.integer(0)) : 0;
            same = "SELECT count(*) FROM tasks" + index + " WHERE finished = ?1 AND " + first +
                   " = ?2";
        } else {
            same = "SELECT count(*) FROM tasks WHERE finished = ?1";
        }
        std::string rest;
        std::string values;
        int value = 1;
        for (std::size_t key = 2; key < query.order.size(); ++key) {
            rest += query.order[key] + ", ";
            values += "?" + std::to_string(++value + 1) + ", ";
        }
        const int last = static_cast<int>(query.order.size()) + 1;
        sqlite::Statement equal(*database_, same + " AND (" + rest + "id) < (" + values + "?" +
                                                std::to_string(last) + ")");
        for (int column = 0; column < last; ++column) {
            equal.bind_column(column + 1, keys, column);
        }
        return before + (equal.step() ? static_cast<std::size_t>(equal.integer(0)) : 0);
    }

    // Inserts the task, within the caller's transaction; the task as stored.
    Task insert_task(const Task& task) {
        const std::int64_t time = now();
        sqlite::Statement insert(*database_,
                                 "INSERT INTO tasks (text, priority, category, due, done, created,"
                                 " changed, version, repeat, repeat_after_done, series)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, 1, ?7, ?8, ?9)");
        insert.bind(1, stored(task.text))
            .bind(2, task.priority)
            .bind(3, stored(normal_category(task.category)))
            .bind(4, stored(task.due))
            .bind(5, stored(task.done))
            .bind(6, time)
            .bind(7, stored_rule(task.repeat))
            .bind(8, std::int64_t{task.repeat_after_done})
            .bind(9, stored_series(task.series));
        insert.run();
        Task added = task;
        added.text = stored(task.text);
        added.id = database_->last_insert_id();
        added.category = normal_category(task.category);
        added.created = added.changed = time;
        added.version = 1;
        added.has_notes = false;
        return added;
    }

    std::vector<Task> read_tasks(const std::string& sql,
                                 std::initializer_list<std::int64_t> values) {
        sqlite::Statement query(*database_, sql);
        int index = 1;
        for (const auto value : values) {
            query.bind(index++, value);
        }
        std::vector<Task> result;
        while (query.step()) {
            result.push_back(read_task(query));
        }
        return result;
    }

    // The notes, and the deletions in them when `deletions` is given.
    ChangeOutcome write_notes_of(const Task& task, const std::string& notes,
                                 const std::vector<NotesDeletion>* deletions) {
        refuse_if_damaged();
        sqlite::Transaction transaction(*database_);
        const auto version = raise_version(task.id, task.version);
        if (!version) {
            return ChangeOutcome::conflict;
        }
        refuse(notes_rule_break(stored_notes_text(notes)));
        const auto before = notes_table_.read(task.id);
        notes_table_.write(task.id,
                           notes.empty() ? std::nullopt : std::optional(stored_notes_text(notes)));
        if (deletions) {
            notes_table_.write_deletions(task.id, *deletions);
        }
        transaction.commit();
        committed();
        undo_log_.emplace_back(NotesSet{task.id, task.text, before, task.version, *version});
        return ChangeOutcome::stored;
    }

    // Writes the fields in which `to` differs from `from`, when the task is
    // still at `version`; the new version, or nothing on a conflict.
    std::optional<std::int64_t> write_fields(TaskId id, const Task& from, const Task& to,
                                             std::int64_t version) {
        std::string assignments;
        const auto assign = [&assignments](bool differs, const char* assignment) {
            if (differs) {
                assignments += assignment;
            }
        };
        const std::string category = normal_category(to.category);
        assign(from.text != to.text, "text = ?1, ");
        assign(from.priority != to.priority, "priority = ?2, ");
        assign(normal_category(from.category) != category, "category = ?3, ");
        assign(from.due != to.due, "due = ?4, ");
        assign(from.done != to.done, "done = ?5, ");
        assign(from.repeat != to.repeat, "repeat = ?7, ");
        assign(from.repeat_after_done != to.repeat_after_done, "repeat_after_done = ?8, ");
        if (assignments.empty()) {
            // Nothing to write; the task must still be as it was read.
            const auto current = task(id);
            return current && current->version == version ? std::optional(version) : std::nullopt;
        }
        // The version test sits in the statement itself, inside the
        // transaction: a task changed meanwhile matches no row.
        sqlite::Statement update(*database_, "UPDATE tasks SET " + assignments +
                                                 "changed = ?6, version = version + 1"
                                                 " WHERE id = ?9 AND version = ?10");
        update.bind(1, stored(to.text))
            .bind(2, to.priority)
            .bind(3, stored(category))
            .bind(4, stored(to.due))
            .bind(5, stored(to.done))
            .bind(6, now())
            .bind(7, stored_rule(to.repeat))
            .bind(8, std::int64_t{to.repeat_after_done})
            .bind(9, id)
            .bind(10, version);
        update.run();
        if (database_->changes() == 0) {
            return std::nullopt;
        }
        return version + 1;
    }

    std::optional<std::int64_t> raise_version(TaskId id, std::int64_t version) {
        sqlite::Statement update(*database_,
                                 "UPDATE tasks SET changed = ?1, version = version + 1"
                                 " WHERE id = ?2 AND version = ?3");
        update.bind(1, now()).bind(2, id).bind(3, version);
        update.run();
        return database_->changes() == 0 ? std::nullopt : std::optional(version + 1);
    }

    bool take_back(const Added& added) {
        sqlite::Statement remove(*database_, "DELETE FROM tasks WHERE id = ?1 AND version = ?2");
        remove.bind(1, added.id).bind(2, added.version);
        remove.run();
        return database_->changes() == 1;
    }

    bool take_back(const Changed& changed) {
        const auto version =
            write_fields(changed.before.id, changed.after, changed.before, changed.version);
        if (!version) {
            return false;
        }
        moves_.push_back({changed.before.id, changed.before.version, *version});
        return true;
    }

    // Each table whose rows go when a task is removed, and the column that
    // names the task.
    static constexpr std::pair<const char*, const char*> task_tables[] = {
        {"tasks", "id"},
        {"notes", "task_id"},
        {"notes_deletions", "task_id"},
        {"kept_originals", "task_id"},
        {"sync_items", "task_id"},
    };

    // The table's columns that hold values of their own (not those worked
    // out from others), as a list for SQL.
    std::string stored_columns(const char* table) {
        sqlite::Statement names(*database_,
                                "SELECT group_concat(name, ', ') FROM pragma_table_info(?1)");
        names.bind(1, std::string_view(table));
        return names.step() ? names.text(0) : std::string("*");
    }

    // Copies the task's rows aside, for undo to put back.
    void keep_for_undo(TaskId id) {
        for (const auto& [table, column] : task_tables) {
            const std::string kept = std::string("temp.removed_") + table;
            const std::string columns = stored_columns(table);
            database_->execute(("CREATE TABLE IF NOT EXISTS " + kept + " AS SELECT " + columns +
                                " FROM main." + table + " WHERE 0")
                                   .c_str());
            sqlite::Statement clear(*database_,
                                    "DELETE FROM " + kept + " WHERE " + column + " = ?1");
            clear.bind(1, id);
            clear.run();
            sqlite::Statement copy(*database_, "INSERT INTO " + kept + " SELECT " + columns +
                                                   " FROM main." + table + " WHERE " + column +
                                                   " = ?1");
            copy.bind(1, id);
            copy.run();
        }
    }

    bool take_back(const Removed& removed) {
        const Task& task = removed.task;
        // A finished occurrence whose series is gone meanwhile comes back
        // as a done task of its own.
        sqlite::Statement orphan(*database_,
                                 "UPDATE temp.removed_tasks SET series = NULL WHERE id = ?1"
                                 " AND series NOT IN (SELECT id FROM main.tasks)");
        orphan.bind(1, task.id);
        orphan.run();
        for (const auto& [table, column] : task_tables) {
            const std::string kept = std::string("temp.removed_") + table;
            const bool own_row = std::string_view(table) == "tasks";
            // The task comes back only to its own id and identity, not over
            // a task that took either meanwhile.
            sqlite::Statement restore(*database_,
                                      std::string("INSERT OR ") + (own_row ? "IGNORE" : "REPLACE") +
                                          " INTO main." + table + " (" + stored_columns(table) +
                                          ") SELECT * FROM " + kept + " WHERE " + column + " = ?1");
            restore.bind(1, task.id);
            restore.run();
            if (own_row && database_->changes() == 0) {
                return false;
            }
        }
        // The server's item is the task's again, unless the sync has
        // removed it from the server meanwhile.
        sqlite::Statement unlisted(*database_,
                                   "DELETE FROM sync_items WHERE task_id = ?1 AND href NOT IN"
                                   " (SELECT href FROM sync_deletions)");
        unlisted.bind(1, task.id);
        unlisted.run();
        sqlite::Statement kept_item(*database_,
                                    "DELETE FROM sync_deletions WHERE href IN"
                                    " (SELECT href FROM sync_items WHERE task_id = ?1)");
        kept_item.bind(1, task.id);
        kept_item.run();
        // A screen still holding the removed task's version must not match
        // the task brought back.
        sqlite::Statement version(*database_,
                                  "UPDATE tasks SET changed = ?1, version = ?2 WHERE id = ?3");
        version.bind(1, now()).bind(2, task.version + 1).bind(3, task.id);
        version.run();
        moves_.push_back({task.id, task.version, task.version + 1});
        // Occurrences that took another series or went meanwhile are left as they are.
        sqlite::Statement relink(*database_,
                                 "UPDATE tasks SET series = ?1 WHERE id = ?2 AND series IS NULL");
        for (const TaskId occurrence : removed.occurrences) {
            relink.bind(1, task.id).bind(2, occurrence);
            relink.run();
            relink.reset();
        }
        return true;
    }

    bool take_back(const NotesSet& notes) {
        const auto version = raise_version(notes.id, notes.version);
        if (!version) {
            return false;
        }
        notes_table_.write(notes.id, notes.before);
        moves_.push_back({notes.id, notes.version_before, *version});
        return true;
    }

    bool take_back(const Completed& completed) {
        return take_back(completed.occurrence) && take_back(completed.series);
    }

    bool take_back(const RemovedSeries& removed) {
        // The repeating task first: its occurrences name it.
        for (const Removed& task : removed.tasks) {
            if (!take_back(task)) {
                return false;  // the transaction is rolled back whole
            }
        }
        return true;
    }

    bool take_back(const Renamed& renamed) {
        sqlite::Statement restore(*database_,
                                  "UPDATE tasks SET category = ?1, changed = ?2,"
                                  " version = version + 1 WHERE id = ?3 AND version = ?4");
        for (const auto& task : renamed.tasks) {
            restore.bind(1, task.from).bind(2, now()).bind(3, task.id).bind(4, task.version);
            restore.run();
            if (database_->changes() == 0) {
                return false;  // the transaction is rolled back whole
            }
            moves_.push_back({task.id, task.version_before, task.version + 1});
        }
        return true;
    }

    // An import in one transaction, its statements prepared once.
    class Import final : public TaskImport {
    public:
        Import(SqliteTaskStore& store, bool older_wins)
            : store_(store),
              older_wins_(older_wins),
              transaction_(*store.database_),
              by_uid_(*store.database_, std::string(import_columns) + " WHERE uid = ?1"),
              by_made_uid_(*store.database_, std::string(import_columns) +
                                                 " WHERE id = ?1 AND created = ?2 AND uid IS NULL"),
              by_text_and_day_(*store.database_,
                               std::string(import_columns) +
                                   " WHERE text = ?1 AND created BETWEEN ?2 - 86400 AND ?2 + 86400"
                                   " AND date(created, 'unixepoch', 'localtime') ="
                                   " date(?2, 'unixepoch', 'localtime') ORDER BY id LIMIT 1"),
              // With its sort keys: the end of the import has none to work out.
              insert_(*store.database_,
                      "INSERT INTO tasks (text, priority, category, due, done, created, changed,"
                      " version, uid, sequence_base, repeat, repeat_after_done, text_up,"
                      " text_down, category_up, category_down)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10, ?11, sort_key_up(?1),"
                      " sort_key_down(?1), sort_key_up(?3), sort_key_down(?3))"),
              original_(*store.database_,
                        "SELECT body FROM kept_originals WHERE task_id = ?1 AND format = ?2"),
              keep_original_(
                  *store.database_,
                  "INSERT INTO kept_originals (task_id, format, body) VALUES (?1, ?2, ?3)"
                  " ON CONFLICT (task_id, format) DO UPDATE SET body = excluded.body"),
              set_sequence_base_(*store.database_,
                                 "UPDATE tasks SET sequence_base = ?1 WHERE id = ?2"),
              made_that_day_(*store.database_,
                             "SELECT 1 FROM tasks WHERE id = ?1 AND date(created, 'unixepoch',"
                             " 'localtime') = date(?2, 'unixepoch', 'localtime')"),
              uid_of_(*store.database_, "SELECT uid, created FROM tasks WHERE id = ?1"),
              add_notes_(*store.database_, "INSERT INTO notes (task_id, body) VALUES (?1, ?2)"),
              time_(now()),
              last_before_(store.database_->integer("SELECT coalesce(max(id), 0) FROM tasks")),
              // Past this many tasks, building the indexes afresh at
              // the end costs less than keeping them in step task by task.
              indexes_kept_for_(store.identities_checked_at_end_
                                    ? 1
                                    : std::max<std::int64_t>(5000, last_before_ / 20)),
              identities_checked_at_end_(store.identities_checked_at_end_),
              word_indexes_(*store.database_) {
            if (!identities_checked_at_end_) {
                cache_.emplace(*store.database_, "cache_size", larger_page_cache);
            }
        }

        // A finished occurrence names its repeating task, which may come later.
        struct SeriesLink {
            TaskId occurrence;
            std::string series_uid;
        };

        ImportResult apply(const IncomingTask& incoming) override {
            if (++tasks_seen_ == indexes_kept_for_) {
                set_indexes_aside();
                task_counts_.emplace(*store_.database_);
            }
            ImportResult result;
            std::int64_t sequence_base = 0;
            auto existing = find(incoming, sequence_base, result.matched_by_text);
            if (!existing) {
                result.action = add(incoming);
                if (result.action == ImportAction::added && !incoming.series_uid.empty()) {
                    links_.push_back({store_.database_->last_insert_id(), incoming.series_uid});
                }
                return result;
            }
            mark_applied(existing->id);
            if (!incoming.series_uid.empty()) {
                links_.push_back({existing->id, incoming.series_uid});
            }
            Task after = *existing;
            after.text = incoming.text.value_or(after.text);
            after.priority = incoming.priority.value_or(after.priority);
            after.category = incoming.category.value_or(after.category);
            after.due = incoming.due.value_or(after.due);
            after.done = incoming.done.value_or(after.done);
            after.repeat = incoming.repeat.value_or(after.repeat);
            after.repeat_after_done = incoming.repeat_after_done.value_or(after.repeat_after_done);
            check_changed_fields(*existing, after);
            if (incoming.notes) {
                refuse(notes_rule_break(stored_notes_text(*incoming.notes)));
            }
            const bool notes_differ =
                incoming.notes && store_.notes(existing->id) != stored_notes_text(*incoming.notes);
            const bool original_differs =
                incoming.original_format &&
                original_of(existing->id, *incoming.original_format) != incoming.original;
            const bool fields_differ =
                after.text != existing->text || after.priority != existing->priority ||
                normal_category(after.category) != normal_category(existing->category) ||
                after.due != existing->due || after.done != existing->done ||
                after.repeat != existing->repeat ||
                after.repeat_after_done != existing->repeat_after_done;
            if (!fields_differ && !notes_differ) {
                // What the other program wrote beyond the task's fields is
                // kept as it now stands, the task itself unchanged.
                if (original_differs) {
                    keep_original(existing->id, incoming);
                    raise_sequence(*existing, sequence_base, incoming.sequence, existing->version);
                }
                result.action = ImportAction::unchanged;
                return result;
            }
            const std::int64_t stored_sequence = existing->version - 1 + sequence_base;
            const bool older = (incoming.sequence && *incoming.sequence < stored_sequence) ||
                               (incoming.changed && *incoming.changed < existing->changed);
            if (older && !older_wins_) {
                result.action = ImportAction::conflict;
                return result;
            }
            word_indexes_.words_due(existing->id, after.text != existing->text, notes_differ);
            auto version = store_.write_fields(existing->id, *existing, after, existing->version);
            if (notes_differ) {
                store_.notes_table_.write(existing->id,
                                          incoming.notes->empty()
                                              ? std::nullopt
                                              : std::optional(stored_notes_text(*incoming.notes)));
            }
            if (version == existing->version) {
                version = store_.raise_version(existing->id, existing->version);
            }
            if (original_differs) {
                keep_original(existing->id, incoming);
            }
            if (version) {
                raise_sequence(*existing, sequence_base, incoming.sequence, *version);
            }
            result.action = ImportAction::updated;
            return result;
        }

        std::optional<std::string> identity_exported_at(std::string_view format,
                                                        const FilePlace& place,
                                                        std::int64_t created) override {
            const auto id_on = [this, format](std::size_t line) -> TaskId {
                if (line == 0) {
                    return 0;
                }
                const std::size_t part = (line - 1) / exported_lines_part;
                if (exported_part_ != part || !exported_) {
                    exported_ = exported_lines(format, part);
                    exported_part_ = part;
                }
                const std::size_t index = (line - 1) % exported_lines_part;
                return index < exported_->size() ? (*exported_)[index] : 0;
            };
            const TaskId id = id_on(place.line);
            if (id == 0 || was_applied(id)) {
                return std::nullopt;
            }
            made_that_day_.bind(1, id).bind(2, created);
            const bool same_day = made_that_day_.step();
            made_that_day_.reset();
            if (!same_day) {
                return std::nullopt;
            }
            // The file must still be the one exported, around the place.
            int agreeing = 0;
            for (const auto& [line, identity] : {std::pair{place.line - 1, &place.before},
                                                 std::pair{place.line + 1, &place.after}}) {
                if (identity->empty()) {
                    continue;
                }
                if (id_on(line) == 0 || identity_of(id_on(line)) != *identity) {
                    return std::nullopt;
                }
                ++agreeing;
            }
            if (agreeing == 0) {
                return std::nullopt;
            }
            return identity_of(id);
        }

        void commit() override {
            check_identities();
            link_series();
            word_indexes_.catch_up();
            if (!set_aside_.empty()) {
                // The sort keys first, then each index built once, sorted.
                if (const int code = work_out_sort_keys(store_.database_->handle());
                    code != SQLITE_OK) {
                    store_.database_->fail(code);
                }
                for (const auto& [name, sql] : set_aside_) {
                    store_.database_->execute(sql.c_str());
                }
            }
            if (task_counts_) {
                task_counts_->catch_up();
            }
            transaction_.commit();
            store_.committed();
        }

    private:
        // The indexes of the tasks that no step of the import reads through
        // (the list's, the default order's, the categories'), dropped inside
        // the import's transaction and made again before it ends: kept in step
        // task by task, each would be written at a place of its own in the
        // file for every task, far more pages than the cache holds. The one
        // by text and day is made again at once when a task without identity
        // needs it.
        void set_indexes_aside() {
            sqlite::Statement indexes(*store_.database_,
                                      "SELECT name, sql FROM sqlite_schema WHERE type = 'index'"
                                      " AND tbl_name = 'tasks' AND sql IS NOT NULL AND name NOT IN"
                                      " ('tasks_by_series', 'tasks_without_sort_keys')"
                                      " AND (name <> 'tasks_by_uid' OR ?1)");
            indexes.bind(1, std::int64_t{identities_checked_at_end_});
            while (indexes.step()) {
                set_aside_.emplace_back(indexes.text(0), indexes.text(1));
            }
            for (const auto& [name, sql] : set_aside_) {
                store_.database_->execute(("DROP INDEX \"" + name + "\"").c_str());
            }
        }

        // The index by identity brought back, from now on kept in step.
        void check_identities() {
            if (!identities_checked_at_end_) {
                return;
            }
            identities_checked_at_end_ = false;
            try {
                bring_back("tasks_by_uid");
            } catch (const StoreError&) {
                if (sqlite3_extended_errcode(store_.database_->handle()) ==
                    SQLITE_CONSTRAINT_UNIQUE) {
                    throw RepeatedIdentity();
                }
                throw;
            }
        }

        void bring_back(std::string_view name) {
            const auto index =
                std::find_if(set_aside_.begin(), set_aside_.end(),
                             [name](const auto& aside) { return aside.first == name; });
            if (index != set_aside_.end()) {
                store_.database_->execute(index->second.c_str());
                set_aside_.erase(index);
            }
        }

        std::vector<TaskId> exported_lines(std::string_view format, std::size_t part) {
            std::vector<TaskId> ids;
            const std::string lines =
                store_.setting(exported_lines_setting(format, part)).value_or("");
            TaskId id = 0;
            for (const char digit : lines) {
                if (digit == ' ') {
                    ids.push_back(id);
                    id = 0;
                } else {
                    id = id * 10 + (digit - '0');
                }
            }
            return ids;
        }

        // The identity an export gives the task.
        std::string identity_of(TaskId id) {
            uid_of_.bind(1, id);
            std::string identity;
            if (uid_of_.step()) {
                identity = uid_of_.is_null(0) ? made_uid(id, uid_of_.integer(1)) : uid_of_.text(0);
            }
            uid_of_.reset();
            return identity;
        }

        void mark_applied(TaskId id) {
            const auto index = static_cast<std::size_t>(id);
            if (index >= applied_.size()) {
                applied_.resize(std::max(index + 1, applied_.size() * 2));
            }
            applied_[index] = true;
        }

        bool was_applied(TaskId id) const {
            const auto index = static_cast<std::size_t>(id);
            return index < applied_.size() && applied_[index];
        }

        static constexpr const char* import_columns =
            "SELECT id, text, priority, category, due, done, created, changed, version,"
            " EXISTS (SELECT 1 FROM notes WHERE task_id = tasks.id), repeat, repeat_after_done,"
            " series, sequence_base FROM tasks";

        std::optional<Task> find(const IncomingTask& incoming, std::int64_t& sequence_base,
                                 bool& matched_by_text) {
            if (!incoming.uid.empty()) {
                if (identities_checked_at_end_) {
                    return std::nullopt;
                }
                if (auto found = first_row(by_uid_.bind(1, incoming.uid), sequence_base)) {
                    return found;
                }
                if (const auto made = made_identity_in(incoming.uid);
                    made && could_be_without_identity(made->id)) {
                    return first_row(by_made_uid_.bind(1, made->id).bind(2, made->created),
                                     sequence_base);
                }
                return std::nullopt;
            }
            if (incoming.text && incoming.created) {
                bring_back("tasks_by_text_and_created");
                auto found = first_row(
                    by_text_and_day_.bind(1, stored(*incoming.text)).bind(2, *incoming.created),
                    sequence_base);
                matched_by_text = found.has_value();
                return found;
            }
            return std::nullopt;
        }

        // Whether the task of this id may be one stored without identity:
        // a task this import added is one only when it came without, so an
        // import of identified tasks into a new file looks none up, each of
        // which would read a page of the file out of its order.
        bool could_be_without_identity(TaskId id) const {
            return id <= last_before_ || added_without_identity_;
        }

        static std::optional<Task> first_row(sqlite::Statement& query,
                                             std::int64_t& sequence_base) {
            std::optional<Task> found;
            if (query.step()) {
                found = read_task(query);
                sequence_base = query.integer(13);
            }
            query.reset();
            return found;
        }

        ImportAction add(const IncomingTask& incoming) {
            if (!incoming.text) {
                return ImportAction::incomplete;
            }
            Task task;
            task.text = *incoming.text;
            task.priority = incoming.priority.value_or(default_priority);
            task.category = incoming.category.value_or("");
            task.due = incoming.due.value_or(std::nullopt);
            task.done = incoming.done.value_or(std::nullopt);
            task.repeat = incoming.repeat.value_or("");
            task.repeat_after_done = incoming.repeat_after_done.value_or(false);
            check_rules(task, incoming.notes.value_or(""));
            insert_.bind(1, stored(*incoming.text))
                .bind(2, incoming.priority.value_or(default_priority))
                .bind(3, stored(normal_category(incoming.category.value_or(""))))
                .bind(4, stored(incoming.due.value_or(std::nullopt)))
                .bind(5, stored(incoming.done.value_or(std::nullopt)))
                .bind(6, incoming.created.value_or(time_))
                .bind(7, time_)
                .bind(8, incoming.uid.empty() ? std::optional<std::string>()
                                              : std::optional(incoming.uid))
                .bind(9, incoming.sequence.value_or(0))
                .bind(10, stored_rule(incoming.repeat.value_or("")))
                .bind(11, std::int64_t{incoming.repeat_after_done.value_or(false)});
            insert_.run();
            insert_.reset();
            added_without_identity_ = added_without_identity_ || incoming.uid.empty();
            const TaskId id = store_.database_->last_insert_id();
            if (incoming.uid.empty()) {
                check_identities();
            }
            if (incoming.notes && !incoming.notes->empty()) {
                add_notes_.bind(1, id).bind(2, stored_notes_text(*incoming.notes));
                add_notes_.run();
                add_notes_.reset();
            }
            if (incoming.original_format) {
                keep_original(id, incoming);
            }
            return ImportAction::added;
        }

        void link_series() {
            sqlite::Statement link(
                *store_.database_,
                "UPDATE tasks SET series = ?1 WHERE id = ?2 AND series IS NOT ?1");
            for (const SeriesLink& pending : links_) {
                IncomingTask named;
                named.uid = pending.series_uid;
                std::int64_t sequence_base = 0;
                bool matched_by_text = false;
                if (const auto series = find(named, sequence_base, matched_by_text);
                    series && series->id != pending.occurrence) {
                    link.bind(1, series->id).bind(2, pending.occurrence);
                    link.run();
                    link.reset();
                }
            }
        }

        // The other program's count of changes goes on from what it had seen.
        void raise_sequence(const Task& task, std::int64_t sequence_base,
                            const std::optional<std::int64_t>& sequence, std::int64_t version) {
            if (sequence && *sequence > version - 1 + sequence_base) {
                set_sequence_base_.bind(1, *sequence - (version - 1)).bind(2, task.id);
                set_sequence_base_.run();
                set_sequence_base_.reset();
            }
        }

        std::string original_of(TaskId id, const std::string& format) {
            original_.bind(1, id).bind(2, format);
            std::string body = original_.step() ? original_.text(0) : std::string();
            original_.reset();
            return body;
        }

        void keep_original(TaskId id, const IncomingTask& incoming) {
            keep_original_.bind(1, id)
                .bind(2, *incoming.original_format)
                .bind(3, incoming.original);
            keep_original_.run();
            keep_original_.reset();
        }

        SqliteTaskStore& store_;
        bool older_wins_;
        // A transaction that outgrows the cache writes its pages out again
        // and again; not one that builds every index at its end, which adds
        // to each table and index in order.
        std::optional<PragmaForAWhile> cache_;
        sqlite::Transaction transaction_;
        sqlite::Statement by_uid_;
        sqlite::Statement by_made_uid_;
        sqlite::Statement by_text_and_day_;
        sqlite::Statement insert_;
        sqlite::Statement original_;
        sqlite::Statement keep_original_;
        sqlite::Statement set_sequence_base_;
        sqlite::Statement made_that_day_;
        sqlite::Statement uid_of_;
        sqlite::Statement add_notes_;  // of a task this import adds
        std::int64_t time_;
        std::vector<SeriesLink> links_;
        // The tasks this import applied a copy to, by id.
        std::vector<bool> applied_;
        // The part of the last export's lines asked about last.
        std::optional<std::vector<TaskId>> exported_;
        std::size_t exported_part_ = 0;
        TaskId last_before_;                   // the last task there was before
        bool added_without_identity_ = false;  // a task of this import, stored without
        std::int64_t indexes_kept_for_;
        // No task is looked up by its identity: a new file holds only this
        // import's tasks, which the unique index by identity, built at the
        // end, finds two of one identity among, if any (RepeatedIdentity).
        // Ends when a task without identity comes, whose made identity a
        // later task may carry.
        bool identities_checked_at_end_;
        std::int64_t tasks_seen_ = 0;
        // The indexes set aside, by name, and the statements that make them again.
        std::vector<std::pair<std::string, std::string>> set_aside_;
        DeferredWordIndexes word_indexes_;
        // Past as many tasks as the indexes, the counts too.
        std::optional<DeferredTaskCounts> task_counts_;
    };

    std::int64_t commits_made() const override { return own_commits_; }

    void committed() { ++own_commits_; }

    std::filesystem::path path_;
    std::unique_ptr<sqlite::Database> database_;
    // The notes and the settings on the same connection.
    SqliteNotes notes_table_;
    SqliteFileSettings settings_table_;
    std::string notice_;
    std::vector<UndoStep> undo_log_;
    std::vector<VersionMove> moves_;  // of the step being undone
    std::int64_t own_commits_ = 0;
    // Set for a new file of this program alone whose import can be made again.
    bool identities_checked_at_end_ = false;
    std::unique_ptr<Housekeeping> housekeeping_;  // last: it goes first
};

// Where a task file needs this process to write it first.
enum class FileState {
    present,
    made_here,  // set up whole by this program just now
    empty,      // an empty file, as a user or an older release may leave: set up in place
};

[[noreturn]] void throw_errno(const std::filesystem::path& path, int error) {
    throw StoreError(path.filename().string() + ": " + std::strerror(error),
                     StoreError::Cause::cannot_write);
}

// The settings of every connection that writes, and the schema brought up to date.
void set_up(sqlite::Database& database) {
    database.execute("PRAGMA journal_mode = WAL");
    // FULL: a commit is on the disk before the screen says so, power cut
    // included.
    database.execute("PRAGMA synchronous = FULL");
    database.execute("PRAGMA foreign_keys = ON");
    bring_schema_up_to_date(database);
    // Tasks another program added or changed have no sort keys yet: worked
    // out before anything is listed. Asked of their partial index: the
    // planner would rather scan a whole index that holds the column.
    if (database.integer("SELECT EXISTS (SELECT 1 FROM tasks INDEXED BY tasks_without_sort_keys"
                         " WHERE text_up IS NULL)") != 0) {
        sqlite::Transaction transaction(database);
        transaction.commit();
    }
}

// A new task file, set up whole under a name of its own beside `path` and
// then linked to it, which fails where a file is there already: a second
// program creating the same file meanwhile finds either nothing or a sound
// task file there, never one half set up.
FileState create_task_file(const std::filesystem::path& path) {
    PartialFile partial(path);
    {
        sqlite::Database database(partial.path(), SQLITE_OPEN_READWRITE);
        set_up(database);
    }  // closed: its log is folded into it and gone
    return partial.link_in_place(path) ? FileState::made_here : FileState::present;
}

// The file as it is before opening: made when missing; an empty one made
// private (0600, with its logs) before anything goes into it.
FileState prepare(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            throw_errno(path, errno);
        }
        return create_task_file(path);
    }
    if (!S_ISREG(status.st_mode) || status.st_size != 0) {
        return FileState::present;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto file = path;
        file += suffix;
        if (::chmod(file.c_str(), 0600) != 0 && errno != ENOENT && *suffix == '\0') {
            throw_errno(path, errno);
        }
    }
    return FileState::empty;
}

// Looks at an existing file without writing to it: a file that is not a
// task file or is of a newer version is refused untouched. Returns what the
// user should know of the day's backup; `housekeeping_due` is set when the
// day's check and backup are still to be made, beside the program.
std::string check_before_writing(sqlite::Database& database, const std::filesystem::path& path,
                                 Date today, bool& housekeeping_due) {
    check_kind_and_version(database);
    housekeeping_due = false;
    if (std::filesystem::exists(backup_path(path, today))) {
        return {};
    }
    if (database.integer("PRAGMA user_version") == current_schema_version()) {
        housekeeping_due = true;
        return {};
    }
    // A file about to be converted is checked and copied as it stands first:
    // a damaged one is not converted, nor allowed to push a sound copy out of
    // the seven kept, and the copy is one the older program reads.
    if (database.integer("SELECT count(*) FROM pragma_quick_check WHERE quick_check <> 'ok'") > 0) {
        throw StoreError(damaged_message(path), StoreError::Cause::damaged);
    }
    try {
        make_daily_backup(database, path, today);
    } catch (const StoreError& error) {
        return "The day's backup " + backup_path(path, today).filename().string() +
               " could not be made (" + error.what() + ")";
    }
    return {};
}

// The file for reading alone; nothing when it is of an older version, which
// only writing would bring up to date.
std::unique_ptr<TaskStore> store_for_reading(const std::filesystem::path& path,
                                             std::string notice) {
    auto database = sqlite::open_readable(path);
    sqlite3_busy_timeout(database->handle(), busy_wait_milliseconds);
    check_kind_and_version(*database);
    if (database->integer("PRAGMA user_version") < current_schema_version()) {
        return nullptr;
    }
    database->execute("PRAGMA foreign_keys = ON");
    return std::make_unique<SqliteTaskStore>(path, std::move(database), std::move(notice));
}

}  // namespace

std::unique_ptr<TaskStore> TaskStore::open(const std::filesystem::path& path, Date today) {
    remove_stale_partials(path);
    const FileState state = prepare(path);
    auto database = std::make_unique<sqlite::Database>(path, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(database->handle(), busy_wait_milliseconds);
    std::string notice;
    bool housekeeping_due = false;
    if (state == FileState::present) {
        notice = check_before_writing(*database, path, today, housekeeping_due);
    }
    std::unique_ptr<Housekeeping> housekeeping;
    if (housekeeping_due) {
        // In WAL mode first, so that the snapshot holds up no change.
        database->execute("PRAGMA journal_mode = WAL");
        housekeeping = std::make_unique<Housekeeping>(path, today);
    }
    set_up(*database);
    return std::make_unique<SqliteTaskStore>(path, std::move(database), std::move(notice),
                                             std::move(housekeeping));
}

std::unique_ptr<TaskStore> TaskStore::open_unlogged(const std::filesystem::path& path,
                                                    bool identities_checked_at_end) {
    auto database = std::make_unique<sqlite::Database>(path, SQLITE_OPEN_READWRITE);
    database->execute("PRAGMA journal_mode = OFF");
    database->execute("PRAGMA synchronous = OFF");
    database->execute("PRAGMA foreign_keys = ON");
    bring_schema_up_to_date(*database);
    auto store = std::make_unique<SqliteTaskStore>(path, std::move(database), std::string());
    store->check_identities_at_end(identities_checked_at_end);
    return store;
}

std::unique_ptr<TaskStore> TaskStore::open_for_reading(const std::filesystem::path& path,
                                                       Date today) {
    if (auto store = store_for_reading(path, {})) {
        return store;
    }
    return open(path, today);
}

std::unique_ptr<TaskStore> TaskStore::open_for_screen(const std::filesystem::path& path,
                                                      Date today) {
    try {
        return open(path, today);
    } catch (const StoreError& error) {
        if (error.cause() != StoreError::Cause::cannot_write ||
            !std::filesystem::is_regular_file(path)) {
            throw;
        }
        if (auto store = store_for_reading(
                path, "Read only: changes cannot be stored (" + std::string(error.what()) + ")")) {
            return store;
        }
        throw;  // an older file would have to be brought up to date first
    }
}

}  // namespace tracker
