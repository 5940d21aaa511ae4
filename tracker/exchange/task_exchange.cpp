#include "exchange/task_exchange.h"

#include <numeric>

#include "exchange/csv_file.h"
#include "exchange/icalendar_file.h"
#include "exchange/todo_txt_file.h"
#include "view/sort_spec.h"
#include "view/task_order.h"
#include "view/task_table.h"

namespace tracker {

ReadTasks read_tasks(ExchangeFormat format, std::string_view bytes) {
    switch (format) {
        case ExchangeFormat::csv:
            return read_csv(bytes);
        case ExchangeFormat::icalendar:
            return read_icalendar(bytes);
        case ExchangeFormat::todo_txt:
            return read_todo_txt(bytes);
    }
    return {};
}

std::string write_tasks(ExchangeFormat format, const std::vector<ExchangedTask>& tasks,
                        std::int64_t now) {
    switch (format) {
        case ExchangeFormat::csv:
            return write_csv(tasks);
        case ExchangeFormat::icalendar:
            return write_icalendar(tasks, now);
        case ExchangeFormat::todo_txt:
            return write_todo_txt(tasks);
    }
    return {};
}

ImportReport import_tasks(TaskStore& store, ExchangeFormat format, std::string_view bytes) {
    ReadTasks read = read_tasks(format, bytes);
    ImportReport report;
    report.skipped = std::move(read.skipped);
    report.broken = std::move(read.broken);
    if (report.broken) {
        return report;
    }
    std::vector<IncomingTask> incoming;
    incoming.reserve(read.tasks.size());
    for (auto& task : read.tasks) {
        incoming.push_back(std::move(task.incoming));
    }
    for (const ImportAction action : store.import_tasks(incoming)) {
        switch (action) {
            case ImportAction::added:
                ++report.added;
                break;
            case ImportAction::updated:
                ++report.updated;
                break;
            case ImportAction::unchanged:
                ++report.unchanged;
                break;
        }
    }
    return report;
}

namespace {

// A CSV file needs only what the scan of the rows hands over: the rows are
// read unordered and put in the default order here, far less work than the
// task file's own sort.
std::string export_csv(TaskStore& store) {
    TaskTable table;
    store.scan_tasks([&table](const TaskFields& fields) {
        table.add(fields.id, fields.priority, fields.category, fields.due, fields.done,
                  fields.text);
    });
    std::vector<std::uint32_t> order(table.size());
    std::iota(order.begin(), order.end(), 0u);
    TaskOrder(table, default_sort()).sort(order);
    const auto notes = store.all_notes();
    const auto uids = store.all_uids();
    static const std::string none;
    std::string out(csv_header);
    out.reserve(table.size() * 96);
    for (const std::uint32_t position : order) {
        const TaskId id = table.id(position);
        const auto note = notes.find(id);
        const auto uid = uids.find(id);
        append_csv_record(out,
                          {uid != uids.end() ? uid->second : none, table.text(position),
                           table.priority(position), table.category(position), table.due(position),
                           table.done(position), note != notes.end() ? note->second : none});
    }
    return out;
}

}  // namespace

std::string export_tasks(TaskStore& store, ExchangeFormat format, std::int64_t now) {
    if (format == ExchangeFormat::csv) {
        return export_csv(store);
    }
    std::vector<Task> tasks = store.all_tasks();
    auto notes = store.all_notes();
    auto uids = store.all_uids();
    std::vector<ExchangedTask> exchanged;
    exchanged.reserve(tasks.size());
    for (auto& task : tasks) {
        const TaskId id = task.id;
        const auto note = notes.find(id);
        const auto series = task.series != 0 ? uids.find(task.series) : uids.end();
        std::string series_uid = series != uids.end() ? series->second : "";
        exchanged.push_back({std::move(task), note != notes.end() ? std::move(note->second) : "",
                             uids[id], std::move(series_uid)});
    }
    return write_tasks(format, exchanged, now);
}

std::string describe(const ImportReport& report) {
    if (report.broken) {
        return "line " + std::to_string(report.broken->line) + ": " + report.broken->reason +
               "; nothing was imported\n";
    }
    std::string text = "Added " + std::to_string(report.added) + ", updated " +
                       std::to_string(report.updated) + ", unchanged " +
                       std::to_string(report.unchanged) + ", skipped " +
                       std::to_string(report.skipped.size()) + ".\n";
    for (const auto& skipped : report.skipped) {
        text += "line " + std::to_string(skipped.line) + ": skipped: " + skipped.reason + "\n";
    }
    return text;
}

}  // namespace tracker
