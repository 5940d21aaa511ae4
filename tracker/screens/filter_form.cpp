/*
 * Shows a window in which the user sets up a filter for the task list, and returns the filter, or
 * nothing when the window is left. The form works on a copy of the current filter: a modal loop
 * passes keys to act_on(), which changes the copy or one of three text fields, and a paint
 * callback draws the result. Typed text stays apart from the copy until Enter, when checked()
 * turns it into a phrase and dates. Categories are picked in a second modal window on top. A saved
 * filter's key, pressed first, skips all of this.
 */
#include "tracker/screens/filter_form.h"

#include <algorithm>
#include <array>

#include "console/forms/text_field.h"
#include "console/modal_loop.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/form_keys.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

// Screen rows and columns; the window's edges lie on the first four. The rows are packed tightly:
// seven saved rows from row 14 end on row 20, right above the message on row 21, the key line on
// row 22 and the border on row 23.
constexpr int window_top = 1;
constexpr int window_bottom = 23;
constexpr int window_left = 2;
constexpr int window_right = 77;
constexpr int label_column = 5;
constexpr int value_column = 21;
constexpr int saved_title_row = 13;
constexpr int first_saved_row = 14;
constexpr int saved_rows = 7;
constexpr int saved_column_width = 24;
constexpr int message_row = 21;
constexpr int keys_row = 22;
constexpr int date_capacity = 10;
constexpr int phrase_capacity = 40;
constexpr int choice_width = 16;

// The parts of the form, in the order the cursor goes through them.
enum class Part {
    // The values serve as indexes into places and as numbers that move() steps through. A new part
    // needs its entry at the same position in places, and part_count raised with it.
    categories,
    due,
    due_from,
    due_to,
    status,
    repeat,
    priority,
    bound,
    phrase,
    phrase_place,
    match_case
};
constexpr int part_count = 11;

// Where a part's value starts on the screen; its label goes on the same row at label_column.
struct PartPlace {
    std::string_view label;  // empty for a part that shares a row
    int row;
    int column;
};

// Indexed by Part. Two rows hold two parts each: the second date starts at column 21 + 10 + 5 =
// 36, which leaves room for "and" at 32, and the priority's bound at 21 + 16 + 8 = 45, with "than"
// at 38.
constexpr std::array<PartPlace, part_count> places = {{
    {"Categories", 3, value_column},
    {"Due", 4, value_column},
    {"  between", 5, value_column},
    {"", 5, value_column + date_capacity + 5},
    {"Finished", 6, value_column},
    {"Repeating", 7, value_column},
    {"Priority", 8, value_column},
    {"", 8, value_column + choice_width + 8},
    {"Word or phrase", 9, value_column},
    {"  look in", 10, value_column},
    {"  capitals", 11, value_column},
}};

const PartPlace& place_of(Part part) {
    return places[static_cast<std::size_t>(part)];
}

// Each list is indexed by the value of its enum, and its size is the number of choices that
// cycled() goes through. The names must therefore stand in the enum's order, one for each value.
constexpr std::array<std::string_view, 5> due_names = {"any date", "today", "this week",
                                                       "this month", "between dates"};
constexpr std::array<std::string_view, 3> status_names = {"both", "open only", "finished only"};
constexpr std::array<std::string_view, 3> repeat_names = {"both", "repeating", "not repeating"};
constexpr std::array<std::string_view, 3> priority_names = {"any", "or higher", "or lower"};
constexpr std::array<std::string_view, 3> place_names = {"text or notes", "text", "notes"};
constexpr std::array<std::string_view, 2> case_names = {"ignored", "matched"};

// Steps through size values and wraps at both ends. The % of a negative number is negative or zero
// in C++, so a step back from 0 among 5 gives -1 first; adding 5 and taking % again makes it 4.
template <typename Enum, std::size_t size>
Enum cycled(Enum value, int step) {
    const int count = static_cast<int>(size);
    return static_cast<Enum>(((static_cast<int>(value) + step) % count + count) % count);
}

// The categories to choose from, ticked with Space; those of `chosen` no task
// has any more are listed too. The ones ticked after Enter; Esc: unchanged.
std::vector<std::string> pick_categories(console::Console& console, const Palette& palette,
                                         const std::vector<std::string>& in_use,
                                         const std::vector<std::string>& chosen) {
    std::vector<std::string> offered = in_use;
    // take() builds the answer from the offered categories alone, so a chosen one missing here
    // would silently drop out of the filter on Enter.
    for (const std::string& category : chosen) {
        if (std::none_of(offered.begin(), offered.end(),
                         [&](const std::string& c) { return same_category(c, category); })) {
            offered.push_back(normal_category(category));
        }
    }
    // Sorting has to come before the ticks are set, because ticked goes with offered by position.
    std::sort(offered.begin(), offered.end(), [](const std::string& a, const std::string& b) {
        return category_key(a) < category_key(b);
    });
    // Nothing on offer means that chosen is empty too, so no window is opened.
    if (offered.empty()) {
        return chosen;
    }
    std::vector<bool> ticked(offered.size());
    for (std::size_t i = 0; i < offered.size(); ++i) {
        ticked[i] = std::any_of(chosen.begin(), chosen.end(), [&](const std::string& category) {
            return same_category(category, offered[i]);
        });
    }
    constexpr int shown = 15;
    constexpr int left = 28;
    constexpr int right = 51;
    // The window fits its content up to 15 rows: four categories put the bottom border on row 4 +
    // 4 + 1 = 9. Longer lists scroll.
    const int rows = std::min(static_cast<int>(offered.size()), shown);
    const int top = 4;
    const int bottom = top + rows + 1;
    std::size_t current = 0;
    std::size_t first = 0;
    // Starts as the old choice and is changed by take() alone, so leaving with Esc returns what
    // came in.
    std::vector<std::string> result = chosen;
    const auto paint = [&] {
        draw_window(console, top, left, bottom, right, palette.window, "Categories");
        write_text(console, bottom, left + 2, " Space Enter Esc F1 ", palette.window);
        // Scrolls just far enough to keep the current row in view. With 15 rows and first at 0,
        // moving to index 15 makes first 15 - 15 + 1 = 1.
        first = std::min(first, current);
        if (current >= first + static_cast<std::size_t>(rows)) {
            first = current - static_cast<std::size_t>(rows) + 1;
        }
        for (int i = 0; i < rows; ++i) {
            const std::size_t index = first + static_cast<std::size_t>(i);
            const std::uint8_t attribute = index == current ? palette.selected : palette.window;
            console.set_cursor(top + 1 + i, left + 1);
            console.put_cell(' ', attribute, right - left - 1);
            write_text(console, top + 1 + i, left + 2,
                       std::string(ticked[index] ? "[x] " : "[ ] ") + offered[index], attribute);
        }
        // The text starts at left + 2 with a bracket, so the cursor comes to rest on the tick
        // itself.
        console.set_cursor(top + 1 + static_cast<int>(current - first), left + 3);
    };
    const FormHelp help{"Keys of the categories", [] {
                            return std::vector<std::string>{
                                "Up, Down   the category above or below",
                                "Space      tick or untick it",
                                "Enter      filter by the ticked categories",
                                "Esc        leave the choice as it was"};
                        }};
    // Collects the ticked categories in their sorted order. There is nothing to refuse, so it
    // returns true every time; no ticks give an empty list, which the form shows as "all".
    const auto take = [&] {
        result.clear();
        for (std::size_t i = 0; i < offered.size(); ++i) {
            if (ticked[i]) {
                result.push_back(offered[i]);
            }
        }
        return true;
    };
    const auto handle = [&](console::Key key) {
        // Ended input closes the window as Esc does, since no later key could close it.
        if (console.input_ended() || key.character == console::character::escape) {
            return console::Modal::close;
        }
        return on_form_key(console, palette, key, help, take, [&](console::Key other) {
            // The arrows count only when the key brings no character. They stop at the first and
            // last category, unlike move() in the form, which wraps.
            if (other.character == ' ') {
                ticked[current] = !ticked[current];
            } else if (other.character == 0 && other.scan_code == console::scan::up &&
                       current > 0) {
                --current;
            } else if (other.character == 0 && other.scan_code == console::scan::down &&
                       current + 1 < offered.size()) {
                ++current;
            }
        });
    };
    console::run_modal_on_keys(console, paint, handle, console::Box{top, left, bottom, right});
    return result;
}

// Keeps the form's state between keys: the working filter, the typed texts and the cursor's place.
// The setting is held by reference and must outlive the form, which run_filter_form ensures by
// using the form within a single call.
class FilterForm {
public:
    FilterForm(const FilterFormSetting& setting, const FilterSpec& current)
        : setting_(setting),
          console_(setting.console),
          palette_(setting.palette),
          filter_(normalized(current)) {
        // Only a filter between dates fills the two date fields; with any other choice of due date
        // they start empty.
        if (filter_.due == DueFilter::between) {
            from_ = format_date(filter_.due_from, setting.format);
            to_ = format_date(filter_.due_to, setting.format);
        }
        phrase_ = filter_.phrase;
    }

    // The result stays empty unless Enter passes checked() or a saved filter is called, so the
    // caller can tell leaving the form from taking a filter that lets everything through.
    std::optional<FilterSpec> run() {
        bool first_key = true;
        std::optional<FilterSpec> taken;
        const auto handle = [&](console::Key key) {
            if (console_.input_ended() || key.character == console::character::escape) {
                return console::Modal::close;
            }
            // Saved filters answer to the first key alone, so that their letters and digits can be
            // typed into the form afterwards. The range check keeps the cast to char exact. A
            // first key that belongs to no saved filter is handled like any other.
            if (first_key && key.character > 0 && key.character < 0x80) {
                if (const SavedFilter* entry =
                        setting_.saved.find(static_cast<char>(key.character))) {
                    taken = entry->filter;
                    return console::Modal::close;
                }
            }
            first_key = false;
            // When checked() refuses a date, the lambda returns false and taken stays empty; the
            // cursor and the message have then been set for the next painting.
            return on_form_key(
                console_, palette_, key, {"Keys of the filter form", help_lines},
                [&] {
                    taken = checked();
                    return taken.has_value();
                },
                [this](console::Key other) { act_on(other); });
        };
        // The frame has to be drawn before the parts: draw_parts() writes inside it, clears the
        // two rows at its foot and sets the cursor last.
        console::run_modal_on_keys(
            console_,
            [this] {
                draw_frame();
                draw_parts();
            },
            handle, console::Box{window_top, window_left, window_bottom, window_right});
        return taken;
    }

private:
    // Also tells the kinds of part apart: null means a choice, and the callers then change or draw
    // it as one.
    std::string* field_of(Part part) {
        switch (part) {
            case Part::due_from:
                return &from_;
            case Part::due_to:
                return &to_;
            case Part::phrase:
                return &phrase_;
            default:
                return nullptr;
        }
    }

    // The editor is made anew for each use. What lasts between keys is the string and, for the
    // current part, index_ and selected_: resume() puts them back here, and act_on() stores them
    // after an edit.
    console::TextField editor_for(Part part, std::string& field) {
        const PartPlace& place = place_of(part);
        const int capacity = part == Part::phrase ? phrase_capacity : date_capacity;
        console::TextField editor(console_, field,
                                  console::up_to_cells(static_cast<std::size_t>(capacity)),
                                  setting_.field_state, palette_.field,
                                  console::Position{place.row, place.column}, capacity);
        if (part == current_) {
            editor.resume(index_, selected_);
        }
        return editor;
    }

    // The order of the tests matters. Keys that move between parts come first, as they work
    // everywhere; a text field then takes whatever is left, so that a space, a digit or Left edits
    // its text and does not change a choice.
    void act_on(console::Key key) {
        const bool plain = key.character == 0;
        if (key.character == console::character::tab ||
            (plain && key.scan_code == console::scan::down)) {
            move(+1);
            return;
        }
        // Tab's scan code without a character is how a PC keyboard reports Shift-Tab.
        if ((plain && key.scan_code == console::scan::tab) ||
            (plain && key.scan_code == console::scan::up)) {
            move(-1);
            return;
        }
        // Reached only by keys that do not move, so the message on a wrong date stays while the
        // user goes from part to part.
        message_.clear();
        if (std::string* field = field_of(current_)) {
            console::TextField editor = editor_for(current_, *field);
            editor.edit(key);
            index_ = editor.index();
            selected_ = editor.selected();
            return;
        }
        if (current_ == Part::bound && key.character >= '1' && key.character <= '9') {
            filter_.priority_bound = static_cast<int>(key.character - '0');
            return;
        }
        if (current_ == Part::categories && plain && key.scan_code == console::scan::del) {
            filter_.categories.clear();
            return;
        }
        if (key.character == ' ' || (plain && key.scan_code == console::scan::right)) {
            change(+1);
        } else if (plain && key.scan_code == console::scan::left) {
            change(-1);
        }
    }

    // Adding part_count once is enough for steps of one: back from part 0 gives (0 - 1 + 11) % 11
    // = 10, the last. The cursor must be set anew because all text fields share index_ and
    // selected_; it goes behind the text, which is selected unless empty.
    void move(int step) {
        current_ = static_cast<Part>((static_cast<int>(current_) + step + part_count) % part_count);
        const std::string* field = field_of(current_);
        index_ = field ? field->size() : 0;
        selected_ = field && !field->empty();
    }

    void change(int step) {
        switch (current_) {
            case Part::categories:
                // The step plays no role here: Left opens the same window as Space and Right.
                filter_.categories =
                    pick_categories(console_, palette_, setting_.categories, filter_.categories);
                return;
            case Part::due:
                filter_.due = cycled<DueFilter, due_names.size()>(filter_.due, step);
                return;
            case Part::status:
                filter_.status = cycled<StatusFilter, status_names.size()>(filter_.status, step);
                return;
            case Part::repeat:
                filter_.repeat = cycled<RepeatFilter, repeat_names.size()>(filter_.repeat, step);
                return;
            case Part::priority:
                filter_.priority =
                    cycled<PriorityFilter, priority_names.size()>(filter_.priority, step);
                return;
            case Part::bound:
                // Keeps the bound within 1 to 9 by counting from 0 in between. Back from 1: (1 - 1
                // - 1 + 9) % 9 + 1 = 9; on from 9: (9 - 1 + 1 + 9) % 9 + 1 = 1.
                filter_.priority_bound = (filter_.priority_bound - 1 + step + 9) % 9 + 1;
                return;
            case Part::phrase_place:
                filter_.phrase_place =
                    cycled<PhrasePlace, place_names.size()>(filter_.phrase_place, step);
                return;
            case Part::match_case:
                filter_.match_case = !filter_.match_case;
                return;
            default:
                return;
        }
    }

    // The form as a filter, or nothing with the cursor on the date that does
    // not read as one and the message saying why.
    std::optional<FilterSpec> checked() {
        // Filled in on a copy, so that a refused date leaves the form's own filter untouched.
        FilterSpec filter = filter_;
        // NFC gives a letter with an accent the same characters whether it was typed as one or as
        // two.
        filter.phrase = in_nfc(phrase_);
        // The date fields are read for this choice only, so a wrong date left in them does not
        // hold up a filter by week or month.
        if (filter.due == DueFilter::between) {
            for (const Part part : {Part::due_from, Part::due_to}) {
                const std::string& field = part == Part::due_from ? from_ : to_;
                const auto date = parse_date(field, setting_.today, setting_.format);
                if (!date) {
                    // Puts the cursor where move() would on entering the field. The first date
                    // that fails ends the check, so "From" is reported before "To".
                    current_ = part;
                    index_ = field.size();
                    selected_ = !field.empty();
                    message_ = std::string(part == Part::due_from ? "From: " : "To: ") +
                               date_hint(setting_.format);
                    return std::nullopt;
                }
                (part == Part::due_from ? filter.due_from : filter.due_to) = *date;
            }
        }
        return normalized(filter);
    }

    // Covers the choices only; draw_parts() leaves the text fields to their editors, and they
    // would get an empty text here.
    std::string value_text(Part part) const {
        switch (part) {
            case Part::categories: {
                std::string text;
                for (const std::string& category : filter_.categories) {
                    text += (text.empty() ? "" : "/") + category;
                }
                return text.empty() ? "all" : text;
            }
            case Part::due:
                return std::string(due_names[static_cast<std::size_t>(filter_.due)]);
            case Part::status:
                return std::string(status_names[static_cast<std::size_t>(filter_.status)]);
            case Part::repeat:
                return std::string(repeat_names[static_cast<std::size_t>(filter_.repeat)]);
            case Part::priority:
                return std::string(priority_names[static_cast<std::size_t>(filter_.priority)]);
            case Part::bound:
                return std::to_string(filter_.priority_bound);
            case Part::phrase_place:
                return std::string(place_names[static_cast<std::size_t>(filter_.phrase_place)]);
            case Part::match_case:
                return std::string(case_names[filter_.match_case ? 1 : 0]);
            default:
                return {};
        }
    }

    // The cells a choice fills, beyond which its text is cut. The 40 for the categories end at
    // column 60, short of the hint that draw_frame() writes at 21 + 42 = 63.
    static int width_of(Part part) {
        switch (part) {
            case Part::categories:
                return 40;
            case Part::bound:
                return 1;
            default:
                return choice_width;
        }
    }

    // Draws the values, then the message, and places the cursor at the very end, because drawing
    // the choices moves it.
    void draw_parts() {
        for (int i = 0; i < part_count; ++i) {
            const auto part = static_cast<Part>(i);
            if (std::string* field = field_of(part)) {
                editor_for(part, *field).repaint();
                continue;
            }
            const PartPlace& place = place_of(part);
            const std::uint8_t attribute = part == current_ ? palette_.selected : palette_.field;
            console_.set_cursor(place.row, place.column);
            // The full width is filled first, so that a short value leaves nothing of a longer one
            // behind it.
            console_.put_cell(' ', attribute, width_of(part));
            const std::string text = value_text(part);
            write_text(console_, place.row, place.column,
                       within_columns(text, static_cast<std::size_t>(width_of(part))), attribute);
        }
        // A long message takes the key line's row too until it is gone.
        for (const int row : {message_row, keys_row}) {
            // clear_row gets only the column to start from, so the right border is drawn again
            // after it.
            clear_row(console_, row, palette_.window, window_left + 1);
            write_text(console_, row, window_right, "\u2502", palette_.window);
        }
        // The message may wrap onto the key line's row, in lines of 77 - 5 - 1 = 71 cells. The key
        // line comes back only when fewer than two rows were used.
        if (write_wrapped(console_, message_row, label_column, window_right - label_column - 1, 2,
                          message_, palette_.form_message) < 2) {
            draw_key_line();
        }
        const PartPlace& place = place_of(current_);
        if (std::string* field = field_of(current_)) {
            editor_for(current_, *field).place_cursor();
        } else {
            console_.set_cursor(place.row, place.column);
        }
    }

    void draw_frame() {
        draw_window(console_, window_top, window_left, window_bottom, window_right, palette_.window,
                    "Filter the list");
        // A part that shares a row has no label of its own; the words before the second date and
        // the bound are written separately below.
        for (const PartPlace& place : places) {
            if (!place.label.empty()) {
                write_text(console_, place.row, label_column, place.label, palette_.window);
            }
        }
        const PartPlace& to = place_of(Part::due_to);
        write_text(console_, to.row, to.column - 4, "and", palette_.window);
        const PartPlace& bound = place_of(Part::bound);
        write_text(console_, bound.row, bound.column - 7, "than", palette_.window);
        write_text(console_, bound.row, bound.column + 3, "(1 do it now ... 9 some day)",
                   palette_.window);
        write_text(console_, place_of(Part::categories).row, value_column + 42, "Space: pick",
                   palette_.window);
        draw_saved();
        draw_key_line();
    }

    void draw_key_line() {
        write_text(console_, keys_row, label_column,
                   "Enter filter  Esc leave  Up Down move  Space Left Right change  F1 help",
                   palette_.window);
    }

    void draw_saved() {
        const auto& entries = setting_.saved.entries();
        write_text(console_, saved_title_row, label_column,
                   entries.empty() ? "No filters are saved: the View menu saves the one set."
                                   : "Saved filters, called back by their key first thing:",
                   palette_.window);
        // Fills seven rows downwards, then starts the next column: index 8 lands on row 14 + 1 =
        // 15 and column 5 + 24 = 29. The division has to come before the multiplication, as its
        // dropped remainder gives the column's number.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int row = first_saved_row + static_cast<int>(i) % saved_rows;
            const int column = label_column + static_cast<int>(i) / saved_rows * saved_column_width;
            write_text(console_, row, column, std::string(1, entries[i].key), palette_.menu_letter);
            write_text(console_, row, column + 2, entries[i].name.substr(0, saved_column_width - 3),
                       palette_.window);
        }
    }

    // Static, so that it can be handed to on_form_key without a form object.
    static std::vector<std::string> help_lines() {
        return {
            "Every part set narrows the list further.",
            "",
            "Up, Down, Tab   the next or previous part",
            "Space, Right    the next choice (Categories: pick from the list)",
            "Left            the choice before",
            "Del             in Categories: every category",
            "1 to 9          in the priority's bound: that priority",
            "Enter           filter the list (kept for this task file)",
            "Esc             leave the filter as it was",
            "A saved filter's letter or digit, as the first key: that filter",
            "Dates: a full date, today, tom, a weekday (fri), +3, -3, +2w, +1m,",
            "       eom, eow, eoy",
        };
    }

    const FilterFormSetting& setting_;
    console::Console& console_;
    const Palette& palette_;
    FilterSpec filter_;
    // The dates as typed. Switching the due choice away and back leaves them alone.
    std::string from_;
    std::string to_;
    std::string phrase_;
    Part current_ = Part::categories;
    std::size_t index_ = 0;  // the cursor in a text field
    bool selected_ = false;  // and whether its text is selected
    // Empty unless checked() has refused a date.
    std::string message_;
};

}  // namespace

// The caller's filter is only read: the form copies and normalizes it, and a new one comes back.
std::optional<FilterSpec> run_filter_form(const FilterFormSetting& setting,
                                          const FilterSpec& current) {
    return FilterForm(setting, current).run();
}

}  // namespace tracker
