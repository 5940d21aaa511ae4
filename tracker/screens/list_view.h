#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/task_store.h"

namespace tracker {

// The columns of the list, as the catalog pictures them: Pri, Due, Done,
// Category, Task. The date columns are as wide as the date format needs.
struct ListColumns {
    explicit ListColumns(DateFormat format);

    int due = 5;
    int done = 15;
    int category = 25;
    int text = 36;
    int date_width = 8;
};

// The rows are as wide as the window, 80 columns at least; the Task column,
// the last, takes whatever the window has beyond 80.
inline constexpr int least_row_width = 80;

// Where "(done)" stands, at the row's right end.
inline constexpr int done_mark_column(int width) {
    return width - 6;
}

// A repeating task's mark, between the priority and the due date: the
// infinity sign.
inline constexpr int repeat_mark_column = 3;
inline constexpr std::string_view repeat_mark = "\u221E";

// The column heads: "Pri  Due       Done      Category  Task".
std::string column_heads(const ListColumns& columns, int width = least_row_width);
// One task's row, `width` characters: the overdue one's date followed by "!",
// a done one's ending in "(done)", a repeating one marked.
std::string task_row(const Task& task, Date today, DateFormat format, int width = least_row_width);

bool is_overdue(const Task& task, Date today);
bool is_due_today(const Task& task, Date today);

// The top row: "Taskwright 2.0      HOME.TSK      Thu 03/13/86      23 open, 4 due".
std::string top_row(const std::string& file_name, Date today, DateFormat format, TaskCounts counts,
                    int width = least_row_width);

}  // namespace tracker
