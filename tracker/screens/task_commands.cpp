// The list screen's commands on the selected task and the tasks of the
// file: add, edit, done, priority, delete, undo, notes, renaming a category.

#include <algorithm>

#include "tracker/repeat/series.h"
#include "tracker/rules/task_operations.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/notes_window.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"
#include "tracker/screens/task_form.h"

namespace tracker::list_command {

namespace {

FormSetting form_setting(ListScreen& screen, const std::vector<std::string>& categories) {
    return FormSetting{screen.console(),     screen.palette(), screen.today(),
                       screen.date_format(), categories,       screen.field_state()};
}

// Stores an edit of the task form; a done date typed for a repeating task
// finishes its occurrence due (`occurrence_kept` when one was kept).
ChangeOutcome store_edit(TaskStore& store, const Task& before, const Task& typed,
                         bool& occurrence_kept) {
    // Only an open repeating task with a due date that is now given a done date takes the long
    // way; a task already done, or without a due date, is stored as an ordinary edit.
    if (before.is_done() || !typed.is_done() || !typed.repeats() || !typed.due) {
        return store.change(before, typed);
    }
    // A done date typed for a repeating task finishes the occurrence due.
    Task edited = typed;
    // The done date belongs to the occurrence, not to the series, so it is taken off the task and
    // handed to complete_occurrence on its own.
    edited.done.reset();
    const FinishedOccurrence completion = complete_occurrence(edited, *typed.done);
    // No occurrence comes back when this was the last of the series; there is then one task to
    // store, and occurrence_kept stays as it was.
    if (!completion.occurrence) {
        return store.change(before, completion.series);
    }
    const ChangeOutcome outcome =
        store.complete_occurrence(before, completion.series, *completion.occurrence);
    occurrence_kept = outcome == ChangeOutcome::stored;
    return outcome;
}

// A repeating task's occurrence now due finished today: kept as a done task
// of its own, the task moved on to its next due date; one step of undo.
void complete_occurrence_of(ListScreen& screen, const Task& task) {
    const FinishedOccurrence completion = complete_occurrence(task, screen.today());
    if (!completion.occurrence) {
        screen.store_change(task, completion.series);
        // store_change may have put its own message on the row; it is kept rather than covered by
        // word of success.
        if (screen.message().empty()) {
            screen.tell("The last of the series is done");
        }
        return;
    }
    if (screen.store().complete_occurrence(task, completion.series, *completion.occurrence) ==
        ChangeOutcome::conflict) {
        screen.tell_conflict(task);
        return;
    }
    screen.reload(task.id);
    // The due date is read without a test: when an occurrence is kept, the series must have a next
    // date.
    screen.tell("Done; next due " +
                format_day_and_date(*completion.series.due, screen.date_format()) +
                " (U takes it back)");
}

// Deleting a repeating task: this occurrence, or the whole series.
void delete_from_series(ListScreen& screen, const Task& task) {
    screen.repaint();
    const auto answer = ask_letter(screen.console(), screen.palette(), screen.message_row(),
                                   "Delete \"" + std::string(within_columns(task.text, 30)) +
                                       "\": T this one, W the whole series (Esc neither)",
                                   "TW");
    if (!answer) {
        return;
    }
    // `moved` is empty in two cases: W was chosen, or T was chosen with no later occurrence to
    // move to. Both fall through to the removal below, which looks at the answer again to choose
    // between remove and remove_series.
    const auto moved = *answer == 'T' ? skip_occurrence(task, screen.today()) : std::nullopt;
    if (moved) {
        screen.store_change(task, *moved);
        if (screen.message().empty()) {
            screen.tell("Left out; next due " +
                        format_day_and_date(*moved->due, screen.date_format()));
        }
        return;
    }
    // The last one goes alone, its finished occurrences kept as done tasks;
    // the whole series takes them along.
    const ChangeOutcome outcome =
        *answer == 'T' ? screen.store().remove(task) : screen.store().remove_series(task);
    if (outcome == ChangeOutcome::conflict) {
        screen.tell_conflict(task);
        return;
    }
    screen.reload(std::nullopt);
}

void change_priority(ListScreen& screen, int step) {
    const Task* selected = screen.selected_task();
    if (selected == nullptr) {
        return;
    }
    const Task before = *selected;
    // The mark is taken before the store is written, and show_own_change gets it together with the
    // task as it was before the change.
    const ListScreen::FileMark mark = screen.mark_file();
    const auto outcome = step_priority(screen.store(), before, step);
    // The outcome is optional: an empty one is neither equal to conflict nor true, so then nothing
    // is told or redrawn.
    if (outcome == ChangeOutcome::conflict) {
        screen.tell_conflict(before);
    } else if (outcome) {
        screen.show_own_change(mark, before, before.id, before.id);
    }
}

}  // namespace

void add_task(ListScreen& screen) {
    Task task;
    if (const Task* selected = screen.selected_task()) {
        task.category = selected->category;
    }
    const std::vector<std::string> categories = screen.store().categories();
    screen.repaint();
    ListScreen::FileMark mark;
    std::optional<Task> added;
    // The callback's answer decides what the form does: nothing closes it, a string keeps it open
    // and is shown as its message. `added` is set only after a successful add, so it stays empty
    // when the user leaves.
    run_task_form(form_setting(screen, categories), task, "Add a task",
                  [&](const Task& typed) -> std::optional<std::string> {
                      try {
                          mark = screen.mark_file();
                          added = screen.store().add(typed);
                          return std::nullopt;
                      } catch (const StoreError& error) {
                          return std::string("Not stored: ") + error.what();
                      }
                  });
    if (added) {
        screen.show_own_change(mark, std::nullopt, added->id, added->id);
    }
}

// The form stays open over a conflict or a failed store, with what was
// typed: Enter again stores it over the other program's version (as a new
// task where that program removed it).
void edit_task(ListScreen& screen) {
    const Task* selected = screen.selected_task();
    if (selected == nullptr) {
        return;
    }
    // Two copies with different duties: `shown` stays as the list had it, while `before` is the
    // version the store checks against and moves on after a conflict.
    const Task shown = *selected;
    Task before = shown;
    bool removed = false;
    TaskStore& store = screen.store();
    const std::vector<std::string> categories = store.categories();
    screen.repaint();
    ListScreen::FileMark mark;
    std::optional<Task> stored;
    bool occurrence_kept = false;
    run_task_form(
        form_setting(screen, categories), before, "Edit the task",
        [&](const Task& typed) -> std::optional<std::string> {
            try {
                mark = screen.mark_file();
                if (removed) {
                    stored = store.add(typed);
                    return std::nullopt;
                }
                if (store_edit(store, before, typed, occurrence_kept) == ChangeOutcome::stored) {
                    stored = typed;
                    return std::nullopt;
                }
                if (const auto current = store.task(before.id)) {
                    // Taking the current version as `before` is what lets the next Enter through.
                    // If, say, the list showed version 4 and the file now holds 5, the first Enter
                    // conflicts and the second is checked against 5. The form works on its own
                    // copy of the task, so the typed values do not change with it.
                    before = *current;
                    return std::string("Changed meanwhile elsewhere: Enter stores yours over it");
                }
                removed = true;
                return std::string("Removed meanwhile elsewhere: Enter stores yours as new");
            } catch (const StoreError& error) {
                return std::string("Not stored: ") + error.what();
            }
        });
    // After a task added anew or an occurrence kept, more has changed than the one edited task, so
    // the list is read again; in the first case stored->id is that of the added task. A plain edit
    // is shown as an own change instead.
    if (stored && (removed || occurrence_kept)) {
        screen.reload(stored->id);
    } else if (stored) {
        screen.show_own_change(mark, before, before.id, before.id);
    } else if (before.version != shown.version || removed) {
        // Nothing was stored, but a conflict showed that the list is out of date, so it is read
        // again even though the user left.
        screen.reload(shown.id);
    }
}

void open_notes(ListScreen& screen) {
    const Task* selected = screen.selected_task();
    if (selected == nullptr) {
        return;
    }
    NotesWindow window(screen.console(), screen.store(), *selected, screen.settings(),
                       screen.palette(), nullptr);
    const Task after = window.run();
    screen.reload(after.id);
}

void toggle_done(ListScreen& screen) {
    const Task* selected = screen.selected_task();
    if (selected == nullptr) {
        return;
    }
    // An open repeating task moves on to its next date rather than being marked done itself; one
    // that is done already, or has no due date, is toggled like the others.
    if (!selected->is_done() && selected->repeats() && selected->due) {
        complete_occurrence_of(screen, *selected);
        return;
    }
    const Task before = *selected;
    const ListScreen::FileMark mark = screen.mark_file();
    if (tracker::toggle_done(screen.store(), before, screen.today()) == ChangeOutcome::conflict) {
        screen.tell_conflict(before);
        return;
    }
    screen.show_own_change(mark, before, before.id, before.id);
}

void raise_priority(ListScreen& screen) {
    // A smaller number is more urgent, 1 being "do it now" in the task form, so raising steps
    // down.
    change_priority(screen, -1);
}

void lower_priority(ListScreen& screen) {
    change_priority(screen, +1);
}

void delete_task(ListScreen& screen) {
    const Task* selected = screen.selected_task();
    if (selected == nullptr) {
        return;
    }
    const Task task = *selected;
    // Only an open repeating task brings up the choice between one occurrence and the series; a
    // done one is removed alone.
    if (task.repeats() && !task.is_done()) {
        delete_from_series(screen, task);
        return;
    }
    if (!screen.ask("Delete \"" + std::string(within_columns(task.text, 40)) + "\"?")) {
        return;
    }
    const ListScreen::FileMark mark = screen.mark_file();
    if (screen.store().remove(task) == ChangeOutcome::conflict) {
        screen.tell_conflict(task);
        return;
    }
    screen.show_own_change(mark, task, task.id, std::nullopt);
}

void undo(ListScreen& screen) {
    // What the undo takes back, read before it is gone.
    const std::string step = screen.store().next_undo();
    switch (undo_last_change(screen.store())) {
        case UndoResult::nothing:
            screen.tell("Nothing to undo");
            return;
        case UndoResult::conflict:
            screen.tell("Another program changed the task since: nothing was undone");
            // Goes on to the reload, unlike `nothing`: the other program's change may not be in
            // the list yet.
            break;
        case UndoResult::undone:
            screen.tell("Undone: " + step);
            break;
    }
    screen.reload(screen.selected_id());
}

void rename_category(ListScreen& screen) {
    const Task* selected = screen.selected_task();
    const std::string current = selected ? selected->category : std::string();
    TaskStore& store = screen.store();
    screen.repaint();
    const auto from = ask_answer(
        screen.console(), screen.palette(), screen.message_row(), "Rename the category:", current,
        static_cast<int>(max_category_length), screen.field_state(), store.categories());
    if (!from || from->empty()) {
        return;
    }
    // Read again after the question, as the file may have changed while the user typed.
    const std::vector<std::string> in_use = store.categories();
    const auto found = std::find_if(in_use.begin(), in_use.end(),
                                    [&](const std::string& c) { return same_category(c, *from); });
    if (found == in_use.end()) {
        screen.tell("No task has the category " + *from);
        return;
    }
    screen.repaint();
    // From here on the stored spelling in *found is used, not what was typed; it points into
    // in_use, which must live until the rename is done.
    const auto to = ask_text(screen.console(), screen.palette(), screen.message_row(),
                             "Rename " + *found + " to:", *found,
                             static_cast<int>(max_category_length), screen.field_state());
    if (!to) {
        return;
    }
    // An empty answer is not stopped here; the rename's own message says what came of it, and the
    // list is read again in any case.
    screen.tell(tracker::rename_category(store, *found, *to).message);
    screen.reload(screen.selected_id());
}

}  // namespace tracker::list_command
