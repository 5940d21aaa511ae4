#pragma once

#include <cstddef>

#include "tracker/screens/commands.h"

namespace tracker {

class ListScreen;

// The list screen's commands, each a function over the screen, defined in
// the file of its kind; the command table (commands.cpp) calls them.
namespace list_command {

// task_commands.cpp: the selected task and the tasks of the file.
void add_task(ListScreen& screen);
void edit_task(ListScreen& screen);
void toggle_done(ListScreen& screen);
void raise_priority(ListScreen& screen);
void lower_priority(ListScreen& screen);
void delete_task(ListScreen& screen);
void undo(ListScreen& screen);
void open_notes(ListScreen& screen);
void rename_category(ListScreen& screen);

// view_commands.cpp: the list's order and filter, and the saved filters.
void sort_list(ListScreen& screen);
void filter_list(ListScreen& screen);
void show_all_tasks(ListScreen& screen);
void save_filter(ListScreen& screen);
void rename_saved_filter(ListScreen& screen);
void delete_saved_filter(ListScreen& screen);

// file_commands.cpp: the task file in use, the help, the menus, quitting.
void open_other_file(ListScreen& screen);
void show_help(ListScreen& screen);
void open_menu(ListScreen& screen, Menu first = Menu::file);
void quit(ListScreen& screen);

// exchange_commands.cpp: other programs' files.
void import_file(ListScreen& screen);
void export_file(ListScreen& screen);

// sync_command.cpp: the sync with the file's server, the result on the message row.
void synchronize_now(ListScreen& screen);

// report_command.cpp: the reports.
void open_reports(ListScreen& screen);
void design_report(ListScreen& screen);

// running_programs.cpp: other programs run from the list.
void run_command(ListScreen& screen);
void run_program(ListScreen& screen, std::size_t slot);
void set_up_program(ListScreen& screen);

// settings_screens.cpp: the Settings menu.
void choose_colours(ListScreen& screen);
void choose_own_colour(ListScreen& screen);
void choose_printer(ListScreen& screen);
void choose_date_format(ListScreen& screen);
void choose_mouse(ListScreen& screen);

}  // namespace list_command

}  // namespace tracker
