#include "tracker/store/merged_listing.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace tracker {

namespace {

// Connections at once: SQLite's sorter is most of a long listing's time,
// and each sorts a part; more would crowd a machine shared with others.
constexpr unsigned most_connections = 4;
// Batches of rows pass between the threads, as in a read-ahead; notes and
// long texts end a batch early and give their room back once used (every
// row's room would otherwise come to hold the longest notes it passed on).
constexpr std::size_t batch_size = 256;
constexpr std::size_t batches_each = 3;
constexpr std::size_t batch_text_bytes = 256 * 1024;
constexpr std::size_t kept_text_room = 1024;
// Tries at finding the connections on one state of the file.
constexpr int start_tries = 3;

// A row's place in the order as bytes that compare as SQLite orders the
// columns: NULL, then numbers, then texts, then blobs; each column a byte of
// its kind, then a number as eight bytes that order as its value (whole
// numbers exactly, others as their double), a text or blob byte by byte,
// zeros doubled and ended by a zero, so that a shorter one comes first.
void append_key(sqlite3_stmt* row, int column, std::string& key) {
    const int kind = sqlite3_column_type(row, column);
    const auto append_number = [&key](std::uint64_t bits) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            key += static_cast<char>((bits >> shift) & 0xFF);
        }
    };
    switch (kind) {
        case SQLITE_NULL:
            key += '\x01';
            return;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: {
            key += '\x02';
            const double real = sqlite3_column_double(row, column);
            std::uint64_t bits = 0;
            std::memcpy(&bits, &real, sizeof bits);
            // Negative doubles turned round, the sign bit set on the others.
            bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
            append_number(bits);
            const std::int64_t whole =
                kind == SQLITE_INTEGER ? sqlite3_column_int64(row, column) : 0;
            append_number(static_cast<std::uint64_t>(whole) ^ (std::uint64_t{1} << 63));
            return;
        }
        default: {
            key += kind == SQLITE_TEXT ? '\x03' : '\x04';
            const auto* bytes = static_cast<const char*>(
                kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(row, column))
                                    : sqlite3_column_blob(row, column));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(row, column));
            std::string_view rest(bytes, size);
            for (std::size_t zero; (zero = rest.find('\0')) != std::string_view::npos;) {
                key.append(rest.substr(0, zero + 1));
                key += '\xFF';
                rest.remove_prefix(zero + 1);
            }
            key.append(rest);
            key += '\0';
            key += '\0';
            return;
        }
    }
}

struct Batch {
    std::vector<ListedRow> rows;
    std::vector<std::string> keys;
    std::size_t count = 0;
};

// One connection's part: the rows of one range of ids, sorted.
struct Run {
    std::unique_ptr<sqlite::Database> connection;
    IdRange range;
    std::vector<Batch> free;
    std::deque<Batch> full;
    bool ended = false;
    std::exception_ptr failure;
    std::thread thread;
};

// The shared state of the runs and the thread that merges them.
struct Runs {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;  // the merging side gave up
    std::deque<Run> runs;  // never moved: their threads use them
};

std::string sql_of(const MergedQuery& query) {
    std::string order;
    std::string sql = "SELECT ";
    for (const std::string& column : query.order) {
        sql += column + ", ";
        order += column + ", ";
    }
    const std::string first = std::to_string(query.values.size() + 1);
    const std::string last = std::to_string(query.values.size() + 2);
    return sql + "id, " + query.columns + " FROM " + query.from + " WHERE (" +
           (query.where.empty() ? "1" : query.where) + ") AND id BETWEEN ?" + first + " AND ?" +
           last + " ORDER BY " + order + "id";
}

void read_run(Runs& runs, Run& run, const MergedQuery& query, const RowReaderMaker& make_reader) {
    const int keys = static_cast<int>(query.order.size()) + 1;
    try {
        const RowReader reader = make_reader(*run.connection, run.range);
        sqlite::Statement statement(*run.connection, sql_of(query));
        bind_values(statement, query.values);
        const int first = static_cast<int>(query.values.size()) + 1;
        statement.bind(first, run.range.first).bind(first + 1, run.range.last);
        for (bool more = true; more;) {
            Batch batch;
            {
                std::unique_lock lock(runs.mutex);
                runs.changed.wait(lock, [&] { return !run.free.empty() || runs.stopped; });
                if (runs.stopped) {
                    return;
                }
                batch = std::move(run.free.back());
                run.free.pop_back();
            }
            batch.count = 0;
            std::size_t text_bytes = 0;
            std::exception_ptr failed;
            try {
                while (batch.count < batch_size && text_bytes < batch_text_bytes &&
                       (more = statement.step())) {
                    std::string& key = batch.keys[batch.count];
                    key.clear();
                    for (int column = 0; column < keys; ++column) {
                        append_key(statement.handle(), column, key);
                    }
                    ListedRow& row = batch.rows[batch.count];
                    reader(statement, keys, row);
                    text_bytes += row.notes.size() + row.original.size() + row.text.size();
                    ++batch.count;
                }
            } catch (...) {
                failed = std::current_exception();
                more = false;
            }
            {
                const std::lock_guard lock(runs.mutex);
                run.full.push_back(std::move(batch));
                run.failure = failed;
                run.ended = !more;
            }
            runs.changed.notify_all();
        }
    } catch (...) {
        {
            const std::lock_guard lock(runs.mutex);
            run.failure = std::current_exception();
            run.ended = true;
        }
        runs.changed.notify_all();
    }
}

// Opens the connections, each in a read transaction, all on the state of the
// file that `main` sees; none when that cannot be had.
bool start_reading(const std::filesystem::path& path, sqlite::Database& main, Runs& runs) {
    try {
        for (Run& run : runs.runs) {
            run.connection = std::make_unique<sqlite::Database>(path, SQLITE_OPEN_READONLY);
            // Its sorter's runs in memory are as large as the page cache.
            run.connection->execute("PRAGMA cache_size = -1024");
        }
        for (int tries = 0; tries < start_tries; ++tries) {
            // The version of the file moves with every commit another
            // connection makes: when it stands still while each connection
            // starts reading, they all read the same state.
            const std::int64_t version = main.integer("PRAGMA data_version");
            for (Run& run : runs.runs) {
                run.connection->execute("BEGIN");
                run.connection->integer("SELECT count(*) FROM sqlite_schema");
            }
            if (main.integer("PRAGMA data_version") == version) {
                return true;
            }
            for (Run& run : runs.runs) {
                run.connection->execute("COMMIT");
            }
        }
    } catch (const StoreError&) {
    }
    return false;
}

}  // namespace

void bind_values(sqlite::Statement& statement, const std::vector<QueryValue>& values) {
    int index = 1;
    for (const QueryValue& value : values) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            statement.bind(index++, *number);
        } else {
            statement.bind(index++, std::get<std::string>(value));
        }
    }
}

bool each_merged(const std::filesystem::path& path, sqlite::Database& main,
                 const MergedQuery& query, const RowReaderMaker& make_reader,
                 const std::function<void(const ListedRow&)>& use) {
    // Each thread takes addresses of its own for its allocations, which a
    // limit on the process's address space counts as memory (and, refused
    // them, the allocator asks again at every allocation): under a limit,
    // one connection reads.
    rlimit addresses{};
    if (::getrlimit(RLIMIT_AS, &addresses) == 0 && addresses.rlim_cur != RLIM_INFINITY) {
        return false;
    }
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, most_connections);
    Runs runs;
    for (unsigned made = 0; made < count; ++made) {
        runs.runs.emplace_back();
    }
    if (!start_reading(path, main, runs)) {
        return false;
    }
    // Ranges of equal width between the lowest and highest id as the file
    // stood; the ends stay open.
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    {
        sqlite::Statement ends(*runs.runs.front().connection,
                               "SELECT coalesce(min(id), 0), coalesce(max(id), 0) FROM tasks");
        if (ends.step()) {
            lowest = ends.integer(0);
            highest = ends.integer(1);
        }
    }
    const std::int64_t width = (highest - lowest) / count + 1;
    for (unsigned index = 0; index < count; ++index) {
        Run& run = runs.runs[index];
        run.range.first = index == 0 ? std::numeric_limits<std::int64_t>::min()
                                     : lowest + width * static_cast<std::int64_t>(index);
        run.range.last = index + 1 == count
                             ? std::numeric_limits<std::int64_t>::max()
                             : lowest + width * static_cast<std::int64_t>(index + 1) - 1;
        for (std::size_t made = 0; made < batches_each; ++made) {
            run.free.push_back(
                Batch{std::vector<ListedRow>(batch_size), std::vector<std::string>(batch_size), 0});
        }
    }
    const auto stop = [&] {
        {
            const std::lock_guard lock(runs.mutex);
            runs.stopped = true;
        }
        runs.changed.notify_all();
        for (Run& run : runs.runs) {
            if (run.thread.joinable()) {
                run.thread.join();
            }
        }
    };
    try {
        for (Run& run : runs.runs) {
            run.thread = std::thread([&] { read_run(runs, run, query, make_reader); });
        }
    } catch (const std::system_error&) {
        stop();  // nothing handed on yet: one connection reads
        return false;
    }

    // Each run's batch in hand and the row of it next, or none once the run
    // is done.
    struct Head {
        std::optional<Batch> batch;
        std::size_t at = 0;
    };
    std::vector<Head> heads(count);
    std::exception_ptr failure;
    const auto next_batch = [&](std::size_t index) {
        Run& run = runs.runs[index];
        Head& head = heads[index];
        std::unique_lock lock(runs.mutex);
        if (head.batch) {
            run.free.push_back(std::move(*head.batch));
            head.batch.reset();
            runs.changed.notify_all();
        }
        for (;;) {
            runs.changed.wait(lock, [&] { return !run.full.empty() || run.ended; });
            if (run.full.empty()) {
                if (run.failure && !failure) {
                    failure = run.failure;
                }
                return;
            }
            Batch batch = std::move(run.full.front());
            run.full.pop_front();
            if (batch.count > 0) {
                head.batch = std::move(batch);
                head.at = 0;
                return;
            }
            run.free.push_back(std::move(batch));
            runs.changed.notify_all();
        }
    };
    try {
        for (std::size_t index = 0; index < count && !failure; ++index) {
            next_batch(index);
        }
        while (!failure) {
            std::optional<std::size_t> least;
            for (std::size_t index = 0; index < count; ++index) {
                if (heads[index].batch &&
                    (!least || heads[index].batch->keys[heads[index].at] <
                                   heads[*least].batch->keys[heads[*least].at])) {
                    least = index;
                }
            }
            if (!least) {
                break;
            }
            Head& head = heads[*least];
            ListedRow& row = head.batch->rows[head.at];
            use(row);
            for (std::string* text : {&row.notes, &row.original, &row.text}) {
                if (text->capacity() > kept_text_room) {
                    std::string().swap(*text);
                }
            }
            if (++head.at == head.batch->count) {
                next_batch(*least);
            }
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
}

}  // namespace tracker
