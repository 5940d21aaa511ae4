#include "tracker/reports/report.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tracker/repeat/occurrences.h"
#include "tracker/repeat/series.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/view/list_query.h"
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

// The tasks a report draws on, read from the task file in the report's order
// a task at a time along its indexes, with their notes when needed: nothing
// of the whole list is held.
class Selection {
public:
    Selection(TaskStore& store, const SortSpec& sort, const FilterSpec& filter, Date today,
              bool needs_notes)
        : store_(store), query_(list_query(sort, filter, today)), needs_notes_(needs_notes) {}

    using Each = std::function<void(const Task&, std::string_view notes)>;

    void each(const Each& each) const { store_.each_listed(query_, needs_notes_, each); }
    // The tasks each written out as text by `format` on several threads at
    // once, the texts handed to `write` in order.
    void each_text(const TaskStore::ListedFormat& format,
                   const std::function<void(std::string_view)>& write) const {
        store_.each_listed_text(query_, needs_notes_, format, write);
    }
    // Those of them that `condition` also holds for: SQL over the task's
    // columns, whose "?1" to "?9" stand for `values`.
    void each_where(const std::string& condition, const std::vector<QueryValue>& values,
                    const Each& each) const {
        store_.each_listed(narrowed(condition, values), needs_notes_, each);
    }
    void each_text_where(const std::string& condition, const std::vector<QueryValue>& values,
                         const TaskStore::ListedFormat& format,
                         const std::function<void(std::string_view)>& write) const {
        store_.each_listed_text(narrowed(condition, values), needs_notes_, format, write);
    }
    // The same in one reading, grouped by the column `group` first: each
    // group's tasks together, the groups in the column's order, and each
    // group in the order asked for.
    void each_grouped(const std::string& group, const std::string& condition,
                      const std::vector<QueryValue>& values, const Each& each) const {
        TaskQuery grouped = narrowed(condition, values);
        grouped.order.insert(grouped.order.begin(), group);
        store_.each_listed(grouped, needs_notes_, each);
    }
    // Those the condition holds for, counted by category.
    std::vector<CategoryCounts> counts_by_category(const std::string& condition, Date today) const {
        return store_.counts_by_category(narrowed(condition, {}), today);
    }

private:
    TaskQuery narrowed(const std::string& condition, const std::vector<QueryValue>& values) const {
        TaskQuery narrowed = query_;
        narrowed.whole.reset();
        narrowed.values.insert(narrowed.values.end(), values.begin(), values.end());
        std::string numbered;
        for (std::size_t at = 0; at < condition.size(); ++at) {
            if (condition[at] == '?') {
                const auto value = static_cast<std::size_t>(condition[++at] - '0');
                numbered += "?" + std::to_string(query_.values.size() + value);
            } else {
                numbered += condition[at];
            }
        }
        narrowed.where = (query_.where.empty() ? "" : "(" + query_.where + ") AND ") + numbered;
        return narrowed;
    }

    TaskStore& store_;
    TaskQuery query_;
    bool needs_notes_;
};

// A day as the task file's day-number columns hold it.
QueryValue day_value(Date day) {
    return to_iso(day);
}
// The open tasks that fall on a day from the first to the last: due then,
// or repeating from a day before the last. Each part found on its own index,
// where the two as one condition read every task due by the last day; the
// few found then taken by their ids ("+" keeps `finished` off the indexes,
// which would otherwise be walked for their order through every open task).
constexpr const char* open_due_from_to =
    "+finished = 0 AND id IN (SELECT id FROM tasks WHERE finished = 0 AND due_up BETWEEN"
    " CAST(julianday(?1) AS INTEGER) AND CAST(julianday(?2) AS INTEGER) UNION ALL"
    " SELECT id FROM tasks WHERE finished = 0 AND repeat <> '' AND"
    " due_up <= CAST(julianday(?2) AS INTEGER))";
// Not a finished occurrence of a repeating task: the series is counted once,
// by the repeating task itself.
constexpr const char* counted_once = "(series IS NULL OR finished = 0)";

class ReportWriter {
public:
    ReportWriter(const ReportRequest& request, const ReportContext& context,
                 std::vector<ReportColumn> columns, ReportLines& lines)
        : request_(request), context_(context), columns_(std::move(columns)), lines_(lines) {}

    void task(const Task& task, std::string_view notes) {
        text_.clear();
        text_of(task, notes, text_);
        lines(text_);
    }

    // The task's lines, each ended by a line feed; safe to call from
    // several threads at once.
    void text_of(const Task& task, std::string_view notes_read, std::string& text) const {
        const std::string notes(notes_read);
        for (const auto& row : task_rows(columns_, task, notes, context_)) {
            text += row;
            text += '\n';
        }
        if (request_.with_notes && !notes.empty()) {
            for (const auto& row : notes_rows(notes, request_.width)) {
                text += row;
                text += '\n';
            }
        }
    }

    // Lines as text_of() writes them.
    void lines(std::string_view text) { lines_.lines(text); }

    void line(std::string_view text) { lines_.line(text); }

private:
    const ReportRequest& request_;
    const ReportContext& context_;
    std::vector<ReportColumn> columns_;
    ReportLines& lines_;
    std::string text_;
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
    std::vector<ReportColumn> with_id{{ReportField::id, id_width}};
    with_id.insert(with_id.end(), columns.begin(), columns.end());
    return with_id;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string padded_left(std::string text, std::size_t width) {
    const std::size_t columns = text_width(text);
    return columns >= width ? text : std::string(width - columns, ' ') + text;
}

// Monday of the week the day falls in.
Date week_start(Date day) {
    return add_days(day, -weekday(day));
}

void summary(const Selection& selection, const ReportContext& context, ReportLines& lines) {
    const auto row = [](std::string name, const CategoryCounts& counts) {
        name.append(max_category_length - std::min(max_category_length, text_width(name)), ' ');
        return name + padded_left(std::to_string(counts.open), 8) +
               padded_left(std::to_string(counts.finished), 10) +
               padded_left(std::to_string(counts.overdue), 9);
    };
    lines.start("Summary", "Category      Open  Finished  Overdue");
    CategoryCounts total;
    for (const CategoryCounts& counts : selection.counts_by_category(counted_once, context.today)) {
        lines.line(row(counts.category.empty() ? "(none)" : counts.category, counts));
        total.open += counts.open;
        total.finished += counts.finished;
        total.overdue += counts.overdue;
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
        ReportWriter writer(own, context, columns, lines);
        selection.each_text([&writer](const Task& task, std::string_view notes,
                                      std::string& text) { writer.text_of(task, notes, text); },
                            [&writer](std::string_view text) { writer.lines(text); });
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
    ReportWriter writer(request, context, columns, lines);
    // A list of tasks alone, written out on several threads.
    const auto format = [&writer](const Task& task, std::string_view notes, std::string& text) {
        writer.text_of(task, notes, text);
    };
    const auto write = [&writer](std::string_view text) { writer.lines(text); };
    const Date today = context.today;
    // A day or a week of the days ahead: its heading, its open tasks due
    // from `from` to `to` days after today, each coming occurrence of a
    // repeating task on its own day, or that none are.
    const auto due_group = [&](const std::string& heading, int from, int to) {
        writer.line(heading);
        const Date first = add_days(today, from);
        const Date last = add_days(today, to);
        std::size_t count = 0;
        selection.each_where(
            open_due_from_to, {day_value(first), day_value(last)},
            [&](const Task& task, std::string_view notes) {
                if (!task.repeats()) {
                    writer.task(task, notes);
                    ++count;
                    return;
                }
                Task occurrence = task;
                for (const Date day : occurrences_between(rule_of(task), *task.due, first, last)) {
                    occurrence.due = day;
                    writer.task(occurrence, notes);
                    ++count;
                }
            });
        if (count == 0) {
            writer.line("     nothing due");
        }
        writer.line("");
    };

    switch (report) {
        case ReadyReport::list:
            selection.each_text(format, write);
            break;
        case ReadyReport::today:
            selection.each_text_where("finished = 0 AND due_up <= CAST(julianday(?1) AS INTEGER)",
                                      {day_value(today)}, format, write);
            break;
        case ReadyReport::overdue:
            selection.each_text_where("finished = 0 AND due_up < CAST(julianday(?1) AS INTEGER)",
                                      {day_value(today)}, format, write);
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
            selection.each_where(
                "done_up BETWEEN CAST(julianday(?1) AS INTEGER) AND CAST(julianday(?2) AS INTEGER)",
                {day_value(request.finished_from), day_value(request.finished_to)},
                [&](const Task& task, std::string_view notes) {
                    writer.task(task, notes);
                    ++count;
                });
            writer.line("");
            writer.line(counted(count, "task", "tasks") + " finished from " +
                        format_date(request.finished_from, context.format) + " to " +
                        format_date(request.finished_to, context.format));
            break;
        }
        case ReadyReport::by_category: {
            // A group for each category, in the order of their names (none
            // last), each in the order asked for. A category spelt two ways
            // (an older file) is one group, named as its first task spells it.
            std::optional<std::string> group;
            std::size_t count = 0;
            std::size_t open = 0;
            std::size_t total = 0;
            std::size_t total_open = 0;
            const auto end_group = [&] {
                if (count == 0) {
                    return;
                }
                writer.line("     " + counted(count, "task", "tasks") + ": " +
                            std::to_string(open) + " open, " + std::to_string(count - open) +
                            " finished");
                writer.line("");
                total += count;
                total_open += open;
                count = 0;
                open = 0;
            };
            selection.each_grouped(
                "category_up", counted_once, {}, [&](const Task& task, std::string_view notes) {
                    if (std::string key = category_key(task.category); key != group) {
                        end_group();
                        group = std::move(key);
                        writer.line(task.category.empty() ? "(no category)" : task.category);
                    }
                    writer.task(task, notes);
                    ++count;
                    open += task.is_done() ? 0u : 1u;
                });
            end_group();
            writer.line("All categories: " + counted(total, "task", "tasks") + ": " +
                        std::to_string(total_open) + " open, " +
                        std::to_string(total - total_open) + " finished");
            break;
        }
        case ReadyReport::by_priority: {
            std::optional<int> group;
            std::size_t count = 0;
            const auto end_group = [&] {
                if (count > 0) {
                    writer.line("     " + counted(count, "task", "tasks"));
                    writer.line("");
                }
                count = 0;
            };
            selection.each_grouped("priority", "finished = 0", {},
                                   [&](const Task& task, std::string_view notes) {
                                       if (task.priority != group) {
                                           end_group();
                                           group = task.priority;
                                           writer.line("Priority " + std::to_string(task.priority));
                                       }
                                       writer.task(task, notes);
                                       ++count;
                                   });
            end_group();
            break;
        }
        case ReadyReport::notes_digest:
            // The tasks with notes as one set, rather than a look-up a task.
            selection.each_text_where("id IN (SELECT task_id FROM notes)", {}, format, write);
            break;
        case ReadyReport::summary:
            break;
    }
}

}  // namespace tracker
