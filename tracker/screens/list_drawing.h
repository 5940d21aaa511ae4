#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/console.h"
#include "tracker/dates/date.h"
#include "tracker/screens/palette.h"
#include "tracker/store/task_store.h"
#include "tracker/view/view_settings.h"

namespace tracker {

// Where the list screen's parts stand in a window of `rows` rows: the top
// row, the column heads, the tasks, the message row and the key line. The
// list takes every row between the heads and the lower separator: 20 at 25
// rows, and at 24 one of them gives way.
struct ListLayout {
    static constexpr int top_row = 0;
    static constexpr int heads_row = 2;
    static constexpr int first_list_row = 3;

    int rows = 25;

    int list_rows() const { return rows - 5; }
    int message_row() const { return rows - 2; }  // the lower separator, or a message
    int key_line_row() const { return rows - 1; }
};

// What the list screen shows: the file, the day and its counts, the tasks
// on the screen (from the list's `top` on) with the selected one, and the
// message.
struct ListPicture {
    std::string file_name;
    Date today;
    DateFormat format = DateFormat::month_day_year;
    const Palette& palette;
    const ViewSettings& view;
    TaskCounts counts;
    std::size_t listed = 0;      // how many tasks the list holds
    bool listed_counted = true;  // else how many are known so far
    const std::vector<Task>& shown;
    std::size_t top = 0;
    std::size_t selected = 0;
    const std::string& message;
};

// Draws the whole list screen, the cursor left on the selected task.
void draw_list(console::Console& console, const ListPicture& picture);

}  // namespace tracker
