#include "tracker/sync/sync_status.h"

#include <sqlite3.h>

#include <ctime>
#include <utility>

namespace tracker {

namespace {

constexpr int busy_wait_milliseconds = 3000;

std::optional<std::string> stored(const std::optional<Date>& date) {
    return date ? std::optional(to_iso(*date)) : std::nullopt;
}
std::optional<std::string> stored_rule(const std::string& rule) {
    return rule.empty() ? std::nullopt : std::optional(rule);
}
std::optional<Date> date_column(const sqlite::Statement& row, int column) {
    return row.is_null(column) ? std::nullopt : from_iso(row.text_view(column));
}
std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

SyncStatus::SyncStatus(const std::filesystem::path& task_file)
    : database_(std::make_unique<sqlite::Database>(task_file, SQLITE_OPEN_READWRITE)) {
    sqlite3_busy_timeout(database_->handle(), busy_wait_milliseconds);
    database_->execute("PRAGMA foreign_keys = ON");
    database_->execute("PRAGMA synchronous = FULL");
}

std::vector<SyncedItem> SyncStatus::items() {
    sqlite::Statement query(*database_,
                            "SELECT href, task_id, etag, synced_version, base FROM sync_items");
    std::vector<SyncedItem> result;
    while (query.step()) {
        SyncedItem item;
        item.href = query.text(0);
        if (!query.is_null(1)) {
            item.task = query.integer(1);
        }
        item.etag = query.text(2);
        item.synced_version = query.integer(3);
        item.base = query.text(4);
        result.push_back(std::move(item));
    }
    return result;
}

std::vector<LocalDeletion> SyncStatus::deletions() {
    sqlite::Statement query(*database_, "SELECT href, etag, base FROM sync_deletions");
    std::vector<LocalDeletion> result;
    while (query.step()) {
        result.push_back({query.text(0), query.text(1), query.text(2)});
    }
    return result;
}

std::vector<LocalTask> SyncStatus::tasks() {
    // A task without an identity of its own goes by its id and creation
    // time, as the task file's exports name it.
    sqlite::Statement query(
        *database_,
        "SELECT t.id, t.version, t.created, t.changed,"
        " coalesce(t.uid, t.id || '-' || t.created || '@taskwright'),"
        " t.text, t.priority, t.category, t.due, t.done, n.body, t.uid IS NOT NULL,"
        " coalesce(t.repeat, ''), t.repeat_after_done,"
        " coalesce(s.uid, s.id || '-' || s.created || '@taskwright', '')"
        " FROM tasks t LEFT JOIN notes n ON n.task_id = t.id LEFT JOIN tasks s ON s.id = t.series");
    std::vector<LocalTask> result;
    while (query.step()) {
        LocalTask task;
        task.id = query.integer(0);
        task.version = query.integer(1);
        task.created = query.integer(2);
        task.changed = query.integer(3);
        task.uid = query.text(4);
        task.fields.text = query.text(5);
        task.fields.priority = static_cast<int>(query.integer(6));
        task.fields.category = query.text(7);
        task.fields.due = date_column(query, 8);
        task.fields.done = date_column(query, 9);
        if (!query.is_null(10)) {
            task.fields.notes = query.text(10);
        }
        task.has_uid = query.integer(11) != 0;
        task.fields.repeat = query.text(12);
        task.fields.repeat_after_done = query.integer(13) != 0;
        task.fields.series_uid = query.text(14);
        result.push_back(std::move(task));
    }
    return result;
}

std::optional<std::string> SyncStatus::setting(const std::string& name) {
    sqlite::Statement query(*database_, "SELECT value FROM settings WHERE name = ?1");
    query.bind(1, name);
    if (!query.step()) {
        return std::nullopt;
    }
    auto value = query.text(0);
    query.reset();
    return value;
}

void SyncStatus::set_setting(const std::string& name, const std::string& value) {
    sqlite::Statement write(*database_,
                            "INSERT INTO settings (name, value) VALUES (?1, ?2)"
                            " ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    write.bind(1, name).bind(2, value);
    write.run();
}

bool SyncStatus::keep(const std::string& href, const std::string& etag, const std::string& text,
                      TaskId task, std::int64_t expected_version, const TaskwrightFields* fields) {
    sqlite::Transaction transaction(*database_);
    if (version_of(task) != expected_version) {
        return false;
    }
    if (fields != nullptr) {
        write_fields(task, *fields);
    }
    write_item(href, task, etag, *version_of(task), text);
    transaction.commit();
    return true;
}

TaskId SyncStatus::add(const std::string& href, const std::string& etag, const std::string& text,
                       const TaskwrightFields& fields, const std::string& uid,
                       std::int64_t created) {
    sqlite::Transaction transaction(*database_);
    sqlite::Statement taken(*database_, "SELECT 1 FROM tasks WHERE uid = ?1");
    taken.bind(1, uid);
    // The item keeps its UID on the server; a task here already holding it
    // leaves this one without it in the file.
    const bool keep_uid = !uid.empty() && !taken.step();
    taken.reset();
    const std::int64_t time = now();
    sqlite::Statement insert(*database_,
                             "INSERT INTO tasks (text, priority, category, due, done, created,"
                             " changed, version, uid, repeat, repeat_after_done)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, ?8, ?9, ?10)");
    insert.bind(1, fields.text)
        .bind(2, fields.priority)
        .bind(3, fields.category)
        .bind(4, stored(fields.due))
        .bind(5, stored(fields.done))
        .bind(6, created != 0 ? created : time)
        .bind(7, time)
        .bind(8, keep_uid ? std::optional(uid) : std::nullopt)
        .bind(9, stored_rule(fields.repeat))
        .bind(10, std::int64_t{fields.repeat_after_done});
    insert.run();
    const TaskId id = database_->last_insert_id();
    if (!fields.notes.empty()) {
        sqlite::Statement notes(*database_, "INSERT INTO notes (task_id, body) VALUES (?1, ?2)");
        notes.bind(1, id).bind(2, fields.notes);
        notes.run();
    }
    link_series(id, fields.series_uid);
    write_item(href, id, etag, 1, text);
    transaction.commit();
    return id;
}

std::vector<TaskId> SyncStatus::series_without_uid() {
    sqlite::Statement query(*database_,
                            "SELECT id FROM tasks s WHERE uid IS NULL AND"
                            " EXISTS (SELECT 1 FROM tasks o WHERE o.series = s.id)");
    std::vector<TaskId> ids;
    while (query.step()) {
        ids.push_back(query.integer(0));
    }
    return ids;
}

void SyncStatus::link_series(TaskId task, const std::string& series_uid) {
    if (series_uid.empty()) {
        return;
    }
    sqlite::Statement series(*database_, "SELECT id FROM tasks WHERE uid = ?1 AND id <> ?2");
    series.bind(1, series_uid).bind(2, task);
    if (!series.step()) {
        unlinked_.emplace_back(task, series_uid);
        return;
    }
    const TaskId id = series.integer(0);
    series.reset();
    // As an import links a finished occurrence: not a change of the task.
    sqlite::Statement link(*database_,
                           "UPDATE tasks SET series = ?1 WHERE id = ?2 AND series IS NOT ?1");
    link.bind(1, id).bind(2, task);
    link.run();
}

void SyncStatus::link_unlinked_occurrences() {
    const auto waiting = std::exchange(unlinked_, {});
    sqlite::Transaction transaction(*database_);
    for (const auto& [task, series_uid] : waiting) {
        link_series(task, series_uid);
    }
    transaction.commit();
    unlinked_.clear();  // a series not here at all is no longer looked for
}

void SyncStatus::give_uid(TaskId task, const std::string& uid) {
    sqlite::Statement identity(*database_,
                               "UPDATE tasks SET uid = ?1 WHERE id = ?2 AND uid IS NULL");
    identity.bind(1, uid).bind(2, task);
    identity.run();
}

void SyncStatus::keep_other(const std::string& href, const std::string& etag,
                            const std::string& text) {
    sqlite::Transaction transaction(*database_);
    write_item(href, std::nullopt, etag, 0, text);
    transaction.commit();
}

bool SyncStatus::remove(const std::string& href, TaskId task, std::int64_t expected_version) {
    sqlite::Transaction transaction(*database_);
    if (version_of(task) != expected_version) {
        return false;
    }
    // The item goes first, so that the task's deletion is not taken for
    // one made here that the server must hear of.
    forget(href);
    sqlite::Statement remove(*database_, "DELETE FROM tasks WHERE id = ?1");
    remove.bind(1, task);
    remove.run();
    transaction.commit();
    return true;
}

void SyncStatus::forget(const std::string& href) {
    for (const char* sql :
         {"DELETE FROM sync_items WHERE href = ?1", "DELETE FROM sync_deletions WHERE href = ?1"}) {
        sqlite::Statement remove(*database_, sql);
        remove.bind(1, href);
        remove.run();
    }
}

void SyncStatus::start_over() {
    sqlite::Transaction transaction(*database_);
    database_->execute(
        "DELETE FROM sync_items; DELETE FROM sync_deletions;"
        " DELETE FROM settings WHERE name IN ('sync.token', 'sync.collection')");
    transaction.commit();
}

void SyncStatus::write_fields(TaskId task, const TaskwrightFields& fields) {
    sqlite::Statement update(*database_,
                             "UPDATE tasks SET text = ?1, priority = ?2, category = ?3, due = ?4,"
                             " done = ?5, changed = ?6, version = version + 1, repeat = ?8,"
                             " repeat_after_done = ?9 WHERE id = ?7");
    update.bind(1, fields.text)
        .bind(2, fields.priority)
        .bind(3, fields.category)
        .bind(4, stored(fields.due))
        .bind(5, stored(fields.done))
        .bind(6, now())
        .bind(7, task)
        .bind(8, stored_rule(fields.repeat))
        .bind(9, std::int64_t{fields.repeat_after_done});
    update.run();
    link_series(task, fields.series_uid);
    if (fields.notes.empty()) {
        sqlite::Statement remove(*database_, "DELETE FROM notes WHERE task_id = ?1");
        remove.bind(1, task);
        remove.run();
    } else {
        sqlite::Statement write(*database_,
                                "INSERT INTO notes (task_id, body) VALUES (?1, ?2)"
                                " ON CONFLICT (task_id) DO UPDATE SET body = excluded.body");
        write.bind(1, task).bind(2, fields.notes);
        write.run();
    }
}

void SyncStatus::write_item(const std::string& href, std::optional<TaskId> task,
                            const std::string& etag, std::int64_t version,
                            const std::string& text) {
    if (task) {
        // A task sent again under a new name (its item was deleted there)
        // leaves its old item.
        sqlite::Statement old(*database_,
                              "DELETE FROM sync_items WHERE task_id = ?1 AND href <> ?2");
        old.bind(1, *task).bind(2, href);
        old.run();
    }
    sqlite::Statement write(
        *database_,
        "INSERT OR REPLACE INTO sync_items (href, task_id, etag, synced_version,"
        " base) VALUES (?1, ?2, ?3, ?4, ?5)");
    write.bind(1, href).bind(3, etag).bind(4, version).bind(5, text);
    if (task) {
        write.bind(2, *task);
    } else {
        write.bind_null(2);
    }
    write.run();
    sqlite::Statement deletion(*database_, "DELETE FROM sync_deletions WHERE href = ?1");
    deletion.bind(1, href);
    deletion.run();
}

std::optional<std::int64_t> SyncStatus::version_of(TaskId task) {
    sqlite::Statement query(*database_, "SELECT version FROM tasks WHERE id = ?1");
    query.bind(1, task);
    if (!query.step()) {
        return std::nullopt;
    }
    const auto version = query.integer(0);
    query.reset();
    return version;
}

}  // namespace tracker
