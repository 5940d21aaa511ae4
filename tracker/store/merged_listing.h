#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tracker/store/sqlite.h"
#include "tracker/store/task.h"
#include "tracker/store/task_store.h"

namespace tracker {

// A task of a long listing as it passes from a reading connection to the
// thread that uses it, with what an export writes beside it, and its text
// when the reading side writes it out.
struct ListedRow {
    Task task;
    std::string notes;
    std::string text;
    std::string uid;
    std::string original;
    std::string series_uid;
    std::int64_t sequence = 0;
};

// What a long listing reads: `columns` of the tasks that `where` chooses
// (SQL over the tasks table, its ?1, ?2 and on bound to `values`), in the
// order of the `order` columns and then the id. `from` is what follows
// FROM (the tasks table, joins).
struct MergedQuery {
    std::string columns;
    std::string from;
    std::string where;
    std::vector<std::string> order;
    std::vector<QueryValue> values;
};

// The ids of the tasks one connection reads, lowest and highest.
struct IdRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
// Reads a row into `into` from its column `first` on. One is made for each
// connection, with the range it reads, on that connection's thread; it may
// prepare statements of its own on the connection.
using RowReader = std::function<void(const sqlite::Statement& row, int first, ListedRow& into)>;
using RowReaderMaker = std::function<RowReader(sqlite::Database& connection, const IdRange&)>;

// Binds a query's values to its numbered places, in order (every reading
// of a query, merged or not, binds them so).
void bind_values(sqlite::Statement& statement, const std::vector<QueryValue>& values);

// Reads the query's rows on several connections to the file at `path` at
// once, each reading the table in its own order and sorting one range of its
// ids with SQLite's sorter, while the calling thread merges them and hands
// each on to `use` in the query's order: a long sorted listing costs the
// sort of a part of it, at the memory of as many sorts of the page cache's
// size. Every connection reads the file as it stood at one moment, the one
// at which `main` (a connection to it that is not in a transaction) reads
// it. False, with nothing handed on, when the file could not be read that
// way (it cannot be opened again, or changes kept coming in while the
// connections started). What either side throws ends both and is thrown
// here once the reading has stopped.
bool each_merged(const std::filesystem::path& path, sqlite::Database& main,
                 const MergedQuery& query, const RowReaderMaker& make_reader,
                 const std::function<void(const ListedRow&)>& use);

}  // namespace tracker
