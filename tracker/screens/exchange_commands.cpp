// The list screen's File menu entries that import tasks from, and export
// them to, the files other programs read and write.

#include <ctime>

#include "console/files/whole_file.h"
#include "exchange/task_exchange.h"
#include "list_choice.h"
#include "list_screen.h"
#include "questions.h"
#include "rules/unicode_text.h"

namespace tracker {

namespace {

constexpr std::size_t largest_import = std::size_t{1} << 30;

// The format a file's name says (.csv, .ics, .txt), else the user's choice
// from a list; nothing when the user leaves it.
std::optional<ExchangeFormat> format_for(console::Console& console, const Palette& palette,
                                         const std::string& name) {
    const auto ends_with = [&](std::string_view ending) {
        return name.size() >= ending.size() &&
               case_folded(name.substr(name.size() - ending.size())) == ending;
    };
    if (ends_with(".csv")) {
        return ExchangeFormat::csv;
    }
    if (ends_with(".ics")) {
        return ExchangeFormat::icalendar;
    }
    if (ends_with(".txt")) {
        return ExchangeFormat::todo_txt;
    }
    const std::vector<ListEntry> formats{
        {"Comma-delimited text (CSV)", {}}, {"iCalendar to-dos", {}}, {"todo.txt lines", {}}};
    const auto chosen = choose_from_list(console, palette, "The file's form", formats, 0);
    if (!chosen) {
        return std::nullopt;
    }
    return static_cast<ExchangeFormat>(*chosen);
}

}  // namespace

void ListScreen::import_file() {
    draw();
    const auto name =
        ask_file_name(console_, palette_, message_row,
                      "Import the tasks of the file:", last_exchange_file_, field_state_);
    if (!name) {
        return;
    }
    const std::string& shown = *name;
    const console::FileContents contents = console::read_whole_file(*name, largest_import);
    if (contents.status != console::FileContents::Status::read) {
        message_ = contents.status == console::FileContents::Status::missing
                       ? "No such file: " + shown
                       : "Cannot read " + shown + ": " + contents.reason;
        return;
    }
    draw();
    const auto format = format_for(console_, palette_, *name);
    if (!format) {
        return;
    }
    ImportReport report;
    try {
        report = import_tasks(*store_, *format, contents.bytes);
    } catch (const StoreError& error) {
        message_ = std::string("Nothing imported: ") + error.what();
        return;
    }
    reload(selected_id());
    std::vector<std::string> lines;
    const std::string described = describe(report);
    for (std::size_t start = 0; start < described.size();) {
        const std::size_t end = described.find('\n', start);
        lines.push_back(described.substr(start, end - start));
        start = end == std::string::npos ? described.size() : end + 1;
    }
    if (!report.broken && report.added + report.updated > 0) {
        // The import is one transaction of its own, outside this run's undo.
        lines.emplace_back("");
        lines.emplace_back("U does not take an import back: the day's backup holds the file");
        lines.emplace_back("as it was (taskwright --restore).");
    }
    draw();
    show_lines(console_, palette_, "Import from " + shown, lines);
    message_ = report.broken ? "Nothing imported from " + shown : "Imported from " + shown;
}

void ListScreen::export_file() {
    draw();
    const auto name =
        ask_file_name(console_, palette_, message_row,
                      "Export the tasks to the file:", last_exchange_file_, field_state_);
    if (!name) {
        return;
    }
    const std::string& shown = *name;
    draw();
    const auto format = format_for(console_, palette_, *name);
    if (!format) {
        return;
    }
    const std::string text =
        export_tasks(*store_, *format, static_cast<std::int64_t>(std::time(nullptr)));
    if (const auto failure = console::write_whole_file(*name, text, 0600)) {
        message_ = "Not exported: " + *failure;
        return;
    }
    message_ = "Every task exported to " + shown;
}

}  // namespace tracker
