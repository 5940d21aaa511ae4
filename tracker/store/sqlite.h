#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tracker::sqlite {

// One connection, closed with the object. Errors throw StoreError with the
// file's name and SQLite's own words, one line. A connection is used by one
// thread at a time, so SQLite takes no lock of its own around each call.
class Database {
public:
    // `flags` as sqlite3_open_v2 takes them; never creates a file unless asked.
    Database(const std::filesystem::path& path, int flags);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    const std::string& name() const { return name_; }

    // Statements that carry no values (schema, pragmas, BEGIN/COMMIT).
    void execute(const char* sql);
    // A pragma or query whose single answer is an integer.
    std::int64_t integer(const char* sql);
    std::int64_t last_insert_id() const;
    int changes() const;

    [[noreturn]] void fail(int code) const;

    // True once the file's tasks have sort key columns, which the program
    // keeps: every transaction works out those it changed before it ends.
    bool keeps_sort_keys();

private:
    friend std::unique_ptr<Database> open_readable(const std::filesystem::path& path);
    Database(const std::string& uri, const std::string& name);

    sqlite3* db_ = nullptr;
    std::string name_;
    bool keeps_sort_keys_ = false;
    // Read-only: the logs this connection made beside the file, which SQLite
    // leaves when it may not fold them in, are removed after it when no
    // other program uses them.
    std::filesystem::path tidy_after_;
};

// Opens an existing file for reading alone, writing nothing beside it that
// stays. Where the logs beside it cannot be made (a read-only folder, a full
// disk) and there is no log holding changes, the file is read as it stands.
std::unique_ptr<Database> open_readable(const std::filesystem::path& path);

// A prepared statement, finalized with the object; values only ever bound.
class Statement {
public:
    Statement(Database& database, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Statement& bind(int index, const std::optional<std::string>& text);
    Statement& bind_null(int index);
    // The value in `column` of the row `row` stands on, of whatever type.
    Statement& bind_column(int index, const Statement& row, int column);

    // True while there is a row to read; false once the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Ready to run again with new values.
    void reset();
    // Ready to run again, the values bound kept (any may be bound anew).
    void rewind();

    bool is_null(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    // The same without a copy: valid until the next step or reset.
    std::string_view text_view(int column) const;
    sqlite3_stmt* handle() const { return statement_; }

private:
    Database& database_;
    sqlite3_stmt* statement_ = nullptr;
};

// BEGIN IMMEDIATE: takes the write lock at once (waiting the busy timeout),
// so a transaction that reads and then writes never meets a changed file.
// Rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& database_;
    bool open_ = true;
};

}  // namespace tracker::sqlite
