#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/reports/report_columns.h"
#include "tracker/store/task_store.h"
#include "tracker/view/filter_spec.h"
#include "tracker/view/sort_spec.h"

namespace tracker {

// The list as it stands and the nine ready-made reports.
enum class ReadyReport {
    list,
    today,
    week_ahead,
    month_ahead,
    overdue,
    finished,
    by_category,
    by_priority,
    notes_digest,
    summary,
};
inline constexpr std::size_t ready_report_count = 10;

// "Task list", "Today", "Week ahead" ...; and the one-word names the command
// line takes: "list", "today", "week", "month", "overdue", "finished",
// "category", "priority", "digest", "summary".
std::string_view report_title(ReadyReport report);
std::string_view report_name(ReadyReport report);
std::optional<ReadyReport> ready_report_named(std::string_view name);

// A report of the user's own design, kept under its name in the task file.
struct ReportDesign {
    std::string name;  // UTF-8
    std::vector<ReportColumn> columns;
    SortSpec sort = default_sort();
    FilterSpec filter;
    bool with_notes = false;

    friend bool operator==(const ReportDesign&, const ReportDesign&) = default;
};

// What to report: a ready-made report limited by a filter and sorted (its
// own order when no sort is given), or a design; with or without notes.
struct ReportRequest {
    ReadyReport report = ReadyReport::list;
    std::optional<ReportDesign> design;  // when set, the report is this design
    std::optional<SortSpec> sort;
    FilterSpec filter;
    bool with_notes = false;
    bool with_ids = false;  // each task's id first, as the commands for scripts take it
    Date finished_from;     // Finished: the first and last day
    Date finished_to;
    std::size_t width = 80;  // characters to the line
};

// A report before it is laid out on pages: its title, the column heads each
// page repeats, and its lines. UTF-8.
struct ReportBody {
    std::string title;
    std::string heads;
    std::vector<std::string> lines;
};

// Where a report goes as it is made: its title and column heads first, then
// each line (UTF-8).
class ReportLines {
public:
    virtual ~ReportLines() = default;
    virtual void start(std::string_view title, std::string_view heads) = 0;
    virtual void line(std::string_view text) = 0;
    // Several lines at once, each ended by a line feed.
    virtual void lines(std::string_view text) {
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            line(text.substr(0, end));
            text.remove_prefix(end + 1);
        }
    }
};

ReportBody make_report(TaskStore& store, const ReportRequest& request,
                       const ReportContext& context);
// The same, line by line, for a report too long to hold whole.
void make_report(TaskStore& store, const ReportRequest& request, const ReportContext& context,
                 ReportLines& lines);

}  // namespace tracker
