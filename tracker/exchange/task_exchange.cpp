#include "exchange/task_exchange.h"

#include "exchange/csv_file.h"
#include "exchange/icalendar_file.h"
#include "exchange/task_fields.h"
#include "exchange/taskwarrior_file.h"
#include "exchange/todo_txt_file.h"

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
    if (result.matched_by_text) {
        report.changes.push_back(
            {read.line, "no uid: taken for the task of the same text made the same day"});
    }
}

}  // namespace

ImportReport import_tasks(TaskStore& store, ExchangeFormat format, std::istream& in,
                          const ImportOptions& options) {
    ImportReport report;
    try {
        const auto reader = task_reader(format, in, options.context);
        const auto import = store.begin_import(options.older_wins);
        while (auto item = reader->next()) {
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
        import->commit();
    } catch (const BrokenFile& broken) {
        report = {};
        report.broken = broken.problem;
    }
    return report;
}

void export_tasks(TaskStore& store, ExchangeFormat format, std::ostream& out, std::int64_t now) {
    const auto writer = task_writer(format, out, now);
    store.each_outgoing_task(original_format_of(format),
                             [&writer](const OutgoingTask& task) { writer->write(task); });
    writer->finish();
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
    list(report.left_out, "left out: ");
    list(report.changes, "");
    return text;
}

}  // namespace tracker
