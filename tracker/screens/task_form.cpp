/*
 * Runs the form that adds or edits one task and turns what was typed into a checked Task.
 * form_values makes the fields' texts from a task, text editors change them in place, and
 * check_form turns them back into a task or names the field that is wrong. The loop in run ties
 * these together: edit_current reads events until the user leaves the field or asks for something,
 * and Enter sends the texts through check_form and then to the caller's store callback, the form
 * staying open while either refuses.
 */
#include "tracker/screens/task_form.h"

#include <algorithm>
#include <cctype>

#include "console/forms/text_field.h"
#include "console/modal_loop.h"
#include "console/text/graphemes.h"
#include "tracker/repeat/repeat_rule.h"
#include "tracker/repeat/series.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr int window_top = 7;
constexpr int window_bottom = 20;
constexpr int window_left = 1;
constexpr int window_right = 79;
constexpr int repeat_words_row = 15;  // the rule in the Repeat field, in words
constexpr int message_row = 17;       // and the row under it for a long message
constexpr int message_rows = 2;
constexpr int keys_row = 19;
constexpr int offer_column = 26;
constexpr std::size_t repeat_capacity = 64;

struct FieldPlace {
    std::string_view label;
    int row;
    int column;
    int capacity;
};

// Indexed by FormField through field_index, so the rows must stand in the order of its
// enumerators; form_values lists its texts in the same order.
constexpr std::array<FieldPlace, form_field_count> places = {{
    {"Task", 9, 8, static_cast<int>(max_text_length)},
    {"Priority", 11, 13, 1},
    {"Category", 12, 13, static_cast<int>(max_category_length)},
    {"Due", 13, 13, 10},
    {"Repeat", 14, 13, static_cast<int>(repeat_capacity)},
    {"Done", 16, 13, 10},
}};

// Only spaces are cut, not tabs; a text of spaces alone comes out empty. For "  a b " first is 2
// and last is 4, so three characters from 2 are kept.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::size_t field_index(FormField field) {
    return static_cast<std::size_t>(field);
}

// What `text` holds past as many characters as `start` has.
std::string_view after_characters(std::string_view text, std::string_view start) {
    // Steps through both texts one grapheme at a time, as the same letter may take a different
    // number of bytes in each. With "wo" typed and "Work" offered, both advance twice and "rk" is
    // left. A text no longer than `start` gives an empty result.
    std::size_t at = 0;
    for (std::size_t in_start = 0; in_start < start.size() && at < text.size();) {
        in_start += console::grapheme_length(start, in_start);
        at += console::grapheme_length(text, at);
    }
    return text.substr(std::min(at, text.size()));
}

// A task's text and category fill their fields up to the rules' limits, in
// columns and in characters as the task file counts them; the dates and the
// priority are as many plain characters as the field's cells.
console::FieldLimit limit_of(FormField field) {
    const auto within = [](std::size_t most) {
        return [most](std::string_view text) {
            // Measured in composed form because check_form stores the text that way: an e followed
            // by a combining acute accent counts as one character, not two. Both limits must hold,
            // since a wide character takes two columns but is one code point.
            const std::string normal = in_nfc(text);
            return text_width(normal) <= most && code_point_count(normal) <= most;
        };
    };
    switch (field) {
        case FormField::text:
            return within(max_text_length);
        case FormField::category:
            return within(max_category_length);
        default:
            return console::up_to_cells(
                static_cast<std::size_t>(places[field_index(field)].capacity));
    }
}

}  // namespace

FormValues form_values(const Task& task, DateFormat format) {
    return FormValues{
        task.text,
        std::to_string(task.priority),
        task.category,
        task.due ? format_date(*task.due, format) : std::string(),
        task.repeats() ? repeat_short_form(rule_of(task), format) : std::string(),
        task.done ? format_date(*task.done, format) : std::string(),
    };
}

namespace {

// The task's rule as the Repeat field shows it, cut to the field's length: a
// longer rule is kept while the field still shows it so.
std::string rule_as_shown(const Task& task, DateFormat format) {
    // Trimmed after the cut, since a cut can end on a space and both callers compare with trimmed
    // text. A short form of 80 characters is thus compared by its first 64.
    return trimmed(
        form_values(task, format)[field_index(FormField::repeat)].substr(0, repeat_capacity));
}

}  // namespace

// Checks text, priority, category, the two dates and the rule in that order and stops at the first
// fault, so one field is named at a time. `task` starts as a copy of `base`, which keeps whatever
// the form has no field for.
FormCheck check_form(const FormValues& values, const Task& base, Date today, DateFormat format) {
    FormCheck check;
    // check.task is still empty whenever this is called, and that is how the caller knows the
    // check failed.
    const auto wrong = [&check](FormField field, std::string message) {
        check.wrong_field = field;
        check.message = std::move(message);
        return check;
    };
    Task task = base;
    // A field the user left as it was keeps its value, even one stored
    // under older rules; a changed one must keep today's.
    const std::string text = trimmed(values[field_index(FormField::text)]);
    // An empty text is checked even when the base is empty too, so a new task left without text
    // still meets text_rule_break.
    if (text != base.text || text.empty()) {
        task.text = in_nfc(text);
        if (const auto broken = text_rule_break(task.text)) {
            return wrong(FormField::text, broken->message());
        }
    }
    const std::string priority = trimmed(values[field_index(FormField::priority)]);
    // Anything but one digit, such as an empty field or "x", becomes 0 and is left to
    // priority_rule_break to refuse. The cast is needed because isdigit is undefined for negative
    // char values.
    const int digit = priority.size() == 1 && std::isdigit(static_cast<unsigned char>(priority[0]))
                          ? priority[0] - '0'
                          : 0;
    if (const auto broken = priority_rule_break(digit)) {
        return wrong(FormField::priority, broken->message());
    }
    task.priority = digit;
    const std::string category = trimmed(values[field_index(FormField::category)]);
    if (category != base.category) {
        task.category = normal_category(category);
        if (const auto broken = category_rule_break(task.category)) {
            return wrong(FormField::category, broken->message());
        }
    }
    for (const FormField field : {FormField::due, FormField::done}) {
        const std::string date_text = trimmed(values[field_index(field)]);
        std::optional<Date>& date = field == FormField::due ? task.due : task.done;
        // Cleared first, so an emptied field takes the date away; `date` refers into `task`, and
        // the parsed value lands there directly.
        date.reset();
        if (date_text.empty()) {
            continue;
        }
        date = parse_date(date_text, today, format);
        if (!date) {
            return wrong(field, std::string(field == FormField::due ? "Due: " : "Done: ") +
                                    date_hint(format));
        }
    }
    const std::string repeat = trimmed(values[field_index(FormField::repeat)]);
    // A rule left as shown is not read again: the field may hold only its first 64 characters, and
    // reading those could give a different rule.
    const bool as_shown = base.repeats() && repeat == rule_as_shown(base, format);
    if (!as_shown) {
        task.repeat.clear();
        task.repeat_after_done = false;
    }
    if (!repeat.empty() && !as_shown) {
        const RepeatReading reading = read_repeat(repeat, today, format);
        if (!reading.rule) {
            return wrong(FormField::repeat, reading.message);
        }
        task.repeat = reading.rule->rrule;
        task.repeat_after_done = reading.rule->after_done;
    }
    // Comes last because it needs both the due date and the rule, and sends the cursor to Due,
    // where the date is missing.
    if (task.repeats() && !task.due) {
        return wrong(FormField::due, "Due: a repeating task needs a due date to count from");
    }
    check.task = task;
    return check;
}

std::vector<std::string> offered_categories(const std::vector<std::string>& in_use,
                                            std::string_view typed) {
    // Folding both sides lets "wo" find "Work". Every text starts with an empty prefix, so with
    // nothing typed the whole of `in_use` comes back, in its own order.
    const std::string prefix = case_folded(trimmed(typed));
    std::vector<std::string> offered;
    for (const std::string& category : in_use) {
        if (case_folded(category).starts_with(prefix)) {
            offered.push_back(category);
        }
    }
    return offered;
}

namespace {

class TaskForm {
public:
    TaskForm(const FormSetting& setting, const Task& task, std::string_view title,
             const FormStore& store)
        : setting_(setting),
          store_(store),
          console_(setting.console),
          palette_(setting.palette),
          task_(task),
          title_(title),
          initial_(form_values(task, setting.format)) {
        fields_ = initial_;
    }

    std::optional<Task> run() {
        // Painted again over the list on a new window size; a click outside
        // leaves it as Esc does.
        const console::OpenWindow window(
            console_,
            [this] {
                draw_frame();
                draw_fields();
            },
            console::Box{window_top, window_left, window_bottom, window_right});
        draw_frame();
        for (;;) {
            draw_fields();
            // A new editor on each pass, since current_ may have changed; it is given the string
            // in fields_ itself, so what is typed is there when check_form reads it.
            console::TextField editor = editor_of(current_);
            editor.enter();
            editor.repaint();
            const std::optional<Step> step = edit_current(editor);
            if (!step) {
                continue;
            }
            if (*step == Step::store) {
                FormCheck check = check_form(fields_, task_, setting_.today, setting_.format);
                if (!check.task) {
                    current_ = check.wrong_field;
                    message_ = check.message;
                } else if (auto refusal = store_(*check.task)) {
                    // The caller refused to store: its text becomes the message and the loop goes
                    // on, so Enter can try again.
                    message_ = std::move(*refusal);
                    draw_frame();
                } else {
                    return check.task;
                }
            } else if (*step == Step::leave) {
                if (!changed() || ask_yes_no(console_, palette_, message_row,
                                             "Leave without storing the changes?", true)) {
                    return std::nullopt;
                }
                draw_frame();
            } else if (*step == Step::help) {
                if (current_ == FormField::repeat) {
                    show_lines(console_, palette_, "Repeat: the forms it takes",
                               repeat_forms_help(setting_.format));
                } else {
                    show_lines(console_, palette_, "Keys of the task form", help_lines());
                }
                draw_frame();
            }
        }
    }

private:
    // What edit_current asks of run; an empty optional instead means that only the current field
    // was chosen anew.
    enum class Step { store, leave, help };

    std::string& field(FormField which) { return fields_[field_index(which)]; }
    console::TextField editor_of(FormField which) {
        const FieldPlace& place = places[field_index(which)];
        return console::TextField(console_, field(which), limit_of(which), setting_.field_state,
                                  palette_.field, first_cell(which), place.capacity);
    }
    static console::Position first_cell(FormField which) {
        const FieldPlace& place = places[field_index(which)];
        return console::Position{place.row, place.column};
    }

    bool changed() const { return fields_ != initial_; }

    // The field a press of the mouse lands on: its label or its cells.
    static std::optional<FormField> field_at(const console::Mouse& mouse) {
        if (mouse.action != console::Mouse::Action::press) {
            return std::nullopt;
        }
        for (std::size_t index = 0; index < places.size(); ++index) {
            const FieldPlace& place = places[index];
            // From just inside the left border, so the label counts too, up to the field's last
            // cell. For Due, 13 + 10 = 23 makes columns 2 to 22 a hit.
            if (mouse.row == place.row && mouse.column > window_left &&
                mouse.column < std::min(place.column + place.capacity, window_right)) {
                return static_cast<FormField>(index);
            }
        }
        return std::nullopt;
    }

    void move(int step) {
        // Adding count keeps the result from going negative: from Task, (0 - 1 + 6) % 6 = 5, which
        // is Done.
        const int count = static_cast<int>(form_field_count);
        current_ = static_cast<FormField>((static_cast<int>(current_) + step + count) % count);
    }

    // Keys for the field under the cursor until one leaves it (nothing) or
    // asks the form for something.
    std::optional<Step> edit_current(console::TextField& editor) {
        for (;;) {
            draw_offer(editor);
            editor.place_cursor();
            const console::Event event = console_.read_event();
            if (event.kind == console::Event::Kind::resize) {
                // The window's paint function draws the fields with new editors, so this one has
                // to paint its own state over them.
                console_.repaint_windows();
                editor.repaint();
                continue;
            }
            if (event.kind == console::Event::Kind::mouse &&
                !console_.pressed_outside_window(event)) {
                if (const auto clicked = field_at(event.mouse)) {
                    current_ = *clicked;
                    return std::nullopt;
                }
                continue;
            }
            // Any event that gets here without being a key, such as a click outside the window, is
            // treated as Esc, and so still asks before changes are lost.
            const console::Key key = event.is_key() ? event.key : console::escape_key;
            if (key.character == console::character::escape) {
                return Step::leave;
            }
            if (key.character == console::character::enter) {
                return Step::store;
            }
            if (key.scan_code == console::scan::f1 && key.character == 0) {
                return Step::help;
            }
            if (key.character == console::character::tab ||
                (key.scan_code == console::scan::down && key.character == 0)) {
                move(+1);
                return std::nullopt;
            }
            if ((key.scan_code == console::scan::tab && key.character == 0) ||
                (key.scan_code == console::scan::up && key.character == 0)) {
                move(-1);
                return std::nullopt;
            }
            // Tried before the editor, which would otherwise take End or Right as a plain
            // movement.
            if (take_offer(key, editor)) {
                continue;
            }
            // A message stays on its rows while the user moves between fields and goes with the
            // first key handed to the editor.
            message_.clear();
            editor.edit(key);
        }
    }

    std::string offer() {
        if (current_ != FormField::category) {
            return {};
        }
        const std::string typed = in_nfc(field(FormField::category));
        if (typed.empty()) {
            return {};
        }
        const auto offered = offered_categories(setting_.categories, typed);
        return offered.empty() ? std::string() : offered.front();
    }

    // End, or Right at the text's end, takes the category offered.
    bool take_offer(console::Key key, console::TextField& editor) {
        const std::string offered = offer();
        std::string& category = field(FormField::category);
        const bool at_end = editor.index() == category.size();
        const bool takes =
            key.character == 0 && (key.scan_code == console::scan::end ||
                                   (key.scan_code == console::scan::right && at_end));
        if (offered.empty() || !takes || offered == category) {
            return false;
        }
        // The whole text is replaced, not just completed, so the spelling in use wins: "wo"
        // becomes "Work". take_text then lets the editor catch up with a string changed outside
        // it.
        category = offered;
        editor.take_text();
        editor.repaint();
        return true;
    }

    // Runs before each event is read and refreshes what depends on the typing: the offer, the
    // categories in use, the rule in words, the insert mark and the message.
    void draw_offer(console::TextField& editor) {
        const FieldPlace& place = places[field_index(FormField::category)];
        clear_row(console_, place.row, palette_.window, offer_column);
        // Clearing the row takes the right border with it, so the border is drawn again.
        write_text(console_, place.row, window_right, "\u2502", palette_.window);
        if (current_ == FormField::category) {
            // Wipes what an earlier offer left before the new one goes in after the typed text:
            // with "wo" in columns 13 and 14, "rk" starts at 13 + 2 = 15.
            editor.repaint();
            const std::string typed = in_nfc(field(FormField::category));
            const std::string offered = offer();
            // The offer goes on after the letters typed, as many as they are.
            const std::string_view rest = after_characters(offered, typed);
            if (!rest.empty()) {
                write_text(console_, place.row, place.column + static_cast<int>(text_width(typed)),
                           rest, palette_.offer);
            }
            std::string in_use = "In use:";
            for (const std::string& category : offered_categories(setting_.categories, typed)) {
                in_use += " " + category;
            }
            write_text(
                console_, place.row, offer_column,
                within_columns(in_use, static_cast<std::size_t>(window_right - offer_column)),
                palette_.window);
        }
        draw_repeat_words();
        // Insert or overtype, on the lower border.
        write_text(console_, window_bottom, window_right - 6,
                   setting_.field_state.insert ? " Ins " : " Ovr ", palette_.window);
        for (int row = message_row; row < message_row + message_rows; ++row) {
            clear_row(console_, row, palette_.window, window_left + 1);
            write_text(console_, row, window_right, "\u2502", palette_.window);
        }
        write_wrapped(console_, message_row, 3, window_right - 4, message_rows, message_,
                      palette_.form_message);
    }

    // The rule in the Repeat field said back in words, as it now reads.
    void draw_repeat_words() {
        clear_row(console_, repeat_words_row, palette_.window, window_left + 1);
        write_text(console_, repeat_words_row, window_right, "\u2502", palette_.window);
        const std::string typed = trimmed(field(FormField::repeat));
        if (typed.empty()) {
            return;
        }
        const RepeatReading reading = read_repeat(typed, setting_.today, setting_.format);
        std::string words = "F1 lists the forms Repeat takes";
        // The task's own rule is worded from the task, as the field may hold it cut short. A text
        // that cannot be read as a rule leaves the hint about F1.
        if (task_.repeats() && typed == rule_as_shown(task_, setting_.format)) {
            words = repeat_in_words(rule_of(task_), setting_.format);
        } else if (reading.rule) {
            words = repeat_in_words(*reading.rule, setting_.format);
        }
        // The words line up with the Repeat field at 8 + 5 = 13 and have 79 - 1 - 8 - 5 = 65
        // columns, so column 78 stays free before the border.
        const auto room = static_cast<std::size_t>(window_right - 1 - places[0].column - 5);
        write_text(console_, repeat_words_row, places[0].column + 5, within_columns(words, room),
                   palette_.window);
    }

    void draw_frame() {
        draw_window(console_, window_top, window_left, window_bottom, window_right, palette_.window,
                    title_);
        for (const FieldPlace& place : places) {
            write_text(console_, place.row, 3, place.label, palette_.window);
        }
        write_text(console_, places[1].row, 17, "1 do it now ... 9 some day", palette_.window);
        write_text(console_, keys_row, 3,
                   "Enter store  Esc leave  Tab Shift+Tab Up Down fields  Ins overtype  F1 help",
                   palette_.window);
    }

    void draw_fields() {
        for (std::size_t i = 0; i < form_field_count; ++i) {
            const FormField which = static_cast<FormField>(i);
            editor_of(which).repaint();
        }
    }

    static std::vector<std::string> help_lines() {
        return {
            "Tab, Down      the next field",
            "Shift+Tab, Up  the field before",
            "Typing         replaces the value shown selected; a movement key keeps it",
            "Left, Right    move in the field; Home, End (Ctrl-A, Ctrl-E) to its ends",
            "Backspace, Del remove a character",
            "Ctrl-U, Ctrl-K cut to the field's start, to its end",
            "Ctrl-W, Ctrl-Y cut the word before the cursor; put back what was cut",
            "Ins            insert or overtype (shown on the lower border)",
            "End            in Category: take the category offered",
            "Enter          store the task (from any field)",
            "Esc            leave the form (asks first when something changed)",
            "Dates: a full date, today, tom, a weekday (fri), +3, -3, +2w, +1m,",
            "       eom, eow, eoy; empty for none",
            "Repeat: weekly, every 2w, mon,fri, after 3m ...; F1 there lists",
            "       every form; a repeating task needs a due date",
        };
    }

    const FormSetting& setting_;
    const FormStore& store_;
    console::Console& console_;
    const Palette& palette_;
    // The base for check_form, not updated while the form is open: after a conflict in the store
    // the typed values are still compared with the task first shown.
    Task task_;
    std::string title_;
    FormValues initial_;
    std::array<std::string, form_field_count> fields_;
    FormField current_ = FormField::text;
    std::string message_;
};

}  // namespace

std::optional<Task> run_task_form(const FormSetting& setting, const Task& task,
                                  std::string_view title, const FormStore& store) {
    // The form is a temporary that ends with this call, so holding references to `setting` and
    // `store` is enough.
    return TaskForm(setting, task, title, store).run();
}

}  // namespace tracker
