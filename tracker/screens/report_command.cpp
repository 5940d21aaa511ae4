// The reports (F8): which report, with or without notes, limited by which
// filter and in which order, and where it goes: the screen, the printer of
// the settings or a text file. And the reports of the user's own design,
// kept in the task file.

#include <algorithm>

#include "console/files/printer_name.h"
#include "tracker/release.h"
#include "tracker/reports/report_designs.h"
#include "tracker/reports/report_output.h"
#include "tracker/reports/report_pages.h"
#include "tracker/screens/choice_form.h"
#include "tracker/screens/filter_form.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/report_menu.h"
#include "tracker/screens/report_pager.h"
#include "tracker/screens/screen_writer.h"
#include "tracker/screens/sort_form.h"

namespace tracker::list_command {

namespace {

// Also the width of reports written to a text file, and the room for the columns a new design
// starts with; the printer's width comes from its pitch instead.
constexpr std::size_t screen_width = 80;
constexpr int design_name_capacity = 30;
constexpr int fields_capacity = 70;

// The order must match the choices of the "To" row in open_reports, whose chosen index is cast
// straight to this type.
enum class Destination { screen, printer, text_file };

// The choices of a row, each with what it stands for.
template <typename Value>
struct Offers {
    // The two lists run in parallel: the form shows the names, and the index it gives back picks
    // the value. Filling them through add alone keeps them the same length.
    std::vector<std::string> names;
    std::vector<Value> values;

    void add(std::string name, Value value) {
        names.push_back(std::move(name));
        values.push_back(std::move(value));
    }
};

// The position of the entries matters to open_reports, which sets the starting choice by index.
// With a design, index 0 is its own filter; without one, index 0 is the current filter and 1 is
// none. Saved filters come last, so their number does not shift these.
Offers<FilterSpec> filter_offers(const std::optional<ReportDesign>& design,
                                 const ViewSettings& view) {
    Offers<FilterSpec> offers;
    if (design) {
        offers.add("the report's own", design->filter);
    }
    offers.add(is_empty(view.filter) ? "the current one (every task)" : "the current one",
               view.filter);
    offers.add("none (every task)", FilterSpec{});
    for (const SavedFilter& saved : view.saved.entries()) {
        offers.add("saved: " + saved.name, saved.filter);
    }
    return offers;
}

// The report's own order is the design's, or the one each ready-made report
// keeps (nothing given).
Offers<std::optional<SortSpec>> sort_offers(const std::optional<ReportDesign>& design,
                                            const ViewSettings& view, bool current_first) {
    Offers<std::optional<SortSpec>> offers;
    const std::optional<SortSpec> own = design ? std::optional(design->sort) : std::nullopt;
    // The form starts on index 0, so whichever order is added first is the default: the current
    // sort for the list as it stands, the report's own for the rest.
    if (current_first) {
        offers.add("the current sort", view.sort);
    }
    offers.add("the report's own", own);
    if (!current_first) {
        offers.add("the current sort", view.sort);
    }
    return offers;
}

// Lets the fields be typed with spaces after the commas: "due:8, text:50" is read as
// "due:8,text:50".
std::string without_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

}  // namespace

// Collects the answers step by step, then builds the report once and sends the same pages to the
// chosen place. Leaving any question returns before a report is made. The screen is repainted
// ahead of each step to remove what the previous one drew.
void open_reports(ListScreen& screen) {
    // The menu's answer refers to a design by its index in this list, so the same list must serve
    // for the menu and for the lookup below.
    const std::vector<ReportDesign> designs = read_report_designs(screen.store());
    screen.repaint();
    const auto entry = choose_report(screen.console(), screen.palette(), designs);
    if (!entry) {
        return;
    }
    if (entry->kind == ReportEntry::Kind::new_design) {
        design_report(screen);
        return;
    }
    std::optional<ReportDesign> design;
    if (entry->kind == ReportEntry::Kind::design) {
        design = designs[entry->design];
    }
    // The menu entry's `ready` value means something here only when no design was picked, hence
    // the test of `design` first.
    const bool the_list = !design && entry->ready == ReadyReport::list;
    const std::string title = design     ? design->name
                              : the_list ? std::string("The list as it stands")
                                         : std::string(report_title(entry->ready));

    // The list as it stands keeps the list's filter and order; the others
    // start from their own.
    const Offers<FilterSpec> filters = filter_offers(design, screen.view());
    const Offers<std::optional<SortSpec>> sorts = sort_offers(design, screen.view(), the_list);
    const std::string printer = screen.settings().printer;
    // The rows are read back by position below: 0 notes, 1 filter, 2 sort, 3 destination. A row
    // put in between would shift those indexes. A ready-made report other than the list starts on
    // filter index 1, none, so that the list's current filter does not narrow it unasked.
    std::vector<ChoiceRow> rows = {
        {"Notes", {"without notes", "with notes"}, design && design->with_notes ? 1u : 0u},
        {"Filter", filters.names, design || the_list ? 0u : 1u},
        {"Sort", sorts.names, 0},
        {"To",
         {"the screen",
          "the printer, " + printer + " at " + std::to_string(screen.settings().printer_pitch) +
              " to the inch",
          "a text file"},
         0},
    };
    screen.repaint();
    if (!run_choice_form(screen.console(), screen.palette(), title, rows)) {
        return;
    }
    ReportRequest request;
    request.report = entry->ready;
    request.with_notes = rows[0].chosen == 1;
    request.filter = filters.values[rows[1].chosen];
    request.sort = sorts.values[rows[2].chosen];
    // The form's choices go into this local copy, for this run alone; the design kept in the task
    // file is not changed. The copy into the request comes last, so that it carries them.
    if (design) {
        design->with_notes = request.with_notes;
        design->filter = request.filter;
        design->sort = request.sort.value_or(design->sort);
        request.design = design;
    }
    // The default period runs from 30 days back up to today: on 31 March it starts on 1 March. It
    // is set for every report but asked about just for the finished tasks.
    request.finished_from = add_days(screen.today(), -30);
    request.finished_to = screen.today();
    if (!design && entry->ready == ReadyReport::finished) {
        // The pairs hold pointers into the request, so each date read is stored there directly and
        // also supplies the text its prompt starts with.
        for (const auto& [prompt, date] : {std::pair{"Finished from:", &request.finished_from},
                                           std::pair{"Finished to:", &request.finished_to}}) {
            screen.repaint();
            const auto typed =
                ask_text(screen.console(), screen.palette(), screen.message_row(), prompt,
                         format_date(*date, screen.date_format()), 12, screen.field_state());
            if (!typed) {
                return;
            }
            const auto read = parse_date(*typed, screen.today(), screen.date_format());
            // A date that cannot be read ends the whole command with a hint; it is not asked for
            // again.
            if (!read) {
                screen.tell(date_hint(screen.date_format()));
                return;
            }
            *date = *read;
        }
        // The two dates may be typed in either order; the report gets the earlier one first.
        if (request.finished_to < request.finished_from) {
            std::swap(request.finished_from, request.finished_to);
        }
    }
    const auto destination = static_cast<Destination>(rows[3].chosen);
    std::string file_name;
    if (destination == Destination::text_file) {
        screen.repaint();
        // The name typed is kept in the screen's names, so the next report offers it again.
        const auto typed = ask_file_name(
            screen.console(), screen.palette(), screen.message_row(),
            "Write the report to the file:", screen.names().report_file, screen.field_state());
        if (!typed) {
            return;
        }
        file_name = *typed;
    }

    // Must be settled before the body is made, as the body is laid out to this width and the page
    // heading uses the same one.
    request.width = destination == Destination::printer
                        ? line_width_at(screen.settings().printer_pitch)
                        : screen_width;
    const ReportBody body =
        make_report(screen.store(), request, ReportContext{screen.today(), screen.date_format()});
    const PageHeading heading{screen.store().path().filename().string(), screen.today(),
                              screen.date_format(), request.width};
    const std::string pages = paged_report(body, heading);
    switch (destination) {
        case Destination::screen:
            show_report_pages(screen.console(), screen.palette(),
                              std::string(release_name) + "  " + body.title, pages);
            return;
        case Destination::text_file:
            // A value here is the reason for the failure; an empty result means the file was
            // written.
            if (const auto failure = save_report(file_name, pages)) {
                screen.tell("Not written: " + *failure);
            } else {
                screen.tell("The report is written to " + file_name);
            }
            return;
        case Destination::printer: {
            // LPT1, LPT2 and PRN go to the spooler with the pitch; any other
            // name is a file the printer's output is kept in.
            const auto failure = console::is_printer_name(screen.settings().printer.c_str())
                                     ? print_report(pages, screen.settings().printer_pitch,
                                                    screen.console().cancel_watch())
                                     : save_report(screen.settings().printer, pages);
            screen.tell(failure ? "Not printed: " + *failure : "The report went to " + printer);
            return;
        }
    }
}

// Asks for the name, fields, sort, filter and notes in turn, working on a copy. The task file is
// written once, at the end, so leaving any step before the notes question changes nothing.
void design_report(ListScreen& screen) {
    std::vector<std::string> names;
    for (const ReportDesign& design : read_report_designs(screen.store())) {
        names.push_back(design.name);
    }
    screen.repaint();
    // The existing names are offered as choices, so that picking one edits that design and typing
    // a new one starts another.
    const auto name =
        ask_answer(screen.console(), screen.palette(), screen.message_row(),
                   "Name of the report:", "", design_name_capacity, screen.field_state(), names);
    // The prompt insists on a name, but it gives an empty one when the input has ended, and a
    // design must not be saved under that.
    if (!name || name->empty()) {
        return;
    }
    // A design not found starts from what the list shows now: its columns fitted to 80, its sort
    // and its filter, without notes.
    ReportDesign design =
        find_report_design(screen.store(), *name)
            .value_or(ReportDesign{*name, list_columns(screen.date_format(), screen_width),
                                   screen.view().sort, screen.view().filter, false});
    design.name = *name;

    screen.repaint();
    // Drawn once, outside the prompt. It stays in view because a prompt without choices repaints
    // just its own row.
    draw_window(screen.console(), 17, 4, 22, 75, screen.palette().window, "Fields of the report");
    write_text(screen.console(), 18, 6,
               "Each field as name:width, in the report's order, commas between.",
               screen.palette().window);
    write_text(screen.console(), 19, 6,
               "Fields: priority, due, done, category, text, days (overdue),",
               screen.palette().window);
    write_text(screen.console(), 20, 6,
               "notes. The last field goes on over as many lines as it needs.",
               screen.palette().window);
    write_text(screen.console(), 21, 6, "Such as: priority:3,due:8,category:10,text:50",
               screen.palette().window);
    const auto fields =
        ask_text(screen.console(), screen.palette(), screen.message_row(),
                 "Fields:", columns_to_text(design.columns), fields_capacity, screen.field_state());
    if (!fields) {
        return;
    }
    const auto columns = columns_from_text(without_spaces(*fields));
    // As with a bad date, text that does not parse ends the command with a hint, and the design
    // stays as it was stored.
    if (!columns) {
        screen.tell(
            "Fields as name:width, such as due:8,text:50 (priority due done category text "
            "days notes)");
        return;
    }
    design.columns = *columns;

    screen.repaint();
    const auto sort = run_sort_form(screen.console(), screen.palette(), design.sort);
    if (!sort) {
        return;
    }
    design.sort = *sort;
    const std::vector<std::string> categories = screen.store().categories();
    screen.repaint();
    const auto filter = run_filter_form(
        FilterFormSetting{screen.console(), screen.palette(), screen.today(), screen.date_format(),
                          categories, screen.view().saved, screen.field_state()},
        design.filter);
    if (!filter) {
        return;
    }
    design.filter = normalized(*filter);
    screen.repaint();
    // Esc does not abandon the design here: like Enter it means no, and the design is still saved.
    // The design's present setting is the answer only when the input has ended.
    design.with_notes = ask_yes_no(screen.console(), screen.palette(), screen.message_row(),
                                   "Notes under each task?", design.with_notes);
    save_report_design(screen.store(), design);
    screen.tell("The report " + design.name + " is saved: F8 lists it");
}

}  // namespace tracker::list_command
