// Exports stream: a task file larger than the memory the process may take
// is exported whole, one task at a time.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/exchange/task_exchange.h"

namespace {

using tracker::ExchangeFormat;

constexpr int task_count = 16'000;
constexpr int notes_bytes = 5'000;  // 80 MB of notes in all
// This is 50,331,648 bytes, well below the 80 million of notes, so an export that gathered all the
// notes in memory would run into the limit.
constexpr rlim_t headroom = 48u << 20;

// The address space the process holds now, in bytes.
rlim_t address_space() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Exports in a child held to its present memory and 48 MB more; true when
// the child finished.
bool exports_within_limit(const std::filesystem::path& file, ExchangeFormat format,
                          const std::string& output) {
    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privilege. Setting it in a child leaves the test process free to go on to the next format.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{address_space() + headroom, address_space() + headroom};
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            auto store = tracker::TaskStore::open(file, tracker_test::day_one);
            std::ofstream out(output, std::ios::binary);
            tracker::export_tasks(*store, format, out, 1'800'000'000);
            // _exit runs no destructors, so what the stream still buffers has to be written here,
            // before its state decides the exit code.
            out.flush();
            ::_exit(out ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and counts as failed, like code 1 for a failed
    // write and 2 for an exception such as std::bad_alloc.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ExportMemory, AFileLargerThanTheMemoryLimitIsExportedWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps memory of its own: a limit on it measures nothing";
#endif
    test_support::TemporaryDirectory folder;
    const std::filesystem::path file = folder / "large.tsk";
    // Opening creates the file with its tables, and reset() closes the store before RawDatabase
    // writes to the same file.
    tracker::TaskStore::open(file, tracker_test::day_one).reset();
    {
        tracker_test::RawDatabase raw(file);
        // The recursive query counts from 1 to 16000 and makes one task of each number; SQLite's
        // printf repeats the "n" 5000 times for its notes.
        raw.execute(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(task_count) +
            ") INSERT INTO tasks (text, priority, category, due, created, changed)"
            " SELECT 'Task number ' || i, 1 + i % 9, 'WORK', '2026-12-24', 1700000000, 1700000000"
            " FROM n;"
            "INSERT INTO notes (task_id, body) SELECT id, printf('%." +
            std::to_string(notes_bytes) +
            "c', 'n') FROM tasks;"
            "COMMIT;");
    }
    // A file smaller than the headroom could be loaded whole within the limit, and the exports
    // below would prove nothing.
    ASSERT_GT(std::filesystem::file_size(file), headroom);
    for (const ExchangeFormat format : {ExchangeFormat::csv, ExchangeFormat::icalendar,
                                        ExchangeFormat::todo_txt, ExchangeFormat::taskwarrior}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::string output = folder / "export";
        ASSERT_TRUE(exports_within_limit(file, format, output));
        std::ifstream in(output, std::ios::binary);
        std::string line;
        std::size_t tasks = 0;
        while (std::getline(in, line)) {
            // Adds 1 or 0 per line, so the total is right only if each format writes a task's text
            // on exactly one line.
            tasks += line.find("Task number ") != std::string::npos;
        }
        EXPECT_EQ(tasks, static_cast<std::size_t>(task_count));
    }
}

}  // namespace
