#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/forms/text_field.h"
#include "console/keys/double_click.h"
#include "tracker/dates/date.h"
#include "tracker/screens/commands.h"
#include "tracker/screens/list_view.h"
#include "tracker/screens/palette.h"
#include "tracker/screens/view_rows.h"
#include "tracker/settings/settings.h"
#include "tracker/store/task_store.h"
#include "tracker/sync/sync_settings.h"
#include "tracker/view/view_settings.h"

namespace tracker {

// The list of tasks, as the program shows it when it starts: the top row,
// the column heads, the tasks, the message row and the key line. It runs
// until the user quits or the input ends, then ends the program through the
// console.
class ListScreen {
public:
    static constexpr int top_row = 0;
    static constexpr int heads_row = 2;
    static constexpr int first_list_row = 3;
    // The list takes every row the window has between the heads and the
    // lower separator: 20 at 25 rows, and at 24 one of them gives way.
    int list_rows() const { return console_.rows() - 5; }
    int message_row() const { return console_.rows() - 2; }  // the lower separator, or a message
    int key_line_row() const { return console_.rows() - 1; }

    // The screens take their colours and date format from `settings`; a
    // change made in the Settings menu is written to `settings_file`.
    ListScreen(console::Console& console, std::unique_ptr<TaskStore> store, Date today,
               Settings settings = {}, std::optional<std::string> settings_file = {});

    void run();
    // A message for the message row until the next key.
    void tell(std::string message) { message_ = std::move(message); }

    // The commands of the list, as the command table calls them.
    void show_help();
    void add_task();
    void edit_task();
    void toggle_done();
    void open_notes();
    void change_priority(int step);  // -1 raises (towards 1), +1 lowers
    void delete_task();
    void undo();
    void rename_category();
    void open_other_file();
    void import_file();
    void export_file();
    // Syncs the task file with its server now; the result on the message row.
    void synchronize_now();
    void open_menu(Menu first = Menu::file);
    void sort_list();
    void filter_list();
    void show_all_tasks();
    void save_filter();
    void rename_saved_filter();
    void delete_saved_filter();
    // Reports.
    void open_reports();
    void design_report();
    // Running other programs.
    void run_command();
    void run_program(std::size_t slot);
    void set_up_program();
    // The Settings menu.
    void choose_colours();
    void choose_own_colour();
    void choose_printer();
    void choose_date_format();
    void choose_mouse();
    void quit() { quitting_ = true; }
    void move_selection(int rows);
    void select_first() { select_index(0); }
    void select_last() { select_index(count_ == 0 ? 0 : count_ - 1); }

    // The tasks on the screen, and the selected one's place in the whole list.
    const std::vector<Task>& shown_tasks() const { return window_; }
    std::size_t selected() const { return selected_; }
    const TaskStore& store() const { return *store_; }
    const ViewSettings& view() const { return view_; }

private:
    // The next key, or the end of a wait: the timed sync is run when due,
    // and damage the day's check finds is told at once.
    console::Event next_event();
    void act_on(console::Key key);
    void act_on_mouse(const console::Mouse& mouse);
    void perform(const Command& command);
    SyncSettings sync_settings();
    // How long until the timed sync is due; nothing when none is set.
    std::optional<std::chrono::milliseconds> until_timed_sync();
    void draw();
    void draw_task(int row, const Task& task, bool selected);
    void reload_if_changed();
    void reload(std::optional<TaskId> keep);
    // The selection on the kept task when it is listed, else where it was.
    void keep_selection(std::optional<TaskId> keep);
    // Where the task file stood: its data version and this program's commits.
    struct FileMark {
        std::int64_t version = 0;
        std::int64_t commits = 0;
    };
    FileMark mark_file();
    // Shows this program's change of one task (`was` as it stood before,
    // none for a new one), made since `mark`: only that task is read again
    // when the file changed by nothing else meanwhile.
    void show_own_change(const FileMark& mark, const std::optional<Task>& was, TaskId id,
                         std::optional<TaskId> keep);
    void select_index(std::size_t index);
    std::optional<TaskId> selected_id() const;
    const Task* selected_task() const;
    // Stores an edit; tells of a conflict and shows the other program's version.
    void store_change(const Task& before, const Task& after);
    // A repeating task's occurrence now due finished on `done`: kept as a
    // done task of its own, the task (as `edited`) moved on to its next due
    // date; one step of undo.
    void complete_occurrence_of(const Task& task, const Task& edited, Date done);
    // Stores an edit of the task form; a done date typed for a repeating task
    // finishes its occurrence due (`occurrence_kept` when one was kept).
    ChangeOutcome store_edit(const Task& before, const Task& typed, bool& occurrence_kept);
    // Deleting a repeating task: this occurrence, or the whole series.
    void delete_from_series(const Task& task);
    void tell_conflict(const Task& before);
    bool ask(const std::string& question);
    // Shows the list in this order and under this filter, kept in the task
    // file; the selection stays on its task when the task is still listed.
    void apply_view(const SortSpec& sort, const FilterSpec& filter);
    void read_view();
    void hand_over(const console::ProgramRun& run, const std::string& name);
    std::optional<std::string> ask_setting(std::string_view prompt, std::string_view key,
                                           int capacity);
    // Takes the changed settings, keeps them in the file and shows them.
    void use_settings(const Settings& changed);

    console::Console& console_;
    std::unique_ptr<TaskStore> store_;
    Date today_;
    Settings settings_;
    std::optional<std::string> settings_file_;
    DateFormat format_;
    Palette palette_;
    // Only the tasks on the screen are read: a file of 100,000 tasks is
    // never held whole.
    std::vector<Task> window_;
    ViewSettings view_;
    // The list in the view's order, a window of it read at a time.
    ViewRows rows_;
    std::size_t count_ = 0;
    TaskCounts counts_;
    std::size_t selected_ = 0;
    std::size_t top_ = 0;  // the first task shown
    int window_rows_ = 0;  // the list rows `window_` was read for
    std::int64_t seen_version_ = 0;
    std::string message_;
    std::string previous_file_;  // the task file open before this one, for Alt-F
    std::string last_report_file_;
    std::string last_exchange_file_;
    console::FieldState field_state_;  // insert or overtype and the cut text, for every field
    console::DoubleClick clicks_;
    bool quitting_ = false;
    bool housekeeping_told_ = false;  // the day's check has ended and its finding is shown
    std::chrono::steady_clock::time_point last_sync_ = std::chrono::steady_clock::now();
};

}  // namespace tracker
