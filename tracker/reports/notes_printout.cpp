#include "tracker/reports/notes_printout.h"

#include "tracker/notes/notes_text.h"

namespace tracker {

namespace {

void add_task_lines(const Task& task, DateFormat format, std::vector<std::string>& lines) {
    lines.push_back("Task:      " + task.text);
    lines.push_back("Priority:  " + std::to_string(task.priority));
    if (!task.category.empty()) {
        lines.push_back("Category:  " + task.category);
    }
    if (task.due) {
        lines.push_back("Due:       " + format_date(*task.due, format));
    }
    if (task.done) {
        lines.push_back("Done:      " + format_date(*task.done, format));
    }
    lines.emplace_back();
}

}  // namespace

std::string notes_printout(const Task& task, std::string_view notes, int width, bool with_task,
                           const PageHeading& heading) {
    ReportBody body{"Notes: " + task.text, {}, {}};
    if (with_task) {
        add_task_lines(task, heading.format, body.lines);
    }
    // Laid out as the notes window lays them out, in screen columns.
    NotesText text(width);
    text.assign(notes);
    for (std::size_t line = 0; line < text.line_count(); ++line) {
        body.lines.push_back(text.line_text(line));
    }
    return paged_report(body, heading);
}

}  // namespace tracker
