#include "tracker/reports/report.h"

#include <algorithm>
#include <array>
#include <map>

#include "tracker/repeat/occurrences.h"
#include "tracker/repeat/series.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/view/task_table.h"
#include "tracker/view/task_view.h"
#include "tracker/view/view_settings.h"

namespace tracker {

namespace {

struct ReportNames {
    std::string_view title;
    std::string_view name;
};

constexpr std::array<ReportNames, ready_report_count> report_names = {{
    {"Task list", "list"},
    {"Today", "today"},
    {"Week ahead", "week"},
    {"Month ahead", "month"},
    {"Overdue", "overdue"},
    {"Finished", "finished"},
    {"By category", "category"},
    {"By priority", "priority"},
    {"Notes digest", "digest"},
    {"Summary", "summary"},
}};

// The tasks a report draws on, in its order, with their notes when needed.
// The rows are read unordered and sorted once here: far less work than the
// task file's own sort.
class Selection {
public:
    Selection(TaskStore& store, const SortSpec& sort, const FilterSpec& filter, Date today,
              bool needs_notes) {
        TaskTable table;
        store.scan_tasks([this, &table](const TaskFields& fields) {
            table.add(fields.id, fields.priority, fields.category, fields.due, fields.done,
                      fields.text, !fields.repeat.empty());
            if (!fields.repeat.empty() || fields.series != 0) {
                series_.emplace(fields.id, SeriesFields{std::string(fields.repeat),
                                                        fields.repeat_after_done, fields.series});
            }
        });
        if (needs_notes) {
            notes_ = store.all_notes();
        }
        const auto view =
            compute_view(table, sort, TaskFilter(filter, today, notes_matches(store, filter)));
        tasks_.resize(view.size());
        order_.reserve(view.size());
        for (std::size_t row = 0; row < view.size(); ++row) {
            const std::size_t position = view[row];
            Task& task = tasks_[row];
            task.id = table.id(position);
            task.text = table.text(position);
            task.priority = table.priority(position);
            task.category = table.category(position);
            task.due = table.due(position);
            task.done = table.done(position);
            task.has_notes = notes_.contains(task.id);
            if (const auto found = series_.find(task.id); found != series_.end()) {
                task.repeat = found->second.repeat;
                task.repeat_after_done = found->second.after_done;
                task.series = found->second.series;
            }
            order_.push_back(&task);
        }
    }

    const std::vector<const Task*>& order() const { return order_; }

    const std::string& notes(TaskId id) const {
        static const std::string none;
        if (notes_.empty()) {
            return none;
        }
        const auto found = notes_.find(id);
        return found != notes_.end() ? found->second : none;
    }

private:
    // What a repeating task or a finished occurrence holds beyond the table.
    struct SeriesFields {
        std::string repeat;
        bool after_done = false;
        TaskId series = 0;
    };
    std::unordered_map<TaskId, SeriesFields> series_;
    std::vector<Task> tasks_;
    std::vector<const Task*> order_;
    std::unordered_map<TaskId, std::string> notes_;
};

class ReportWriter {
public:
    ReportWriter(const ReportRequest& request, const ReportContext& context,
                 std::vector<ReportColumn> columns, const Selection& selection, ReportLines& lines)
        : request_(request),
          context_(context),
          columns_(std::move(columns)),
          selection_(selection),
          lines_(lines) {}

    void task(const Task& task) {
        const std::string& notes = selection_.notes(task.id);
        for (const auto& row : task_rows(columns_, task, notes, context_)) {
            lines_.line(row);
        }
        if (request_.with_notes && !notes.empty()) {
            for (const auto& row : notes_rows(notes, request_.width)) {
                lines_.line(row);
            }
        }
    }

    void line(std::string_view text) { lines_.line(text); }

private:
    const ReportRequest& request_;
    const ReportContext& context_;
    std::vector<ReportColumn> columns_;
    const Selection& selection_;
    ReportLines& lines_;
};

// The lines gathered for laying out on pages.
class BodyLines final : public ReportLines {
public:
    void start(std::string_view title, std::string_view heads) override {
        body.title = title;
        body.heads = heads;
    }
    void line(std::string_view text) override { body.lines.emplace_back(text); }

    ReportBody body;
};

// The columns with the id's in front when the request asks for it, the last
// column giving up the room.
std::vector<ReportColumn> with_ids(std::vector<ReportColumn> columns,
                                   const ReportRequest& request) {
    constexpr std::size_t id_width = 5;
    const auto is_id = [](const ReportColumn& column) { return column.field == ReportField::id; };
    if (!request.with_ids || std::any_of(columns.begin(), columns.end(), is_id)) {
        return columns;
    }
    if (!columns.empty() && columns.back().width > 20 + id_width + 2) {
        columns.back().width -= id_width + 2;
    }
    columns.insert(columns.begin(), ReportColumn{ReportField::id, id_width});
    return columns;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string padded_left(std::string text, std::size_t width) {
    const std::size_t columns = text_width(text);
    return columns >= width ? text : std::string(width - columns, ' ') + text;
}

bool is_overdue(const Task& task, Date today) {
    return !task.is_done() && task.due && *task.due < today;
}

// A finished occurrence of a repeating task: the series is counted once, by
// the repeating task itself.
bool is_finished_occurrence(const Task& task) {
    return task.series != 0 && task.is_done();
}

// Monday of the week the day falls in.
Date week_start(Date day) {
    return add_days(day, -weekday(day));
}

void summary(const Selection& selection, const ReportContext& context, ReportLines& lines) {
    struct Counts {
        std::size_t open = 0;
        std::size_t finished = 0;
        std::size_t overdue = 0;
    };
    std::map<std::string, Counts> by_category;
    Counts total;
    for (const Task* task : selection.order()) {
        if (is_finished_occurrence(*task)) {
            continue;
        }
        for (Counts* counts : {&by_category[task->category], &total}) {
            ++(task->is_done() ? counts->finished : counts->open);
            counts->overdue += is_overdue(*task, context.today) ? 1u : 0u;
        }
    }
    const auto row = [](std::string name, const Counts& counts) {
        name.append(max_category_length - std::min(max_category_length, text_width(name)), ' ');
        return name + padded_left(std::to_string(counts.open), 8) +
               padded_left(std::to_string(counts.finished), 10) +
               padded_left(std::to_string(counts.overdue), 9);
    };
    lines.start("Summary", "Category      Open  Finished  Overdue");
    for (const auto& [category, counts] : by_category) {
        lines.line(row(category.empty() ? "(none)" : category, counts));
    }
    lines.line(std::string(37, '-'));
    lines.line(row("Total", total));
}

}  // namespace

std::string_view report_title(ReadyReport report) {
    return report_names[static_cast<std::size_t>(report)].title;
}

std::string_view report_name(ReadyReport report) {
    return report_names[static_cast<std::size_t>(report)].name;
}

std::optional<ReadyReport> ready_report_named(std::string_view name) {
    for (std::size_t index = 0; index < report_names.size(); ++index) {
        if (report_names[index].name == name) {
            return static_cast<ReadyReport>(index);
        }
    }
    return std::nullopt;
}

ReportBody make_report(TaskStore& store, const ReportRequest& request,
                       const ReportContext& context) {
    BodyLines lines;
    make_report(store, request, context, lines);
    return std::move(lines.body);
}

void make_report(TaskStore& store, const ReportRequest& request, const ReportContext& context,
                 ReportLines& lines) {
    if (request.design) {
        const ReportDesign& design = *request.design;
        const bool uses_notes =
            design.with_notes || std::any_of(design.columns.begin(), design.columns.end(),
                                             [](const ReportColumn& column) {
                                                 return column.field == ReportField::notes;
                                             });
        const Selection selection(store, design.sort, design.filter, context.today, uses_notes);
        ReportRequest own = request;
        own.with_notes = design.with_notes;
        const std::vector<ReportColumn> columns = with_ids(design.columns, request);
        lines.start(design.name, head_row(columns));
        ReportWriter writer(own, context, columns, selection, lines);
        for (const Task* task : selection.order()) {
            writer.task(*task);
        }
        return;
    }

    const ReadyReport report = request.report;
    SortSpec sort = request.sort.value_or(default_sort());
    if (!request.sort && report == ReadyReport::finished) {
        sort = SortSpec{{{SortField::done, false}, {SortField::priority, false}}};
    }
    const bool needs_notes = request.with_notes || report == ReadyReport::notes_digest;
    const Selection selection(store, sort, request.filter, context.today, needs_notes);
    if (report == ReadyReport::summary) {
        summary(selection, context, lines);
        return;
    }

    std::vector<ReportColumn> columns = list_columns(context.format, request.width);
    if (report == ReadyReport::overdue) {
        columns.insert(columns.begin() + 2, ReportColumn{ReportField::days_overdue, 4});
        columns.back().width -= 6;
    }
    if (report == ReadyReport::notes_digest) {
        constexpr std::size_t text_width = 28;
        const std::size_t used = 3 + max_category_length + text_width + 3 * 2;
        columns = {{ReportField::priority, 3},
                   {ReportField::category, max_category_length},
                   {ReportField::text, text_width},
                   {ReportField::notes, request.width > used + 20 ? request.width - used : 20}};
    }
    columns = with_ids(std::move(columns), request);
    lines.start(report_title(report), head_row(columns));
    ReportWriter writer(request, context, columns, selection, lines);
    const Date today = context.today;
    // A day or a week of the days ahead: its heading, its open tasks due
    // from `from` to `to` days after today, each coming occurrence of a
    // repeating task on its own day, or that none are.
    const auto due_group = [&](const std::string& heading, int from, int to) {
        writer.line(heading);
        const Date first = add_days(today, from);
        const Date last = add_days(today, to);
        std::size_t count = 0;
        for (const Task* task : selection.order()) {
            if (task->is_done() || !task->due) {
                continue;
            }
            if (!task->repeats()) {
                if (*task->due >= first && *task->due <= last) {
                    writer.task(*task);
                    ++count;
                }
                continue;
            }
            Task occurrence = *task;
            for (const Date day : occurrences_between(rule_of(*task), *task->due, first, last)) {
                occurrence.due = day;
                writer.task(occurrence);
                ++count;
            }
        }
        if (count == 0) {
            writer.line("     nothing due");
        }
        writer.line("");
    };

    switch (report) {
        case ReadyReport::list:
            for (const Task* task : selection.order()) {
                writer.task(*task);
            }
            break;
        case ReadyReport::today:
            for (const Task* task : selection.order()) {
                if (!task->is_done() && task->due && *task->due <= today) {
                    writer.task(*task);
                }
            }
            break;
        case ReadyReport::overdue:
            for (const Task* task : selection.order()) {
                if (is_overdue(*task, today)) {
                    writer.task(*task);
                }
            }
            break;
        case ReadyReport::week_ahead:
            for (int day = 0; day < 7; ++day) {
                due_group(format_day_and_date(add_days(today, day), context.format), day, day);
            }
            break;
        case ReadyReport::month_ahead:
            for (Date start = today; start <= add_days(today, 29);
                 start = add_days(week_start(start), 7)) {
                const Date end = std::min(add_days(week_start(start), 6), add_days(today, 29));
                due_group("Week of " + format_day_and_date(week_start(start), context.format),
                          days_between(today, start), days_between(today, end));
            }
            break;
        case ReadyReport::finished: {
            std::size_t count = 0;
            for (const Task* task : selection.order()) {
                if (task->done && *task->done >= request.finished_from &&
                    *task->done <= request.finished_to) {
                    writer.task(*task);
                    ++count;
                }
            }
            writer.line("");
            writer.line(counted(count, "task", "tasks") + " finished from " +
                        format_date(request.finished_from, context.format) + " to " +
                        format_date(request.finished_to, context.format));
            break;
        }
        case ReadyReport::by_category: {
            // Open tasks come before finished ones in any order: the groups
            // are gathered here, each keeping the order asked for.
            // A category spelt two ways (an older file) is one group, named
            // as its first task spells it.
            struct Group {
                std::string name;
                std::vector<const Task*> tasks;
            };
            std::map<std::string, Group> groups;
            std::size_t total = 0;
            for (const Task* task : selection.order()) {
                if (is_finished_occurrence(*task)) {
                    continue;
                }
                const std::string key =
                    task->category.empty() ? "\xFF" : category_key(task->category);  // none last
                Group& group = groups[key];
                if (group.tasks.empty()) {
                    group.name = task->category.empty() ? "(no category)" : task->category;
                }
                group.tasks.push_back(task);
                ++total;
            }
            std::size_t total_open = 0;
            for (const auto& [key, group] : groups) {
                const auto& tasks = group.tasks;
                writer.line(group.name);
                std::size_t open = 0;
                for (const Task* task : tasks) {
                    writer.task(*task);
                    open += task->is_done() ? 0u : 1u;
                }
                writer.line("     " + counted(tasks.size(), "task", "tasks") + ": " +
                            std::to_string(open) + " open, " + std::to_string(tasks.size() - open) +
                            " finished");
                writer.line("");
                total_open += open;
            }
            writer.line("All categories: " + counted(total, "task", "tasks") + ": " +
                        std::to_string(total_open) + " open, " +
                        std::to_string(total - total_open) + " finished");
            break;
        }
        case ReadyReport::by_priority:
            for (int priority = highest_priority; priority <= lowest_priority; ++priority) {
                std::size_t count = 0;
                for (const Task* task : selection.order()) {
                    if (!task->is_done() && task->priority == priority) {
                        if (count++ == 0) {
                            writer.line("Priority " + std::to_string(priority));
                        }
                        writer.task(*task);
                    }
                }
                if (count > 0) {
                    writer.line("     " + counted(count, "task", "tasks"));
                    writer.line("");
                }
            }
            break;
        case ReadyReport::notes_digest:
            for (const Task* task : selection.order()) {
                if (task->has_notes) {
                    writer.task(*task);
                }
            }
            break;
        case ReadyReport::summary:
            break;
    }
}

}  // namespace tracker
