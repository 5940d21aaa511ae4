/*
 * Runs the list screen: the loop takes an event, a command acts on the store or the view, and the
 * next pass paints the result. rows_ orders and counts the tasks, while window_ holds just those
 * on the screen, from top_ on. After a change rows_ is brought up to date first, then count_ and
 * counts_ are taken from it, and select_index places the selection and reads window_ again.
 * seen_version_ is the file version the rows stand for; comparing it with the store's tells when
 * they are out of date.
 */
#include "tracker/screens/list_screen.h"

#include <algorithm>
#include <utility>

#include "console/modal_loop.h"
#include "tracker/rules/task_operations.h"
#include "tracker/screens/commands.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/program_runs.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

ListScreen::ListScreen(console::Console& console, std::unique_ptr<TaskStore> store, Date today,
                       Settings settings, std::optional<std::string> settings_file)
    : console_(console),
      store_(std::move(store)),
      today_(today),
      settings_(std::move(settings)),
      settings_file_(std::move(settings_file)),
      palette_(palette_for(attributes_in_use(settings_))) {
    console_.want_mouse(settings_.mouse);
    seen_version_ = store_->data_version();
    // The view comes before the rows, which are sorted and filtered by it.
    read_view();
    reload(std::nullopt);
}

void ListScreen::read_view() {
    view_ = read_view_settings(*store_);
}

void ListScreen::run() {
    if (sync_settings().on_open) {
        list_command::synchronize_now(*this);
    }
    // Under a form or a menu, the list is laid out again for a new size.
    const console::OpenWindow list(console_, [this] {
        if (window_rows_ != list_rows()) {
            select_index(selected_);
        }
        repaint();
    });
    while (!quitting_) {
        reload_if_changed();
        list.paint();
        const console::Event event = next_event();
        if (console_.input_ended()) {
            break;
        }
        if (event.kind == console::Event::Kind::mouse) {
            // The message goes only when a key or the mouse is used; an event that merely timed
            // out repaints the list with the message still there.
            message_.clear();
            act_on_mouse(event.mouse);
        } else if (event.is_key()) {
            message_.clear();
            act_on(event.key);
        }
    }
    if (sync_settings().on_close) {
        list_command::synchronize_now(*this);
    }
    const int message_row = this->message_row();
    clear_row(console_, message_row, console_.screen().cell(message_row, 0).attribute);
    console_.set_cursor(message_row, 0);
    console_.terminate();
}

// Waits in one of three ways: not at all while rows are being counted, for a limited time while
// housekeeping or a timed sync is pending, else until something happens. A timed-out event sends
// run round its loop, which repaints.
console::Event ListScreen::next_event() {
    if (rows_.unsettled()) {
        // What must be counted is counted a slice at a time while no key
        // waits, the list shown meanwhile and now and then with the count so
        // far; a key is acted on at once, the count going on after it.
        constexpr auto show_again = std::chrono::milliseconds{100};
        const auto shown = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - shown < show_again) {
            const console::Event event = console_.read_event_within(std::chrono::milliseconds{0});
            if (event.kind != console::Event::Kind::time_out || console_.input_ended()) {
                return event;
            }
            if (rows_.count_on(count_slice_)) {
                settle_selection();
                break;
            }
        }
        return console::Event::timed_out();
    }
    // While the day's check and backup run beside, keys are waited for a
    // little at a time, so that damage the check finds is told at once.
    constexpr std::chrono::milliseconds look_again{100};
    // The flag is set before the damage is looked at, so the finished check is reported once and
    // the short waits end.
    if (!housekeeping_told_ && store_->housekeeping_finished()) {
        housekeeping_told_ = true;
        if (const auto damage = store_->damage_found()) {
            message_ = *damage;
            return console::Event::timed_out();
        }
    }
    std::optional<std::chrono::milliseconds> wait = until_timed_sync();
    // The shorter wait wins: a sync due in 5 seconds still means waking after 100 ms until
    // housekeeping is done.
    if (!housekeeping_told_) {
        wait = std::min(wait.value_or(look_again), look_again);
    }
    if (!wait) {
        return console_.read_event();
    }
    const console::Event event = console_.read_event_within(*wait);
    if (event.kind == console::Event::Kind::time_out && !console_.input_ended()) {
        // The time is asked for again because the wait may have been only the short one: after 100
        // ms of a 5 second wait, the sync is not yet due.
        if (const auto sync_due = until_timed_sync(); sync_due && sync_due->count() == 0) {
            list_command::synchronize_now(*this);
        }
    }
    return event;
}

void ListScreen::act_on(console::Key key) {
    if (const auto slot = program_slot(key)) {
        list_command::run_program(*this, *slot);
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
        // A store failure in a command ends that command, not the program: the reason goes to the
        // message row and the list is read again from the file.
        message_ = error.what();
        reload(selected_id());
    }
}

void ListScreen::repaint() {
    draw_list(console_,
              ListPicture{store_->path().filename().string(), today_, settings_.date_format,
                          palette_, view_, counts_, rows_.known_size(), rows_.size_counted(),
                          window_, top_, selected_, message_});
}

bool ListScreen::ask(const std::string& question) {
    repaint();
    return ask_yes_no(console_, palette_, message_row(), question, false);
}

void ListScreen::reload_if_changed() {
    const std::int64_t version = store_->data_version();
    if (version != seen_version_) {
        seen_version_ = version;
        reload(selected_id());
    }
}

void ListScreen::reload(std::optional<TaskId> keep) {
    // The version is read before the rows. A change landing between the two then leaves a newer
    // version for reload_if_changed to notice; read afterwards, it would be taken as already seen.
    seen_version_ = store_->data_version();
    rows_.start(*store_, seen_version_, view_.sort, view_.filter, today_, keep);
    count_ = rows_.size();
    counts_ = rows_.counts();
    keep_selection(keep);
}

void ListScreen::keep_selection(std::optional<TaskId> keep) {
    // The kept task, else the nearest of the tasks shown after the selection,
    // then before it, that is still listed: the window is read from its place
    // in the index, however far down the list.
    std::vector<TaskId> candidates;
    if (keep) {
        candidates.push_back(*keep);
    }
    // selected_, top_ and window_ still describe the old list here. With A to E on the screen and
    // B kept, the candidates are B, C, D, E, A; if none is listed, the old index stays and
    // select_index brings it within the list.
    const std::size_t place = selected_ - top_;
    if (place < window_.size()) {
        for (std::size_t after = place + 1; after < window_.size(); ++after) {
            candidates.push_back(window_[after].id);
        }
        for (std::size_t before = place; before-- > 0;) {
            candidates.push_back(window_[before].id);
        }
    }
    const auto reach = static_cast<std::size_t>(list_rows());
    for (const TaskId candidate : candidates) {
        if (const auto index = rows_.index_near(candidate, reach)) {
            selected_ = *index;
            break;
        }
    }
    select_index(selected_);
}

void ListScreen::show_new_view(std::optional<TaskId> keep) {
    seen_version_ = store_->data_version();
    rows_.start(*store_, seen_version_, view_.sort, view_.filter, today_, keep);
    count_ = rows_.size();
    counts_ = rows_.counts();
    // Unlike keep_selection, this tries no neighbours: if the kept task is not found in the new
    // view, the selection goes to the first row.
    selected_ = 0;
    top_ = 0;
    if (keep) {
        if (const auto index = rows_.index_near(*keep, static_cast<std::size_t>(list_rows()))) {
            selected_ = *index;
        }
    }
    select_index(selected_);
}

void ListScreen::settle_selection() {
    take_renumbering(rows_.settle());
    select_index(selected_);
}

void ListScreen::take_renumbering(std::ptrdiff_t shift) {
    // Both numbers move by the same shift, so the selected task keeps its row on the screen: with
    // a shift of -3, selected 10 and top 5 become 7 and 2.
    selected_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(selected_) + shift);
    top_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(top_) + shift);
}

// To be called before the store is written, so that show_own_change can compare the versions and
// commits from before and after.
ListScreen::FileMark ListScreen::mark_file() {
    return FileMark{store_->data_version(), store_->commits_made()};
}

void ListScreen::show_own_change(const FileMark& mark, const std::optional<Task>& was, TaskId id,
                                 std::optional<TaskId> keep) {
    const std::int64_t version = store_->data_version();
    // The rows must have been current at the mark, and each version step since must be a commit of
    // our own. From version 7 to 8 with one commit made, the change is ours alone; from 7 to 9
    // with one commit, it is not.
    if (mark.version != seen_version_ ||
        version - mark.version != store_->commits_made() - mark.commits) {
        reload(keep);  // another program's change came in between: read afresh
        return;
    }
    const std::optional<Task> now = store_->task(id);
    rows_.apply(mark.version, version, counts_after_change(counts_, was, now, today_), keep);
    seen_version_ = version;
    count_ = rows_.size();
    counts_ = rows_.counts();
    keep_selection(keep);
}

void ListScreen::select_index(std::size_t index) {
    const auto rows = static_cast<std::size_t>(list_rows());
    window_rows_ = list_rows();
    // While the list is counted, a window read may meet the list's end or
    // top and number the rows afresh: the selection is placed again then.
    for (int placing = 0; placing < 3; ++placing) {
        count_ = rows_.size();
        // An index past the end falls on the last task, and an empty list gives 0, so callers may
        // pass an index too large. With 20 rows and 100 tasks, going from top 0 to index 25 makes
        // top 6; the line after the scrolling then leaves no blank rows below a list long enough
        // to fill the screen.
        selected_ = count_ == 0 ? 0 : std::min(index, count_ - 1);
        if (selected_ < top_) {
            top_ = selected_;
        } else if (selected_ >= top_ + rows) {
            top_ = selected_ - rows + 1;
        }
        top_ = count_ <= rows ? 0 : std::min(top_, count_ - rows);
        window_ = rows_.rows(top_, rows);
        const std::size_t placed_size = count_;
        const std::ptrdiff_t shift = rows_.renumbered();
        count_ = rows_.size();
        if (shift == 0 && count_ == placed_size) {
            return;
        }
        take_renumbering(shift);
        // The next try follows the renumbered selection, not the index first asked for. The loop
        // stops after three tries even if the numbers still move.
        index = selected_;
    }
}

std::optional<TaskId> ListScreen::selected_id() const {
    const Task* task = selected_task();
    return task ? std::optional(task->id) : std::nullopt;
}

void ListScreen::move_selection(int rows) {
    const auto step = static_cast<std::size_t>(std::abs(rows));
    if (rows < 0) {
        // Only the upper end is tested here, where the unsigned subtraction would wrap;
        // select_index limits the lower one.
        select_index(selected_ > step ? selected_ - step : 0);
    } else {
        select_index(selected_ + step);
    }
}

// Null when the window holds no selected task, as with an empty list. The pointer leads into
// window_, so it must not be used after a reload or a move of the selection.
const Task* ListScreen::selected_task() const {
    const std::size_t place = selected_ - top_;
    return place < window_.size() ? &window_[place] : nullptr;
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
    // The reload may have selected a neighbour instead, so the id is compared as well as the
    // pointer.
    const Task* now = selected_task();
    if (now != nullptr && now->id == before.id) {
        message_ = "Another program changed this task: its version is shown, nothing was stored";
    } else {
        message_ = "Another program removed this task: nothing was stored";
    }
}

void ListScreen::use_file(std::unique_ptr<TaskStore> store) {
    rows_ = ViewRows();  // its count reads the store it was made on
    store_ = std::move(store);
    selected_ = 0;
    top_ = 0;
    // The new store has its own housekeeping, whose result is to be told afresh.
    housekeeping_told_ = false;
    read_view();
    reload(std::nullopt);
    message_ = store_->notice();
    if (sync_settings().on_open) {
        list_command::synchronize_now(*this);
    }
}

void ListScreen::apply_view(const SortSpec& sort, const FilterSpec& filter) {
    // The selected task and the file mark are both taken before anything is written; only a sort
    // or filter that differs is written.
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
    show_new_view(keep);
}

void ListScreen::keep_saved_filters(const SavedFilters& saved) {
    // Written first: if that throws, the filters held in view_ stay as they were.
    write_saved_filters(*store_, saved);
    view_.saved = saved;
}

}  // namespace tracker
