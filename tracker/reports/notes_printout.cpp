#include "reports/notes_printout.h"

#include <algorithm>

#include "notes/notes_text.h"
#include "notes/stored_notes.h"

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
    // Laid out as the notes window lays them out, a character to a place;
    // each line then taken from the notes themselves.
    NotesText text(width);
    text.assign(notes_from_store(notes));
    std::vector<std::size_t> starts;  // the byte where each character starts
    for (std::size_t at = 0; at < notes.size(); ++at) {
        if ((static_cast<unsigned char>(notes[at]) & 0xC0) != 0x80) {
            starts.push_back(at);
        }
    }
    starts.push_back(notes.size());
    for (std::size_t line = 0; line < text.line_count(); ++line) {
        const std::size_t first = std::min(text.line_start(line), starts.size() - 1);
        const std::size_t last = std::min(first + text.line_text(line).size(), starts.size() - 1);
        body.lines.emplace_back(notes.substr(starts[first], starts[last] - starts[first]));
    }
    return paged_report(body, heading);
}

}  // namespace tracker
