// The list screen's File menu entries that import tasks from, and export
// them to, the files other programs read and write.

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "console/files/output_file.h"
#include "console/files/output_stream.h"
#include "tracker/exchange/task_exchange.h"
#include "tracker/screens/list_choice.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/questions.h"

namespace tracker::list_command {

namespace {

// The format a file's name says (.csv, .ics, .txt, .json), else the user's
// choice from a list; nothing when the user leaves it.
std::optional<ExchangeFormat> format_for(console::Console& console, const Palette& palette,
                                         const std::string& name) {
    // A name with a known ending settles the form here, so the list below opens only when the name
    // says nothing.
    if (const auto named = exchange_format_of_file(name)) {
        return named;
    }
    // The index of the chosen row is cast straight to ExchangeFormat below, so these rows must
    // stand in the order of that enum's values: picking the third row gives the value 2.
    const std::vector<ListEntry> formats{{"Comma-delimited text (CSV)", {}},
                                         {"iCalendar to-dos", {}},
                                         {"todo.txt lines", {}},
                                         {"Taskwarrior's JSON", {}}};
    const auto chosen = choose_from_list(console, palette, "The file's form", formats, 0);
    if (!chosen) {
        return std::nullopt;
    }
    return static_cast<ExchangeFormat>(*chosen);
}

}  // namespace

void import_file(ListScreen& screen) {
    screen.repaint();
    const auto name = ask_file_name(screen.console(), screen.palette(), screen.message_row(),
                                    "Import the tasks of the file:", screen.names().exchange_file,
                                    screen.field_state());
    if (!name) {
        return;
    }
    const std::string& shown = *name;
    // Opened before the format is asked for, so that a file that cannot be read is reported
    // without a further question. Binary mode leaves the line ends as they are in the file.
    std::ifstream file(*name, std::ios::binary);
    if (!file) {
        screen.tell("Cannot read " + shown + ": " +
                    (errno == ENOENT ? std::string("no such file") : std::strerror(errno)));
        return;
    }
    screen.repaint();
    const auto format = format_for(screen.console(), screen.palette(), *name);
    if (!format) {
        return;
    }
    ImportOptions options;
    options.context.date_format = screen.date_format();
    ImportReport report;
    // A StoreError leaves the command before the reload, so the list on the screen stays as it
    // was.
    try {
        report = import_tasks(screen.store(), *format, file, options);
    } catch (const StoreError& error) {
        screen.tell(std::string("Nothing imported: ") + error.what());
        return;
    }
    // The list is read again to show what was imported; the selected task's id is handed over so
    // that the selection can stay on it.
    screen.reload(screen.selected_id());
    std::vector<std::string> lines;
    const std::string described = describe(report);
    // Splits the description at its line breaks. For "a\nb" the first turn takes "a" and moves
    // start to 2; the second finds no break, and substr cuts the overlong count to what is left,
    // "b". A break at the very end adds no empty line.
    for (std::size_t start = 0; start < described.size();) {
        const std::size_t end = described.find('\n', start);
        lines.push_back(described.substr(start, end - start));
        start = end == std::string::npos ? described.size() : end + 1;
    }
    // The note is shown only when at least one task was added or updated; otherwise there is
    // nothing to take back.
    if (!report.broken && report.added + report.updated > 0) {
        // The import is one transaction of its own, outside this run's undo.
        lines.emplace_back("");
        lines.emplace_back("U does not take an import back: the day's backup holds the file");
        lines.emplace_back("as it was (taskwright --restore).");
    }
    screen.repaint();
    show_lines(screen.console(), screen.palette(), "Import from " + shown, lines);
    screen.tell(report.broken ? "Nothing imported from " + shown : "Imported from " + shown);
}

void export_file(ListScreen& screen) {
    screen.repaint();
    const auto name = ask_file_name(screen.console(), screen.palette(), screen.message_row(),
                                    "Export the tasks to the file:", screen.names().exchange_file,
                                    screen.field_state());
    if (!name) {
        return;
    }
    const std::string& shown = *name;
    screen.repaint();
    const auto format = format_for(screen.console(), screen.palette(), *name);
    if (!format) {
        return;
    }
    // The octal 0600 is the Unix mode that lets the owner alone read and write.
    console::OutputFile file(*name, 0600);
    // Nothing is written when the file could not be opened. The block ends the stream's life
    // before finish() is called on the file beneath it.
    if (file.error() == 0) {
        console::OutputStream stream(file);
        export_tasks(screen.store(), *format, stream,
                     static_cast<std::int64_t>(std::time(nullptr)));
        stream.flush();
    }
    // An error the file already holds is reported as it is, and finish() is then not called.
    // Otherwise the result of finish() decides, so the message of success appears only when
    // writing and finishing both gave 0.
    if (const int error = file.error() != 0 ? file.error() : file.finish()) {
        screen.tell("Not exported: " + console::failure_at(*name, error));
        return;
    }
    screen.tell("Every task exported to " + shown);
}

}  // namespace tracker::list_command
