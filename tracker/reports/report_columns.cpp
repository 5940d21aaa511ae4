/*
 * Turns a task into rows of text under fixed columns. task_rows takes each column's value from
 * cell_text, sets it to its width with cell, and lets the last column run on through wrapped;
 * head_row uses the same cell and the same two-space gaps, so heads stand over their values. The
 * table field_names links a field with its printed head and its saved name, for look-ups both
 * ways. Nothing is kept between calls: the date and its format come in with the context.
 */
#include "tracker/reports/report_columns.h"

#include "console/text/graphemes.h"
#include "tracker/rules/unicode_text.h"

#include <algorithm>
#include <array>

namespace tracker {

namespace {

struct FieldNames {
    ReportField field;
    std::string_view head;
    std::string_view name;
};

// Indexed by the enum's value in names_of, so the entries must stand in the order ReportField
// declares them; a new field goes at the same place in both.
constexpr std::array<FieldNames, 8> field_names = {{
    {ReportField::priority, "Pri", "priority"},
    {ReportField::due, "Due", "due"},
    {ReportField::done, "Done", "done"},
    {ReportField::category, "Category", "category"},
    {ReportField::text, "Task", "text"},
    {ReportField::days_overdue, "Days", "days"},
    {ReportField::notes, "Notes", "notes"},
    {ReportField::id, "Id", "id"},
}};

const FieldNames& names_of(ReportField field) {
    return field_names[static_cast<std::size_t>(field)];
}

std::string fitted(std::string_view text, std::size_t width) {
    return fitted_to_width(text, width);
}

// A cell of a task's row. An id stands to the right and is never cut: a part
// of one would name another task.
std::string cell(const ReportColumn& column, const std::string& text) {
    if (column.field != ReportField::id) {
        return fitted(text, column.width);
    }
    // An id longer than its column pushes the rest of the row to the right: in a width of 4, 12
    // becomes two spaces and 12, while 12345 stays five digits.
    return text.size() < column.width ? std::string(column.width - text.size(), ' ') + text : text;
}

std::string without_trailing_spaces(std::string line) {
    // For a line of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

std::string first_line(const std::string& notes) {
    const std::size_t start = notes.find_first_not_of("\n ");
    if (start == std::string::npos) {
        return {};
    }
    return notes.substr(start, notes.find('\n', start) - start);
}

std::string cell_text(ReportField field, const Task& task, const std::string& notes,
                      const ReportContext& context) {
    switch (field) {
        case ReportField::priority:
            return " " + std::to_string(task.priority);
        case ReportField::due:
            if (!task.due) {
                return {};
            }
            // Past its date and still open: marked, as on the screen.
            return format_date(*task.due, context.format) +
                   (!task.is_done() && *task.due < context.today ? "!" : "");
        case ReportField::done:
            return task.done ? format_date(*task.done, context.format) : "";
        case ReportField::category:
            return task.category;
        case ReportField::text:
            return task.text;
        case ReportField::days_overdue:
            // Blank unless the task is open and past its date, so the count runs from an earlier
            // day to a later one.
            if (!task.due || task.is_done() || *task.due >= context.today) {
                return {};
            }
            return std::to_string(days_between(*task.due, context.today));
        case ReportField::notes:
            return first_line(notes);
        case ReportField::id:
            return std::to_string(task.id);
    }
    return {};
}

}  // namespace

std::string_view column_head(ReportField field) {
    return names_of(field).head;
}

std::string_view field_name(ReportField field) {
    return names_of(field).name;
}

std::optional<ReportField> field_named(std::string_view name) {
    for (const auto& names : field_names) {
        if (names.name == name) {
            return names.field;
        }
    }
    return std::nullopt;
}

std::vector<ReportColumn> list_columns(DateFormat format, std::size_t width) {
    const std::size_t date_width = format == DateFormat::iso ? 10 : 8;
    std::vector<ReportColumn> columns = {{ReportField::priority, 3},
                                         {ReportField::due, date_width + 1},
                                         {ReportField::done, date_width},
                                         {ReportField::category, max_category_length}};
    std::size_t used = 0;
    for (const auto& column : columns) {
        used += column.width + 2;
    }
    // Compared by adding, since width - used would wrap round on a narrow line; the task text then
    // keeps 20 columns and rows may pass the width.
    columns.push_back({ReportField::text, width > used + 20 ? width - used : 20});
    return columns;
}

std::string head_row(const std::vector<ReportColumn>& columns) {
    std::string row;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        row += (index > 0 ? "  " : "") +
               cell(columns[index], std::string(column_head(columns[index].field)));
    }
    return without_trailing_spaces(row);
}

std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    width = std::max<std::size_t>(width, 1);
    while (text_width(text) > width) {
        const std::size_t fits = bytes_within_width(text, width);
        // A space just past what fits means a whole word ended there; otherwise the cut goes back
        // to the last space. With a width of 10, "buy milk today" is cut at byte 8, leaving
        // "today" for the next line.
        std::size_t cut = fits < text.size() && text[fits] == ' ' ? fits : text.rfind(' ', fits);
        if (cut == std::string_view::npos || cut == 0) {
            // No space to break at: the word itself is cut. When not even the first character
            // fits, such as a two-column one in a width of 1, it is taken whole, or the loop would
            // never end.
            cut = fits > 0 ? fits : console::grapheme_length(text, 0);
        }
        lines.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
        if (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
    }
    lines.emplace_back(text);
    return lines;
}

std::vector<std::string> task_rows(const std::vector<ReportColumn>& columns, const Task& task,
                                   const std::string& notes, const ReportContext& context) {
    std::string first;
    std::size_t indent = 0;
    for (std::size_t index = 0; index + 1 < columns.size(); ++index) {
        first += cell(columns[index], cell_text(columns[index].field, task, notes, context));
        first += "  ";
        indent += columns[index].width + 2;
    }
    std::vector<std::string> rows;
    // Must come before back(), which needs at least one column.
    if (columns.empty()) {
        return rows;
    }
    const auto& last = columns.back();
    const auto pieces = wrapped(cell_text(last.field, task, notes, context), last.width);
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        rows.push_back(without_trailing_spaces((index == 0 ? first : std::string(indent, ' ')) +
                                               pieces[index]));
    }
    return rows;
}

std::vector<std::string> notes_rows(const std::string& notes, std::size_t width) {
    constexpr std::size_t indent = 6;
    std::vector<std::string> rows;
    std::size_t start = 0;
    // The <= lets empty notes, or notes ending in a line feed, give one last empty row.
    while (start <= notes.size()) {
        const std::size_t end = std::min(notes.find('\n', start), notes.size());
        for (auto& piece : wrapped(std::string_view(notes).substr(start, end - start),
                                   width > indent + 10 ? width - indent : 10)) {
            rows.push_back(without_trailing_spaces(std::string(indent, ' ') + piece));
        }
        start = end + 1;
    }
    return rows;
}

}  // namespace tracker
