#include "tracker/exchange/task_exchange.h"

#include <algorithm>
#include <streambuf>
#include <unordered_set>
#include <vector>

#include "tracker/exchange/csv_file.h"
#include "tracker/exchange/icalendar_file.h"
#include "tracker/exchange/task_fields.h"
#include "tracker/exchange/taskwarrior_file.h"
#include "tracker/exchange/todo_txt_file.h"

namespace tracker {

std::unique_ptr<TaskReader> task_reader(ExchangeFormat format, std::istream& in,
                                        const ReadContext& context) {
    switch (format) {
        case ExchangeFormat::csv:
            return csv_reader(in, context);
        case ExchangeFormat::icalendar:
            return icalendar_reader(in);
        case ExchangeFormat::todo_txt:
            return todo_txt_reader(in);
        case ExchangeFormat::taskwarrior:
            return taskwarrior_reader(in);
    }
    // Reached only by a value that is none of the enumerators; without a default case, compilers
    // can warn when a new format is not handled.
    return nullptr;
}

std::unique_ptr<TaskWriter> task_writer(ExchangeFormat format, std::ostream& out,
                                        std::int64_t now) {
    switch (format) {
        case ExchangeFormat::csv:
            return csv_writer(out);
        case ExchangeFormat::icalendar:
            return icalendar_writer(out, now);
        case ExchangeFormat::todo_txt:
            return todo_txt_writer(out);
        case ExchangeFormat::taskwarrior:
            return taskwarrior_writer(out);
    }
    return nullptr;
}

namespace {

std::string_view original_format_of(ExchangeFormat format) {
    switch (format) {
        case ExchangeFormat::icalendar:
            return vtodo_original;
        case ExchangeFormat::taskwarrior:
            return taskwarrior_original;
        case ExchangeFormat::csv:
        case ExchangeFormat::todo_txt:
            break;
    }
    return {};
}

// Stores one task and books the outcome under its line. fit_category() goes first, as it may alter
// the task and add to read.changes, which are moved into the report right after; they are reported
// even when the task then ends as a conflict or is skipped.
void apply(TaskImport& import, ReadTask& read, ImportReport& report) {
    fit_category(read);
    for (auto& change : read.changes) {
        report.changes.push_back({read.line, std::move(change)});
    }
    const ImportResult result = import.apply(read.incoming);
    switch (result.action) {
        case ImportAction::added:
            ++report.added;
            break;
        case ImportAction::updated:
            ++report.updated;
            break;
        case ImportAction::unchanged:
            ++report.unchanged;
            break;
        case ImportAction::conflict:
            report.conflicts.push_back(
                {read.line, "the task changed here since this copy was made; left as it is"});
            break;
        case ImportAction::incomplete:
            report.skipped.push_back({read.line, "a new task without its text"});
            break;
    }
    // Comes on top of the count above, so one task can give both a count and a line among the
    // changes.
    if (result.matched_by_text) {
        report.changes.push_back(
            {read.line, "no uid: taken for the task of the same text made the same day"});
    }
}

}  // namespace

namespace {

// A file of one task a line (todo.txt) names each task's identity on its
// line; a program that rewrites a line may drop it. Such a line is held
// until the line after it is read; when it stands where the last export
// wrote a task made the same day, between that task's neighbours, it waits
// for the end of the file: it is that task, unless a later line names the
// task itself. Any other line goes on at once.
class LostIdentities {
public:
    // For other formats format_ stays empty, which keeps hold() from holding anything, so settle()
    // and finish() then have nothing to give.
    LostIdentities(TaskImport& import, ExchangeFormat format)
        : import_(import), format_(format == ExchangeFormat::todo_txt ? "todo.txt" : "") {}

    // The line held before `next`, when it goes on now; `next` is what the
    // file holds after it (none at the end).
    std::optional<ReadTask> settle(const FileItem* next) {
        if (!held_) {
            return std::nullopt;
        }
        FilePlace place;
        place.line = held_->line;
        place.before = held_before_;
        if (next != nullptr && next->kind == FileItem::Kind::task &&
            next->task.line == place.line + 1) {
            place.after = next->task.incoming.uid;
        }
        std::optional<ReadTask> ready = std::move(held_);
        // Moving from an optional leaves it engaged, so without the reset the next settle() would
        // take the emptied task for a held one.
        held_.reset();
        // `created` can be read unchecked, because hold() takes only tasks that have it.
        if (auto identity =
                import_.identity_exported_at(format_, place, *ready->incoming.created)) {
            // The identity is copied into the set before the next line moves it away.
            awaited_.insert(*identity);
            waiting_.emplace_back(std::move(*ready), std::move(*identity));
            return std::nullopt;
        }
        return ready;
    }

    // True when the item is held, to go on later.
    bool hold(FileItem& item) {
        const bool task = item.kind == FileItem::Kind::task;
        const std::size_t line = task ? item.task.line : item.note.line;
        // A line that names the task itself wins over a waiting one. As settle() has already run
        // for this item, the line directly after the held one counts as a later line too.
        if (task && !item.task.incoming.uid.empty()) {
            awaited_.erase(item.task.incoming.uid);
        }
        // Without a creation date there is no day to compare with the exported task, so such a
        // line is not held.
        const bool lost = task && !format_.empty() && item.task.incoming.uid.empty() &&
                          item.task.incoming.created.has_value();
        if (lost) {
            held_before_ = previous_line_ + 1 == line ? previous_uid_ : std::string();
            held_ = std::move(item.task);
        }
        previous_line_ = line;
        // A held task has been moved from, so its uid is not read; the line after it sees no known
        // neighbour above.
        previous_uid_ = task && !lost ? item.task.incoming.uid : std::string();
        return lost;
    }

    // The lines that waited for the end: each with the identity found for
    // it, unless a later line named that task.
    std::vector<ReadTask> finish() {
        std::vector<ReadTask> ready;
        for (auto& [read, identity] : waiting_) {
            // A line whose identity was named elsewhere is still returned, without a uid, and is
            // imported like any other task that has none.
            if (awaited_.contains(identity)) {
                read.incoming.uid = identity;
                read.changes.push_back(
                    "no uid: taken for the task last exported on this line, made the same day");
            }
            ready.push_back(std::move(read));
        }
        return ready;
    }

private:
    TaskImport& import_;
    std::string_view format_;
    // Line of the last item of any kind, so a skipped line also counts as the one above, though
    // with an empty uid.
    std::size_t previous_line_ = 0;
    std::string previous_uid_;
    // At most one line: settle() empties it before hold() can fill it again.
    std::optional<ReadTask> held_;
    std::string held_before_;
    std::vector<std::pair<ReadTask, std::string>> waiting_;
    std::unordered_set<std::string> awaited_;  // identities no line named yet
};

}  // namespace

ImportReport import_tasks(TaskStore& store, ExchangeFormat format, std::istream& in,
                          const ImportOptions& options) {
    ImportReport report;
    // The commit is the last step in here, so a BrokenFile from any read leaves the import
    // uncommitted.
    try {
        const auto reader = task_reader(format, in, options.context);
        const auto import = store.begin_import(options.older_wins);
        LostIdentities lost(*import, format);
        while (auto item = reader->next()) {
            // The held line is settled before the new item is looked at, since hold() may put that
            // item in the same place.
            if (auto ready = lost.settle(&*item)) {
                apply(*import, *ready, report);
            }
            // A held item has been moved from and must not reach the switch.
            if (lost.hold(*item)) {
                continue;
            }
            switch (item->kind) {
                case FileItem::Kind::task:
                    apply(*import, item->task, report);
                    break;
                case FileItem::Kind::skipped:
                    report.skipped.push_back(std::move(item->note));
                    break;
                case FileItem::Kind::kept_aside:
                    report.kept_aside.push_back(std::move(item->note));
                    break;
                case FileItem::Kind::left_out:
                    report.left_out.push_back(std::move(item->note));
                    break;
            }
        }
        if (auto ready = lost.settle(nullptr)) {
            apply(*import, *ready, report);
        }
        // Only after the last item is it known which identities no line named.
        for (auto& read : lost.finish()) {
            apply(*import, read, report);
        }
        import->commit();
    } catch (const BrokenFile& broken) {
        // The counts so far are of tasks that were never committed, so they are dropped and only
        // the reason remains.
        report = {};
        report.broken = broken.problem;
    }
    return report;
}

namespace {

// The export's bytes gathered into large writes: an output stream passes
// each task's few hundred bytes on through its own small buffer, one system
// call every few tasks.
class GatheredOutput final : public std::streambuf {
public:
    // The buffer takes 262144 bytes. No destructor empties it: what is left at the end reaches
    // `out` only through a flush, which export_tasks() does.
    explicit GatheredOutput(std::ostream& out) : out_(out), buffer_(256 * 1024) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    GatheredOutput(const GatheredOutput&) = delete;
    GatheredOutput& operator=(const GatheredOutput&) = delete;

protected:
    // Called when the buffer is full: empties it, then stores the byte that did not fit. An eof
    // argument carries no byte and only asks for the emptying.
    int_type overflow(int_type byte) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(byte, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(byte);
            pbump(1);
        }
        return traits_type::not_eof(byte);
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        // What is buffered goes out first, so the bytes keep their order. With 100 bytes free, a
        // piece of 300 empties the buffer and is then copied into it; one of 262144 or more goes
        // straight to the stream.
        if (count > epptr() - pptr()) {
            if (sync() != 0) {
                return 0;
            }
            if (count >= static_cast<std::streamsize>(buffer_.size())) {
                out_.write(bytes, count);
                return out_ ? count : 0;
            }
        }
        std::copy(bytes, bytes + count, pptr());
        // pbump() takes an int; the count fits, as it is no larger than the buffer here.
        pbump(static_cast<int>(count));
        return count;
    }

    // Starts the buffer afresh even when the write failed; the -1 makes the stream on top report
    // the failure. The stream below is written to but not flushed.
    int sync() override {
        out_.write(pbase(), pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return out_ ? 0 : -1;
    }

private:
    std::ostream& out_;
    std::vector<char> buffer_;
};

void write_every_task(TaskStore& store, ExchangeFormat format, std::ostream& out,
                      std::int64_t now) {
    const auto writer = task_writer(format, out, now);
    // A file of one task a line keeps which task each line holds, part by
    // part as the file is written; a file open for reading alone does not.
    bool remembering = format == ExchangeFormat::todo_txt;
    std::vector<TaskId> lines;
    std::size_t first_line = 1;
    const auto remember = [&] {
        if (!remembering) {
            return;
        }
        try {
            store.remember_exported_lines("todo.txt", first_line, lines);
        } catch (const StoreError&) {
            remembering = false;
        }
        first_line += lines.size();
        lines.clear();
    };
    store.each_outgoing_task(original_format_of(format), [&](const OutgoingTask& task) {
        writer->write(task);
        if (remembering) {
            // Relies on the writer giving each task one line in this order, so the position in the
            // list is the line in the file.
            lines.push_back(task.task.id);
            if (lines.size() == TaskStore::exported_lines_part) {
                remember();
            }
        }
    });
    writer->finish();
    // The last, shorter part; the list is empty here when the tasks filled the parts exactly or
    // there were none.
    remember();
}

}  // namespace

void export_tasks(TaskStore& store, ExchangeFormat format, std::ostream& out, std::int64_t now) {
    // Declared before the stream that uses it, so it is destroyed after that stream.
    GatheredOutput gathered(out);
    std::ostream buffered(&gathered);
    write_every_task(store, format, buffered, now);
    buffered.flush();
    // Failures gather in the inner stream, which the caller never sees; they are passed on to
    // `out`, where a caller can check for them.
    if (!buffered) {
        out.setstate(std::ios::badbit);
    }
}

std::string describe(const ImportReport& report) {
    if (report.broken) {
        return "line " + std::to_string(report.broken->line) + ": " + report.broken->reason +
               "; nothing was imported\n";
    }
    std::string text = "Added " + std::to_string(report.added) + ", updated " +
                       std::to_string(report.updated) + ", unchanged " +
                       std::to_string(report.unchanged) + ", conflicts " +
                       std::to_string(report.conflicts.size()) + ", skipped " +
                       std::to_string(report.skipped.size()) + ", kept aside " +
                       std::to_string(report.kept_aside.size()) + ", left out " +
                       std::to_string(report.left_out.size()) + ".\n";
    const auto list = [&text](const std::vector<FileProblem>& problems, const char* what) {
        for (const auto& problem : problems) {
            text += "line " + std::to_string(problem.line) + ": " + what + problem.reason + "\n";
        }
    };
    list(report.conflicts, "conflict: ");
    list(report.skipped, "skipped: ");
    list(report.kept_aside, "kept aside: ");
    // Only when something was kept aside and nothing else came of the file; an empty file gets
    // just the line of zero counts.
    if (report.added + report.updated + report.unchanged == 0 && report.conflicts.empty() &&
        report.skipped.empty() && !report.kept_aside.empty()) {
        text += "Nothing was imported: the file holds no task.\n";
    }
    list(report.left_out, "left out: ");
    list(report.changes, "");
    return text;
}

}  // namespace tracker
