/*
 * Lays out a task's notes as fixed-height pages in one string. The optional task fields and the
 * notes, wrapped by NotesText, are gathered into a single list of lines, which is then cut into
 * pages, so the fields take up room on the first page and push the notes down.
 */
#include "notes/notes_printout.h"

#include <vector>

#include "notes/notes_text.h"

namespace tracker {

namespace {

constexpr int heading_lines = 2;                            // the heading and a blank line under it
// 66 - 2 - 2 = 62 lines of text to a page.
constexpr int body_lines = page_lines - heading_lines - 2;  // two blank lines at the foot

std::vector<std::string> task_lines(const Task& task, DateFormat format) {
    std::vector<std::string> lines{
        "Task:      " + task.text,
        "Priority:  " + std::to_string(task.priority),
    };
    if (!task.category.empty()) {
        lines.push_back("Category:  " + task.category);
    }
    if (task.due) {
        lines.push_back("Due:       " + format_date(*task.due, format));
    }
    if (task.done) {
        lines.push_back("Done:      " + format_date(*task.done, format));
    }
    // A blank line parts the fields from the notes.
    lines.emplace_back();
    return lines;
}

}  // namespace

std::string notes_printout(const Task& task, std::string_view notes, int width, bool with_task,
                           Date today, DateFormat format) {
    std::vector<std::string> lines;
    if (with_task) {
        lines = task_lines(task, format);
    }
    NotesText text(width);
    text.assign(notes);
    for (std::size_t line = 0; line < text.line_count(); ++line) {
        lines.push_back(text.line_text(line));
    }
    std::string out;
    const std::size_t per_page = body_lines;
    // Rounds up: 62 lines make one page, 63 make two.
    const std::size_t pages = std::max<std::size_t>(1, (lines.size() + per_page - 1) / per_page);
    for (std::size_t page = 0; page < pages; ++page) {
        std::string heading = "Notes: " + task.text;
        const std::string right = format_date(today, format) + "  Page " + std::to_string(page + 1);
        // Pads so that the right part ends at byte 78: if it takes 18 bytes, the heading is filled
        // to 60. A long task keeps two blanks before the date and pushes it further right.
        heading.resize(std::max<std::size_t>(heading.size() + 2, 78 - right.size()), ' ');
        out += heading + right + "\n\n";
        for (std::size_t i = page * per_page; i < std::min(lines.size(), (page + 1) * per_page);
             ++i) {
            out += lines[i] + "\n";
        }
        out += '\f';
    }
    return out;
}

}  // namespace tracker
