/*
 * Builds the text of the list's rows: the column heads, the row of one task and the top row. It
 * only makes strings, UTF-8 and brought to the wanted width in screen columns, and leaves colours
 * and drawing to the caller. Heads and task rows line up as long as both go by the ListColumns of
 * the same date format.
 */
#include "tracker/screens/list_view.h"

#include "tracker/release.h"
#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

constexpr int column_gap = 2;

// Puts `text` at `column` of a row built from the left (UTF-8, measured in
// columns): blanks up to it, then the text.
void put(std::string& row, int column, std::string_view text) {
    const auto at = static_cast<std::size_t>(column);
    // The row is brought to exactly this column before the text is added, so cells must be put
    // from left to right: a cell that ran too long is cut where the next one starts.
    row = fitted_to_width(row, at);
    row += text;
}

}  // namespace

// An eight-character date puts done at 5 + 8 + 2 = 15, category at 25 and text at 25 + 10 + 1 =
// 36; a ten-character one puts them at 17, 29 and 40.
ListColumns::ListColumns(DateFormat format)
    : date_width(static_cast<int>(format_date(first_date, format).size())) {
    done = due + date_width + column_gap;
    category = done + date_width + column_gap;
    // A full ten-letter category keeps one blank before the text.
    text = category + static_cast<int>(max_category_length) + 1;
}

std::string column_heads(const ListColumns& columns, int width) {
    std::string row;
    put(row, 0, "Pri");
    put(row, columns.due, "Due");
    put(row, columns.done, "Done");
    put(row, columns.category, "Category");
    put(row, columns.text, "Task");
    return fitted_to_width(row, static_cast<std::size_t>(width));
}

// A done task, or one without a due date, is not overdue. The comparison is strict, so a task due
// today becomes overdue tomorrow.
bool is_overdue(const Task& task, Date today) {
    return !task.is_done() && task.due && *task.due < today;
}

bool is_due_today(const Task& task, Date today) {
    return !task.is_done() && task.due && *task.due == today;
}

std::string task_row(const Task& task, Date today, DateFormat format, int width) {
    const ListColumns columns(format);
    std::string row;
    put(row, 1, std::to_string(task.priority));
    if (task.repeats()) {
        put(row, repeat_mark_column, repeat_mark);
    }
    if (task.due) {
        put(row, columns.due,
            format_date(*task.due, format) + (is_overdue(task, today) ? "!" : ""));
    }
    if (task.done) {
        put(row, columns.done, format_date(*task.done, format));
    }
    put(row, columns.category, task.category);
    if (task.is_done()) {
        // In 80 columns the mark stands at 74, so with the text at 36 there is room for 74 - 1 -
        // 36 = 37 columns and a blank stays before "(done)".
        const auto room = static_cast<std::size_t>(done_mark_column(width) - 1 - columns.text);
        put(row, columns.text, task.text.substr(0, bytes_within_width(task.text, room)));
        put(row, done_mark_column(width), "(done)");
    } else {
        put(row, columns.text, task.text);
    }
    return fitted_to_width(row, static_cast<std::size_t>(width));
}

std::string top_row(const std::string& file_name, Date today, DateFormat format, TaskCounts counts,
                    int width) {
    const auto row_width = static_cast<std::size_t>(width);
    const std::string gap(6, ' ');
    const std::string day = format_day_and_date(today, format);
    const std::string tally =
        std::to_string(counts.open) + " open, " + std::to_string(counts.due) + " due";
    const std::string title(release_name);
    // A long file name is cut so that the date and the counts keep their place.
    const std::size_t room = row_width - title.size() - day.size() - tally.size() - 3 * gap.size();
    // Cut by columns, not bytes, so a character of several bytes in the file name is not split.
    const std::string name = file_name.substr(0, bytes_within_width(file_name, room));
    return fitted_to_width(title + gap + name + gap + day + gap + tally,
                           static_cast<std::size_t>(row_width));
}

}  // namespace tracker
