// The list screen's commands on the list's order and filter, and on the
// filters saved in the task file.

#include "tracker/screens/filter_form.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/saved_filter_list.h"
#include "tracker/screens/sort_form.h"

namespace tracker::list_command {

// Changes the order only. When the form gives no order back, the view stays as it was; otherwise
// the new order goes in with the current filter, since apply_view takes both at once.
void sort_list(ListScreen& screen) {
    screen.repaint();
    if (const auto sort = run_sort_form(screen.console(), screen.palette(), screen.view().sort)) {
        screen.apply_view(*sort, screen.view().filter);
    }
}

void filter_list(ListScreen& screen) {
    const std::vector<std::string> categories = screen.store().categories();
    screen.repaint();
    const auto filter = run_filter_form(
        FilterFormSetting{screen.console(), screen.palette(), screen.today(), screen.date_format(),
                          categories, screen.view().saved, screen.field_state()},
        screen.view().filter);
    if (filter) {
        // Normalized before it reaches the view, because save_filter later looks up and stores the
        // filter it finds there.
        screen.apply_view(screen.view().sort, normalized(*filter));
    }
}

// A default FilterSpec replaces the filter, while the current order is passed back unchanged.
void show_all_tasks(ListScreen& screen) {
    screen.apply_view(screen.view().sort, FilterSpec{});
}

// The three checks come before the question, so that no name is asked for when there is nothing to
// save, the filter already has a key, or no key is free.
void save_filter(ListScreen& screen) {
    const ViewSettings& view = screen.view();
    if (is_empty(view.filter)) {
        screen.tell("Every task is shown: set a filter (F6) before saving it");
        return;
    }
    // Looked up by the filter itself, not by name: a second name for the same filter is turned
    // down here. With name Work and key '3' the message ends "Work: F6 3".
    if (const SavedFilter* entry = view.saved.find(view.filter)) {
        screen.tell("This filter is saved as " + entry->name + ": F6 " + entry->key);
        return;
    }
    const std::optional<char> key = view.saved.free_key();
    if (!key) {
        screen.tell(std::string(refusal_message(SavedFilterRefusal::full)));
        return;
    }
    screen.repaint();
    const auto name = ask_text(screen.console(), screen.palette(), screen.message_row(),
                               "Save the filter as:", "", static_cast<int>(max_filter_name_length),
                               screen.field_state());
    if (!name) {
        return;
    }
    // Changed in a copy, so a refused name leaves the screen's own set untouched; only
    // keep_saved_filters hands the new set over.
    SavedFilters saved = view.saved;
    if (const auto refusal = saved.save(*key, *name, view.filter)) {
        screen.tell(std::string(refusal_message(*refusal)));
        return;
    }
    screen.keep_saved_filters(saved);
    screen.tell("Saved as " + *name + ": F6 " + *key + " calls it back");
}

void rename_saved_filter(ListScreen& screen) {
    screen.repaint();
    SavedFilters saved = screen.view().saved;
    const auto key = choose_saved_filter(screen.console(), screen.palette(), saved, "Rename");
    if (!key) {
        // No key comes back for an empty set, but also when there are filters and none was chosen;
        // the message is then empty.
        screen.tell(saved.entries().empty() ? "No filters are saved" : "");
        return;
    }
    screen.repaint();
    const auto name = ask_text(screen.console(), screen.palette(), screen.message_row(),
                               "New name:", saved.find(*key)->name,
                               static_cast<int>(max_filter_name_length), screen.field_state());
    if (!name) {
        return;
    }
    if (const auto refusal = saved.rename(*key, *name)) {
        screen.tell(std::string(refusal_message(*refusal)));
        return;
    }
    screen.keep_saved_filters(saved);
}

void delete_saved_filter(ListScreen& screen) {
    screen.repaint();
    SavedFilters saved = screen.view().saved;
    const auto key = choose_saved_filter(screen.console(), screen.palette(), saved, "Delete");
    if (!key) {
        screen.tell(saved.entries().empty() ? "No filters are saved" : "");
        return;
    }
    // Copied out before remove takes the entry away, as the closing message still needs the name.
    const std::string name = saved.find(*key)->name;
    if (!screen.ask("Delete the saved filter \"" + name + "\"?")) {
        return;
    }
    saved.remove(*key);
    screen.keep_saved_filters(saved);
    screen.tell("The saved filter " + name + " is deleted");
}

}  // namespace tracker::list_command
