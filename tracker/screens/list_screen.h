#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/forms/text_field.h"
#include "console/keys/double_click.h"
#include "tracker/dates/date.h"
#include "tracker/screens/commands.h"
#include "tracker/screens/list_drawing.h"
#include "tracker/screens/palette.h"
#include "tracker/screens/view_rows.h"
#include "tracker/settings/settings.h"
#include "tracker/store/task_store.h"
#include "tracker/sync/sync_settings.h"
#include "tracker/view/view_settings.h"

namespace tracker {

// The list of tasks, as the program shows it when it starts: the controller
// of the selection and of the task file's changes. It reads the keys and the
// mouse and hands them to the commands (list_commands.h), keeps the window of
// rows on the screen in step with the file, and has the list drawn
// (list_drawing.h). It runs until the user quits or the input ends, then
// ends the program through the console.
class ListScreen {
public:
    static constexpr int first_list_row = ListLayout::first_list_row;

    // The screens take their colours and date format from `settings`; a
    // change made in the Settings menu is written to `settings_file`.
    ListScreen(console::Console& console, std::unique_ptr<TaskStore> store, Date today,
               Settings settings = {}, std::optional<std::string> settings_file = {});

    void run();

    // What the commands work with.
    console::Console& console() { return console_; }
    TaskStore& store() { return *store_; }
    Date today() const { return today_; }
    const Settings& settings() const { return settings_; }
    DateFormat date_format() const { return settings_.date_format; }
    const Palette& palette() const { return palette_; }
    console::FieldState& field_state() { return field_state_; }  // for every field
    const ViewSettings& view() const { return view_; }
    ListLayout layout() const { return ListLayout{console_.rows()}; }
    int list_rows() const { return layout().list_rows(); }
    int message_row() const { return layout().message_row(); }

    // The names last typed in the file prompts, offered again.
    struct Names {
        std::string previous_file;  // the task file open before this one, for Alt-F
        std::string report_file;
        std::string exchange_file;
    };
    Names& names() { return names_; }

    // A message for the message row until the next key.
    void tell(std::string message) { message_ = std::move(message); }
    const std::string& message() const { return message_; }
    // Draws the list as it stands, under the window or question to come.
    void repaint();
    // A yes or no on the message row; no unless the user says yes.
    bool ask(const std::string& question);

    // The selection: the task it is on, if any, and moving it.
    const Task* selected_task() const;
    std::optional<TaskId> selected_id() const;
    void move_selection(int rows);
    void select_first() { select_index(0); }
    void select_last() { select_index(count_ == 0 ? 0 : count_ - 1); }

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
    // Reads the list afresh, the selection on the kept task when it is
    // listed, else where it was.
    void reload(std::optional<TaskId> keep);
    // Stores an edit; tells of a conflict and shows the other program's version.
    void store_change(const Task& before, const Task& after);
    // Shows the other program's version of the task, or that it is gone.
    void tell_conflict(const Task& before);

    // Shows the list in this order and under this filter, kept in the task
    // file; the selection stays on its task when the task is still listed.
    void apply_view(const SortSpec& sort, const FilterSpec& filter);
    // Keeps the saved filters in the task file.
    void keep_saved_filters(const SavedFilters& saved);
    // Takes the changed settings, keeps them in the file and shows them.
    void use_settings(const Settings& changed);
    // Shows another task file from its first task; the one shown so far is closed.
    void use_file(std::unique_ptr<TaskStore> store);
    // The task file's sync settings, and that a sync has just run.
    SyncSettings sync_settings();
    void synced() { last_sync_ = std::chrono::steady_clock::now(); }
    void quit() { quitting_ = true; }
    // How many tasks are counted between looks for a key while a count
    // runs after the list is shown (a test sets few, so that keys come
    // between the parts of a small count).
    void count_in_slices_of(std::size_t tasks) { count_slice_ = tasks; }

private:
    // The next key, or the end of a wait: the timed sync is run when due,
    // and damage the day's check finds is told at once.
    console::Event next_event();
    void act_on(console::Key key);
    void act_on_mouse(const console::Mouse& mouse);
    void perform(const Command& command);
    // How long until the timed sync is due; nothing when none is set.
    std::optional<std::chrono::milliseconds> until_timed_sync();
    void reload_if_changed();
    // The selection on the kept task when it is listed, else where it was.
    void keep_selection(std::optional<TaskId> keep);
    // The list in a new order or under a new filter, from its top, the
    // selection on the kept task when it is listed: its row counted only
    // after the list is shown (settle_selection()) unless it is near an end.
    void show_new_view(std::optional<TaskId> keep);
    // Counted: the rows numbered afresh, the selection on its task.
    void settle_selection();
    void take_renumbering(std::ptrdiff_t shift);
    void select_index(std::size_t index);
    void read_view();

    console::Console& console_;
    std::unique_ptr<TaskStore> store_;
    Date today_;
    Settings settings_;
    std::optional<std::string> settings_file_;
    Palette palette_;
    // Only the tasks on the screen are read: a file of 100,000 tasks is
    // never held whole.
    std::vector<Task> window_;
    ViewSettings view_;
    // The list in the view's order, a window of it read at a time.
    ViewRows rows_;
    std::size_t count_ =
        0;  // the list's length, or while it is counted a length past any row shown
    std::size_t count_slice_ = 8192;  // ids counted through between looks for a key
    TaskCounts counts_;
    std::size_t selected_ = 0;
    std::size_t top_ = 0;  // the first task shown
    int window_rows_ = 0;  // the list rows `window_` was read for
    std::int64_t seen_version_ = 0;
    std::string message_;
    Names names_;
    console::FieldState field_state_;
    console::DoubleClick clicks_;
    bool quitting_ = false;
    bool housekeeping_told_ = false;  // the day's check has ended and its finding is shown
    std::chrono::steady_clock::time_point last_sync_ = std::chrono::steady_clock::now();
};

}  // namespace tracker
