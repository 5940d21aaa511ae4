#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/task.h"

namespace tracker {

// What a column of a report shows of each task.
enum class ReportField { priority, due, done, category, text, days_overdue, notes, id };

struct ReportColumn {
    ReportField field = ReportField::text;
    std::size_t width = 0;

    friend bool operator==(const ReportColumn&, const ReportColumn&) = default;
};

// "Pri", "Due", "Done", "Category", "Task", "Days", "Notes", "Id"; and the
// names a saved design uses: "priority", "due", "done", "category", "text",
// "days", "notes", "id".
std::string_view column_head(ReportField field);
std::string_view field_name(ReportField field);
std::optional<ReportField> field_named(std::string_view name);

// What a report needs besides the tasks.
struct ReportContext {
    Date today;
    DateFormat format = DateFormat::month_day_year;
};

// The columns of the list on the screen, the task text taking what is left
// of `width`.
std::vector<ReportColumn> list_columns(DateFormat format, std::size_t width);

// The heads of the columns, and a task's row: cells two spaces apart, each
// cut or padded to its width, except the last, which goes on over as many
// lines as it needs (broken at spaces where it can), measured in columns.
std::string head_row(const std::vector<ReportColumn>& columns);
std::vector<std::string> task_rows(const std::vector<ReportColumn>& columns, const Task& task,
                                   const std::string& notes, const ReportContext& context);

// The notes under a task: each line indented six, wrapped to fit `width`.
std::vector<std::string> notes_rows(const std::string& notes, std::size_t width);

// `text` broken into lines of at most `width`, at spaces where it can.
std::vector<std::string> wrapped(std::string_view text, std::size_t width);

}  // namespace tracker
