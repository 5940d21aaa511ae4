#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/task_store.h"

namespace tracker {

// The files tasks move in to and out of other programs.
enum class ExchangeFormat { csv, icalendar, todo_txt, taskwarrior };

// "csv", "ics", "todotxt" or "taskwarrior" (also "json"), as the command
// line names them.
std::optional<ExchangeFormat> exchange_format_named(std::string_view name);
// The format a file's name suggests: .csv, .ics, .txt, .json.
std::optional<ExchangeFormat> exchange_format_of_file(std::string_view path);

// Where in a file something was found, and what: a task left out, or the
// reason the whole file is refused.
struct FileProblem {
    std::size_t line = 0;  // 1 is the first
    std::string reason;
};

// A file the import cannot read on from here: nothing of it is stored.
struct BrokenFile {
    FileProblem problem;
};

// A task read from a file, where it starts, and what was changed to store it.
struct ReadTask {
    IncomingTask incoming;
    std::size_t line = 0;
    std::vector<std::string> changes;
};

// One thing a reader found in a file.
struct FileItem {
    enum class Kind {
        task,
        skipped,     // a task that cannot be stored, and why
        kept_aside,  // something that is no task of ours (an event, a series' parent)
        left_out,    // a task the other program removed
    };
    Kind kind = Kind::task;
    ReadTask task;
    FileProblem note;
};

// How a reader takes what the file does not say itself.
struct ReadContext {
    DateFormat date_format = DateFormat::month_day_year;  // beside ISO dates
};

// A file read item by item, so that a file of any size is held one task at a
// time. next() throws BrokenFile at the first thing that breaks the file.
class TaskReader {
public:
    virtual ~TaskReader() = default;
    virtual std::optional<FileItem> next() = 0;
};

// A file written task by task.
class TaskWriter {
public:
    virtual ~TaskWriter() = default;
    virtual void write(const OutgoingTask& task) = 0;
    // What closes the file (the end of a calendar or a list).
    virtual void finish() = 0;
};

// A file read whole, for tests and fuzzers: the tasks in it and the rest, or
// the reason it could not be read at all (then nothing else).
struct ReadTasks {
    std::vector<ReadTask> tasks;
    std::vector<FileProblem> skipped;
    std::vector<FileProblem> kept_aside;
    std::vector<FileProblem> left_out;
    std::optional<FileProblem> broken;
};
ReadTasks read_all(TaskReader& reader);

}  // namespace tracker
