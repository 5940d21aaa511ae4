/*
 * Paints the whole list screen from a ListPicture, changing nothing in it. The rows are drawn from
 * fixed places given by ListLayout, and some are drawn twice: a message goes over the lower
 * separator, and an overdue mark over its finished task row. The later drawing has to stay later,
 * and the cursor is set last because the drawing moves it.
 */
#include "tracker/screens/list_drawing.h"

#include <cstdint>

#include "tracker/screens/commands.h"
#include "tracker/screens/filtered_top_row.h"
#include "tracker/screens/list_view.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr std::uint8_t separator = 0xC4;

void draw_task(console::Console& console, const ListPicture& picture, int row, const Task& task,
               bool selected) {
    const Palette& palette = picture.palette;
    // The colours are chosen in rising order: done, then selected, which replaces it, then the
    // blink bit, which is added to whichever was chosen.
    std::uint8_t attribute = task.is_done() ? palette.done : palette.list;
    if (selected) {
        attribute = palette.selected;
    }
    if (is_due_today(task, picture.today)) {
        attribute |= blink_bit;
    }
    const std::string text = task_row(task, picture.today, picture.format, console.columns());
    write_text(console, row, 0, text, attribute);
    // A selected row keeps one colour throughout, so its mark is not repainted.
    if (!selected && is_overdue(task, picture.today)) {
        const ListColumns columns(picture.format);
        // The search starts at the due column so that an exclamation mark in an earlier column is
        // passed over. If there is none, find gives npos, which is larger than any column and
        // fails the test below as well.
        const std::size_t mark = text.find('!', static_cast<std::size_t>(columns.due));
        if (mark < static_cast<std::size_t>(columns.done)) {
            write_text(console, row, static_cast<int>(mark), "!", palette.overdue);
        }
    }
}

void draw_key_line(console::Console& console, const Palette& palette, int row) {
    clear_row(console, row, palette.key_line);
    int column = 0;
    for (const console::KeyLabel& label : key_line()) {
        write_text(console, row, column, label.key_name, palette.key_name);
        // The extra column leaves a blank in the key line's colour, from the clearing above: a
        // two-letter key name at column 0 puts its label at column 3.
        column += static_cast<int>(label.key_name.size()) + 1;
        write_text(console, row, column, label.label, palette.key_line);
        column += static_cast<int>(label.label.size()) + 1;
    }
}

}  // namespace

void draw_list(console::Console& console, const ListPicture& picture) {
    const ListLayout layout{console.rows()};
    const Palette& palette = picture.palette;
    const int width = console.columns();
    write_text(
        console, ListLayout::top_row, 0,
        is_empty(picture.view.filter)
            ? top_row(picture.file_name, picture.today, picture.format, picture.counts, width)
            : filtered_top_row(picture.file_name, picture.today, picture.format, picture.counts,
                               ShownCount{picture.listed, picture.listed_counted},
                               picture.view.filter, picture.view.saved,
                               static_cast<std::size_t>(width)),
        palette.top_row);
    for (const int row : {1, layout.message_row()}) {
        console.set_cursor(row, 0);
        console.put_cell(separator, palette.list, width);
    }
    write_text(console, ListLayout::heads_row, 0, column_heads(ListColumns(picture.format), width),
               palette.heads);
    // At 25 rows this fills screen rows 3 to 22, leaving 23 for the message and 24 for the key
    // line. Places past the end of the tasks are cleared, so that nothing of a longer list stays
    // behind.
    for (int i = 0; i < layout.list_rows(); ++i) {
        const auto place = static_cast<std::size_t>(i);
        const int row = ListLayout::first_list_row + i;
        if (place < picture.shown.size()) {
            draw_task(console, picture, row, picture.shown[place],
                      picture.top + place == picture.selected);
        } else {
            clear_row(console, row, palette.list);
        }
    }
    if (!picture.message.empty()) {
        clear_row(console, layout.message_row(), palette.message);
        write_text(console, layout.message_row(), 1,
                   fitted(picture.message, static_cast<std::size_t>(width - 2)), palette.message);
    }
    draw_key_line(console, palette, layout.key_line_row());
    // The guard keeps the unsigned subtraction from wrapping; the cursor then stands on the first
    // list row.
    const std::size_t below_top =
        picture.selected >= picture.top ? picture.selected - picture.top : 0;
    console.set_cursor(ListLayout::first_list_row + static_cast<int>(below_top), 0);
}

}  // namespace tracker
