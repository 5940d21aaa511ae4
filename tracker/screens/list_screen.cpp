#include "tracker/screens/list_screen.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/files/file_names.h"
#include "console/files/folder_listing.h"
#include "console/modal_loop.h"
#include "tracker/repeat/series.h"
#include "tracker/rules/task_operations.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/commands.h"
#include "tracker/screens/filter_form.h"
#include "tracker/screens/filtered_top_row.h"
#include "tracker/screens/menu_bar.h"
#include "tracker/screens/notes_window.h"
#include "tracker/screens/program_runs.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/saved_filter_list.h"
#include "tracker/screens/screen_writer.h"
#include "tracker/screens/sort_form.h"
#include "tracker/screens/task_form.h"

namespace tracker {

namespace {

constexpr std::uint8_t separator = 0xC4;

}  // namespace

ListScreen::ListScreen(console::Console& console, std::unique_ptr<TaskStore> store, Date today,
                       Settings settings, std::optional<std::string> settings_file)
    : console_(console),
      store_(std::move(store)),
      today_(today),
      settings_(std::move(settings)),
      settings_file_(std::move(settings_file)),
      format_(settings_.date_format),
      palette_(palette_for(attributes_in_use(settings_))) {
    console_.want_mouse(settings_.mouse);
    seen_version_ = store_->data_version();
    read_view();
    reload(std::nullopt);
}

void ListScreen::read_view() {
    view_ = read_view_settings(*store_);
}

void ListScreen::run() {
    if (sync_settings().on_open) {
        synchronize_now();
    }
    // Under a form or a menu, the list is laid out again for a new size.
    const console::OpenWindow list(console_, [this] {
        if (window_rows_ != list_rows()) {
            select_index(selected_);
        }
        draw();
    });
    while (!quitting_) {
        reload_if_changed();
        list.paint();
        const console::Event event = next_event();
        if (console_.input_ended()) {
            break;
        }
        if (event.kind == console::Event::Kind::mouse) {
            message_.clear();
            act_on_mouse(event.mouse);
        } else if (event.is_key()) {
            message_.clear();
            act_on(event.key);
        }
    }
    if (sync_settings().on_close) {
        synchronize_now();
    }
    clear_row(console_, message_row(), console_.screen().cell(message_row(), 0).attribute);
    console_.set_cursor(message_row(), 0);
    console_.terminate();
}

console::Event ListScreen::next_event() {
    // While the day's check and backup run beside, keys are waited for a
    // little at a time, so that damage the check finds is told at once.
    constexpr std::chrono::milliseconds look_again{100};
    if (!housekeeping_told_ && store_->housekeeping_finished()) {
        housekeeping_told_ = true;
        if (const auto damage = store_->damage_found()) {
            message_ = *damage;
            return console::Event::timed_out();
        }
    }
    std::optional<std::chrono::milliseconds> wait = until_timed_sync();
    if (!housekeeping_told_) {
        wait = std::min(wait.value_or(look_again), look_again);
    }
    if (!wait) {
        return console_.read_event();
    }
    const console::Event event = console_.read_event_within(*wait);
    if (event.kind == console::Event::Kind::time_out && !console_.input_ended()) {
        if (const auto sync_due = until_timed_sync(); sync_due && sync_due->count() == 0) {
            synchronize_now();
        }
    }
    return event;
}

void ListScreen::act_on(console::Key key) {
    if (const auto slot = program_slot(key)) {
        run_program(*slot);
        return;
    }
    if (const Command* command = command_for(key)) {
        perform(*command);
    }
}

void ListScreen::perform(const Command& command) {
    try {
        command.run(*this);
    } catch (const StoreError& error) {
        message_ = error.what();
        reload(selected_id());
    }
}

void ListScreen::reload_if_changed() {
    const std::int64_t version = store_->data_version();
    if (version != seen_version_) {
        seen_version_ = version;
        reload(selected_id());
    }
}

void ListScreen::reload(std::optional<TaskId> keep) {
    seen_version_ = store_->data_version();
    rows_.compute(*store_, seen_version_, view_.sort, view_.filter, today_);
    count_ = rows_.size();
    counts_ = rows_.counts();
    keep_selection(keep);
}

void ListScreen::keep_selection(std::optional<TaskId> keep) {
    if (keep) {
        if (const auto index = rows_.index_of(*keep)) {
            selected_ = *index;
        }
    }
    select_index(selected_);
}

ListScreen::FileMark ListScreen::mark_file() {
    return FileMark{store_->data_version(), store_->commits_made()};
}

void ListScreen::show_own_change(const FileMark& mark, const std::optional<Task>& was, TaskId id,
                                 std::optional<TaskId> keep) {
    const std::int64_t version = store_->data_version();
    if (mark.version != seen_version_ ||
        version - mark.version != store_->commits_made() - mark.commits) {
        reload(keep);  // another program's change came in between: read afresh
        return;
    }
    const std::optional<Task> now = store_->task(id);
    rows_.apply(mark.version, version, counts_after_change(counts_, was, now, today_));
    seen_version_ = version;
    count_ = rows_.size();
    counts_ = rows_.counts();
    keep_selection(keep);
}

void ListScreen::select_index(std::size_t index) {
    selected_ = count_ == 0 ? 0 : std::min(index, count_ - 1);
    const auto rows = static_cast<std::size_t>(list_rows());
    if (selected_ < top_) {
        top_ = selected_;
    } else if (selected_ >= top_ + rows) {
        top_ = selected_ - rows + 1;
    }
    top_ = count_ <= rows ? 0 : std::min(top_, count_ - rows);
    window_rows_ = list_rows();
    window_ = rows_.rows(top_, rows);
}

std::optional<TaskId> ListScreen::selected_id() const {
    const Task* task = selected_task();
    return task ? std::optional(task->id) : std::nullopt;
}

void ListScreen::move_selection(int rows) {
    const auto step = static_cast<std::size_t>(std::abs(rows));
    if (rows < 0) {
        select_index(selected_ > step ? selected_ - step : 0);
    } else {
        select_index(selected_ + step);
    }
}

const Task* ListScreen::selected_task() const {
    const std::size_t place = selected_ - top_;
    return place < window_.size() ? &window_[place] : nullptr;
}

void ListScreen::draw() {
    const std::string name = store_->path().filename().string();
    const int width = console_.columns();
    write_text(console_, top_row, 0,
               is_empty(view_.filter)
                   ? tracker::top_row(name, today_, format_, counts_, width)
                   : filtered_top_row(name, today_, format_, counts_, count_, view_.filter,
                                      view_.saved, static_cast<std::size_t>(width)),
               palette_.top_row);
    for (const int row : {1, message_row()}) {
        console_.set_cursor(row, 0);
        console_.put_cell(separator, palette_.list, width);
    }
    write_text(console_, heads_row, 0, column_heads(ListColumns(format_), width), palette_.heads);
    for (int i = 0; i < list_rows(); ++i) {
        const auto place = static_cast<std::size_t>(i);
        const int row = first_list_row + i;
        if (place < window_.size()) {
            draw_task(row, window_[place], top_ + place == selected_);
        } else {
            clear_row(console_, row, palette_.list);
        }
    }
    if (!message_.empty()) {
        clear_row(console_, message_row(), palette_.message);
        write_text(console_, message_row(), 1,
                   fitted(message_, static_cast<std::size_t>(console_.columns() - 2)),
                   palette_.message);
    }
    clear_row(console_, key_line_row(), palette_.key_line);
    int column = 0;
    for (const console::KeyLabel& label : key_line()) {
        write_text(console_, key_line_row(), column, label.key_name, palette_.key_name);
        column += static_cast<int>(label.key_name.size()) + 1;
        write_text(console_, key_line_row(), column, label.label, palette_.key_line);
        column += static_cast<int>(label.label.size()) + 1;
    }
    const int cursor_row =
        first_list_row + static_cast<int>(selected_ >= top_ ? selected_ - top_ : 0);
    console_.set_cursor(cursor_row, 0);
}

void ListScreen::draw_task(int row, const Task& task, bool selected) {
    std::uint8_t attribute = task.is_done() ? palette_.done : palette_.list;
    if (selected) {
        attribute = palette_.selected;
    }
    if (is_due_today(task, today_)) {
        attribute |= blink_bit;
    }
    const std::string text = task_row(task, today_, format_, console_.columns());
    write_text(console_, row, 0, text, attribute);
    if (!selected && is_overdue(task, today_)) {
        const ListColumns columns(format_);
        const std::size_t mark = text.find('!', static_cast<std::size_t>(columns.due));
        if (mark < static_cast<std::size_t>(columns.done)) {
            write_text(console_, row, static_cast<int>(mark), "!", palette_.overdue);
        }
    }
}

bool ListScreen::ask(const std::string& question) {
    draw();
    return ask_yes_no(console_, palette_, message_row(), question, false);
}

void ListScreen::show_help() {
    std::vector<std::string> lines;
    for (const Command& command : list_commands()) {
        if (!command.help.empty()) {
            std::string line(command.key_name);
            line.resize(8, ' ');
            lines.push_back(line + std::string(command.help));
        }
    }
    lines.push_back("Alt-1 .. Alt-9, Alt-0, Alt--, Alt-=: the Programs menu's entries");
    lines.push_back("Esc     leave a menu or window");
    draw();
    show_lines(console_, palette_, "Keys of the task list", lines);
}

void ListScreen::add_task() {
    Task task;
    if (const Task* selected = selected_task()) {
        task.category = selected->category;
    }
    const std::vector<std::string> categories = store_->categories();
    draw();
    FileMark mark;
    std::optional<Task> added;
    run_task_form(FormSetting{console_, palette_, today_, format_, categories, field_state_}, task,
                  "Add a task", [&](const Task& typed) -> std::optional<std::string> {
                      try {
                          mark = mark_file();
                          added = store_->add(typed);
                          return std::nullopt;
                      } catch (const StoreError& error) {
                          return std::string("Not stored: ") + error.what();
                      }
                  });
    if (added) {
        show_own_change(mark, std::nullopt, added->id, added->id);
    }
}

// The form stays open over a conflict or a failed store, with what was
// typed: Enter again stores it over the other program's version (as a new
// task where that program removed it).
void ListScreen::edit_task() {
    const Task* selected = selected_task();
    if (selected == nullptr) {
        return;
    }
    const Task shown = *selected;
    Task before = shown;
    bool removed = false;
    const std::vector<std::string> categories = store_->categories();
    draw();
    FileMark mark;
    std::optional<Task> stored;
    bool occurrence_kept = false;
    run_task_form(
        FormSetting{console_, palette_, today_, format_, categories, field_state_}, before,
        "Edit the task", [&](const Task& typed) -> std::optional<std::string> {
            try {
                mark = mark_file();
                if (removed) {
                    stored = store_->add(typed);
                    return std::nullopt;
                }
                if (store_edit(before, typed, occurrence_kept) == ChangeOutcome::stored) {
                    stored = typed;
                    return std::nullopt;
                }
                if (const auto current = store_->task(before.id)) {
                    before = *current;
                    return std::string("Changed meanwhile elsewhere: Enter stores yours over it");
                }
                removed = true;
                return std::string("Removed meanwhile elsewhere: Enter stores yours as new");
            } catch (const StoreError& error) {
                return std::string("Not stored: ") + error.what();
            }
        });
    if (stored && (removed || occurrence_kept)) {
        reload(stored->id);
    } else if (stored) {
        show_own_change(mark, before, before.id, before.id);
    } else if (before.version != shown.version || removed) {
        reload(shown.id);
    }
}

ChangeOutcome ListScreen::store_edit(const Task& before, const Task& typed, bool& occurrence_kept) {
    if (before.is_done() || !typed.is_done() || !typed.repeats() || !typed.due) {
        return store_->change(before, typed);
    }
    // A done date typed for a repeating task finishes the occurrence due.
    Task edited = typed;
    edited.done.reset();
    const FinishedOccurrence completion = complete_occurrence(edited, *typed.done);
    if (!completion.occurrence) {
        return store_->change(before, completion.series);
    }
    const ChangeOutcome outcome =
        store_->complete_occurrence(before, completion.series, *completion.occurrence);
    occurrence_kept = outcome == ChangeOutcome::stored;
    return outcome;
}

void ListScreen::open_notes() {
    const Task* selected = selected_task();
    if (selected == nullptr) {
        return;
    }
    NotesWindow window(console_, *store_, *selected, settings_, palette_, nullptr);
    const Task after = window.run();
    reload(after.id);
}

void ListScreen::toggle_done() {
    const Task* selected = selected_task();
    if (selected == nullptr) {
        return;
    }
    if (!selected->is_done() && selected->repeats() && selected->due) {
        complete_occurrence_of(*selected, *selected, today_);
        return;
    }
    const Task before = *selected;
    const FileMark mark = mark_file();
    if (tracker::toggle_done(*store_, before, today_) == ChangeOutcome::conflict) {
        tell_conflict(before);
        return;
    }
    show_own_change(mark, before, before.id, before.id);
}

void ListScreen::complete_occurrence_of(const Task& task, const Task& edited, Date done) {
    const FinishedOccurrence completion = complete_occurrence(edited, done);
    if (!completion.occurrence) {
        store_change(task, completion.series);
        if (message_.empty()) {
            message_ = "The last of the series is done";
        }
        return;
    }
    if (store_->complete_occurrence(task, completion.series, *completion.occurrence) ==
        ChangeOutcome::conflict) {
        tell_conflict(task);
        return;
    }
    reload(task.id);
    message_ = "Done; next due " + format_day_and_date(*completion.series.due, format_) +
               " (U takes it back)";
}

void ListScreen::change_priority(int step) {
    const Task* selected = selected_task();
    if (selected == nullptr) {
        return;
    }
    const Task before = *selected;
    const FileMark mark = mark_file();
    const auto outcome = step_priority(*store_, before, step);
    if (outcome == ChangeOutcome::conflict) {
        tell_conflict(before);
    } else if (outcome) {
        show_own_change(mark, before, before.id, before.id);
    }
}

void ListScreen::delete_task() {
    const Task* selected = selected_task();
    if (selected == nullptr) {
        return;
    }
    const Task task = *selected;
    if (task.repeats() && !task.is_done()) {
        delete_from_series(task);
        return;
    }
    if (!ask("Delete \"" + std::string(within_columns(task.text, 40)) + "\"?")) {
        return;
    }
    const FileMark mark = mark_file();
    if (store_->remove(task) == ChangeOutcome::conflict) {
        tell_conflict(task);
        return;
    }
    show_own_change(mark, task, task.id, std::nullopt);
}

void ListScreen::delete_from_series(const Task& task) {
    draw();
    const auto answer = ask_letter(console_, palette_, message_row(),
                                   "Delete \"" + std::string(within_columns(task.text, 30)) +
                                       "\": T this one, W the whole series (Esc neither)",
                                   "TW");
    if (!answer) {
        return;
    }
    const auto moved = *answer == 'T' ? skip_occurrence(task, today_) : std::nullopt;
    if (moved) {
        store_change(task, *moved);
        if (message_.empty()) {
            message_ = "Left out; next due " + format_day_and_date(*moved->due, format_);
        }
        return;
    }
    // The last one goes alone, its finished occurrences kept as done tasks;
    // the whole series takes them along.
    const ChangeOutcome outcome =
        *answer == 'T' ? store_->remove(task) : store_->remove_series(task);
    if (outcome == ChangeOutcome::conflict) {
        tell_conflict(task);
        return;
    }
    reload(std::nullopt);
}

void ListScreen::undo() {
    // What the undo takes back, read before it is gone.
    const std::string step = store_->next_undo();
    switch (undo_last_change(*store_)) {
        case UndoResult::nothing:
            message_ = "Nothing to undo";
            return;
        case UndoResult::conflict:
            message_ = "Another program changed the task since: nothing was undone";
            break;
        case UndoResult::undone:
            message_ = "Undone: " + step;
            break;
    }
    reload(selected_id());
}

void ListScreen::store_change(const Task& before, const Task& after) {
    const FileMark mark = mark_file();
    if (store_->change(before, after) == ChangeOutcome::conflict) {
        tell_conflict(before);
        return;
    }
    show_own_change(mark, before, before.id, before.id);
}

void ListScreen::tell_conflict(const Task& before) {
    reload(before.id);
    const Task* now = selected_task();
    if (now != nullptr && now->id == before.id) {
        message_ = "Another program changed this task: its version is shown, nothing was stored";
    } else {
        message_ = "Another program removed this task: nothing was stored";
    }
}

void ListScreen::rename_category() {
    const Task* selected = selected_task();
    const std::string current = selected ? selected->category : std::string();
    draw();
    const auto from =
        ask_answer(console_, palette_, message_row(), "Rename the category:", current,
                   static_cast<int>(max_category_length), field_state_, store_->categories());
    if (!from || from->empty()) {
        return;
    }
    const std::vector<std::string> in_use = store_->categories();
    const auto found = std::find_if(in_use.begin(), in_use.end(),
                                    [&](const std::string& c) { return same_category(c, *from); });
    if (found == in_use.end()) {
        message_ = "No task has the category " + *from;
        return;
    }
    draw();
    const auto to = ask_text(console_, palette_, message_row(), "Rename " + *found + " to:", *found,
                             static_cast<int>(max_category_length), field_state_);
    if (!to) {
        return;
    }
    message_ = tracker::rename_category(*store_, *found, *to).message;
    reload(selected_id());
}

void ListScreen::open_other_file() {
    const std::filesystem::path current = store_->path();
    const std::filesystem::path folder = current.parent_path();
    const std::vector<std::string> offered =
        console::files_with_extension(folder.empty() ? "." : folder, ".tsk");
    draw();
    // The file used before this one is offered first: Alt-F, Enter goes back to it.
    std::string typed = previous_file_;
    const auto name = ask_file_name(console_, palette_, message_row(), "Open the task file:", typed,
                                    field_state_, offered, folder.string());
    if (!name) {
        return;
    }
    std::filesystem::path path(*name);
    if (path.is_relative()) {
        path = folder / path;
    }
    if (!console::file_exists(path.string())) {
        draw();
        if (!ask_yes_no(console_, palette_, message_row(),
                        "There is no " + path.string() + ". Make a new task file?", false)) {
            message_ = "No task file was made";
            return;
        }
    }
    try {
        store_ = TaskStore::open_for_screen(path, today_);
    } catch (const StoreError& error) {
        message_ = error.what();
        return;
    }
    previous_file_ = current.parent_path() == path.parent_path() ? current.filename().string()
                                                                 : current.string();
    selected_ = 0;
    top_ = 0;
    rows_ = ViewRows();
    housekeeping_told_ = false;
    read_view();
    reload(std::nullopt);
    message_ = store_->notice();
    if (sync_settings().on_open) {
        synchronize_now();
    }
}

namespace {

template <std::size_t slot>
void run_program_in(ListScreen& screen) {
    screen.run_program(slot);
}

template <std::size_t... slots>
constexpr std::array<void (*)(ListScreen&), sizeof...(slots)> program_runners(
    std::index_sequence<slots...>) {
    return {&run_program_in<slots>...};
}

constexpr auto program_runner = program_runners(std::make_index_sequence<max_programs>());

}  // namespace

// The menus hold the commands and the program menu's entries as they stand.
void ListScreen::open_menu(Menu first) {
    std::vector<Command> commands(list_commands().begin(), list_commands().end());
    std::vector<std::string> labels;
    labels.reserve(max_programs);
    for (std::size_t slot = 0; slot < max_programs; ++slot) {
        const ProgramEntry& entry = settings_.programs[slot];
        if (entry.unused()) {
            continue;
        }
        labels.push_back(std::string("&") + program_letters[slot] + " " +
                         (entry.label.empty() ? entry.command : entry.label).substr(0, 40));
        commands.push_back(Command{CommandKey{}, program_key_names[slot], Menu::programs,
                                   labels.back(), "", program_runner[slot]});
    }
    draw();
    if (const Command* command = run_menu_bar(console_, palette_, commands, first)) {
        command->run(*this);
    }
}

void ListScreen::apply_view(const SortSpec& sort, const FilterSpec& filter) {
    const std::optional<TaskId> keep = selected_id();
    const FileMark mark = mark_file();
    if (!(sort == view_.sort)) {
        write_sort(*store_, sort);
        view_.sort = sort;
    }
    if (!(filter == view_.filter)) {
        write_filter(*store_, filter);
        view_.filter = filter;
    }
    // The settings written change no task: what is held of the tasks stays.
    const std::int64_t version = store_->data_version();
    if (mark.version == seen_version_ &&
        version - mark.version == store_->commits_made() - mark.commits) {
        rows_.pass(mark.version, version);
        seen_version_ = version;
    }
    selected_ = 0;
    top_ = 0;
    reload(keep);
}

void ListScreen::sort_list() {
    draw();
    if (const auto sort = run_sort_form(console_, palette_, view_.sort)) {
        apply_view(*sort, view_.filter);
    }
}

void ListScreen::filter_list() {
    const std::vector<std::string> categories = store_->categories();
    draw();
    const auto filter = run_filter_form(FilterFormSetting{console_, palette_, today_, format_,
                                                          categories, view_.saved, field_state_},
                                        view_.filter);
    if (filter) {
        apply_view(view_.sort, normalized(*filter));
    }
}

void ListScreen::show_all_tasks() {
    apply_view(view_.sort, FilterSpec{});
}

void ListScreen::save_filter() {
    if (is_empty(view_.filter)) {
        message_ = "Every task is shown: set a filter (F6) before saving it";
        return;
    }
    if (const SavedFilter* entry = view_.saved.find(view_.filter)) {
        message_ = "This filter is saved as " + entry->name + ": F6 " + entry->key;
        return;
    }
    const std::optional<char> key = view_.saved.free_key();
    if (!key) {
        message_ = std::string(refusal_message(SavedFilterRefusal::full));
        return;
    }
    draw();
    const auto name = ask_text(console_, palette_, message_row(), "Save the filter as:", "",
                               static_cast<int>(max_filter_name_length), field_state_);
    if (!name) {
        return;
    }
    if (const auto refusal = view_.saved.save(*key, *name, view_.filter)) {
        message_ = std::string(refusal_message(*refusal));
        return;
    }
    write_saved_filters(*store_, view_.saved);
    message_ = "Saved as " + *name + ": F6 " + *key + " calls it back";
}

void ListScreen::rename_saved_filter() {
    draw();
    const auto key = choose_saved_filter(console_, palette_, view_.saved, "Rename");
    if (!key) {
        message_ = view_.saved.entries().empty() ? "No filters are saved" : "";
        return;
    }
    draw();
    const auto name =
        ask_text(console_, palette_, message_row(), "New name:", view_.saved.find(*key)->name,
                 static_cast<int>(max_filter_name_length), field_state_);
    if (!name) {
        return;
    }
    if (const auto refusal = view_.saved.rename(*key, *name)) {
        message_ = std::string(refusal_message(*refusal));
        return;
    }
    write_saved_filters(*store_, view_.saved);
}

void ListScreen::delete_saved_filter() {
    draw();
    const auto key = choose_saved_filter(console_, palette_, view_.saved, "Delete");
    if (!key) {
        message_ = view_.saved.entries().empty() ? "No filters are saved" : "";
        return;
    }
    const std::string name = view_.saved.find(*key)->name;
    if (!ask("Delete the saved filter \"" + name + "\"?")) {
        return;
    }
    view_.saved.remove(*key);
    write_saved_filters(*store_, view_.saved);
    message_ = "The saved filter " + name + " is deleted";
}

}  // namespace tracker
