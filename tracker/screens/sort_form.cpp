/*
 * Lets the user build a sort order in a small modal window and hands it back as a SortSpec, or
 * nothing when the form is left without a choice. The constructor turns the current order into
 * indexes and direction flags, the modal loop passes keys to act_on, which moves place_ or edits
 * the part under it, and the draw methods paint from that same state. The new order is built from
 * the indexes by chosen only when the form is accepted.
 */
#include "tracker/screens/sort_form.h"

#include <array>
#include <string>

#include "console/modal_loop.h"
#include "tracker/screens/form_keys.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr int window_top = 8;
constexpr int window_bottom = 16;
constexpr int window_left = 12;
constexpr int window_right = 67;
constexpr int first_key_row = 10;
constexpr int field_column = 26;
constexpr int direction_column = 45;
constexpr int field_width = 17;
constexpr int direction_width = 10;
constexpr int keys_row = 15;

// The order here is the order in which Space, Right and Left step through the fields; choice_
// holds positions in this array, not SortField values.
constexpr std::array fields = {SortField::priority, SortField::due, SortField::done,
                               SortField::category, SortField::text};
constexpr int field_count = static_cast<int>(fields.size());

class SortForm {
public:
    SortForm(console::Console& console, const Palette& palette, const SortSpec& current)
        : console_(console), palette_(palette) {
        const SortSpec sort = normalized(current);
        // The loop has no bound but the number of keys, so normalized must return at most
        // max_sort_keys. Keys past the last one given keep the defaults of choice_ and
        // descending_.
        for (std::size_t i = 0; i < sort.keys.size(); ++i) {
            choice_[i] = index_of(sort.keys[i].field);
            descending_[i] = sort.keys[i].descending;
        }
    }

    std::optional<SortSpec> run() {
        std::optional<SortSpec> sort;
        const auto handle = [&](console::Key key) {
            // Both of these close the form with `sort` still empty, since only the callback
            // further down fills it.
            if (console_.input_ended() || key.character == console::character::escape) {
                return console::Modal::close;
            }
            return on_form_key(
                console_, palette_, key, {"Keys of the sort form", help_lines},
                [&] {
                    sort = chosen();
                    return true;
                },
                [this](console::Key other) { act_on(other); });
        };
        console::run_modal_on_keys(
            console_,
            [this] {
                draw_frame();
                draw_keys();
            },
            handle, console::Box{window_top, window_left, window_bottom, window_right});
        return sort;
    }

private:
    // A key's field as an index into `fields`; -1 for "(none)".
    static int index_of(SortField field) {
        for (int i = 0; i < field_count; ++i) {
            if (fields[static_cast<std::size_t>(i)] == field) {
                return i;
            }
        }
        // A field missing from `fields` becomes index 0, priority, so the result can always be
        // used as an index. The -1 of an unused key comes from the initial value of choice_.
        return 0;
    }

    SortSpec chosen() const {
        SortSpec sort;
        for (std::size_t i = 0; i < max_sort_keys; ++i) {
            // Unused keys are passed over, so a gap closes: choices 0, -1, 2 give priority and
            // then done.
            if (choice_[i] >= 0) {
                sort.keys.push_back(
                    SortKey{fields[static_cast<std::size_t>(choice_[i])], descending_[i]});
            }
        }
        return normalized(sort);
    }

    void act_on(console::Key key) {
        // Keys without a character are told apart by scan code. Tab has a character, while the
        // step back arrives as the tab scan code with character 0.
        const bool plain = key.character == 0;
        if (key.character == console::character::tab ||
            (plain && key.scan_code == console::scan::down)) {
            place_ = (place_ + 1) % place_count;
        } else if ((plain && key.scan_code == console::scan::tab) ||
                   (plain && key.scan_code == console::scan::up)) {
            // place_count is added first because % keeps the sign in C++: from place 0, (0 + 6 -
            // 1) % 6 gives 5, the last direction.
            place_ = (place_ + place_count - 1) % place_count;
        } else if (key.character == ' ' || (plain && key.scan_code == console::scan::right)) {
            change(+1);
        } else if (plain && key.scan_code == console::scan::left) {
            change(-1);
        }
    }

    void change(int step) {
        const auto key = static_cast<std::size_t>(place_ / 2);
        if (place_ % 2 == 1) {
            descending_[key] = !descending_[key];
            return;
        }
        // The first key always has a field; the others may be "(none)", -1.
        const int lowest = key == 0 ? 0 : -1;
        // Shifts the choice to count from 0, wraps it within span and shifts it back. For the
        // second key lowest is -1 and span 6, so text (4) stepped by +1 gives 6 % 6 = 0 and then
        // -1, "(none)"; for the first key, priority stepped by -1 gives -1 % 5 + 5 = 4, text.
        const int span = field_count - lowest;
        choice_[key] = lowest + ((choice_[key] - lowest + step) % span + span) % span;
    }

    void draw_frame() {
        draw_window(console_, window_top, window_left, window_bottom, window_right, palette_.window,
                    "Sort the list");
        const std::array<std::string_view, max_sort_keys> labels = {"First by", "then by",
                                                                    "then by"};
        for (std::size_t i = 0; i < max_sort_keys; ++i) {
            write_text(console_, first_key_row + static_cast<int>(i), window_left + 3, labels[i],
                       palette_.window);
        }
        write_text(console_, keys_row - 1, window_left + 3,
                   "Up Down Tab move  Space Left Right change", palette_.window);
        write_text(console_, keys_row, window_left + 3, "Enter sort  Esc leave  F1 help",
                   palette_.window);
    }

    void draw_keys() {
        for (std::size_t i = 0; i < max_sort_keys; ++i) {
            const int row = first_key_row + static_cast<int>(i);
            const bool used = choice_[i] >= 0;
            const std::string field =
                used ? std::string(sort_field_name(fields[static_cast<std::size_t>(choice_[i])]))
                     : "(none)";
            const std::string direction = used ? (descending_[i] ? "descending" : "ascending") : "";
            draw_part(row, field_column, field_width, field, place_ == static_cast<int>(i) * 2);
            draw_part(row, direction_column, direction_width, direction,
                      place_ == static_cast<int>(i) * 2 + 1);
        }
        // Painting the parts moves the cursor, so it is put on the current part last.
        const int row = first_key_row + place_ / 2;
        console_.set_cursor(row, place_ % 2 == 0 ? field_column : direction_column);
    }

    void draw_part(int row, int column, int width, const std::string& text, bool current) {
        const std::uint8_t attribute = current ? palette_.selected : palette_.field;
        // Fills the whole width first, so that a shorter word leaves nothing of a longer one, as
        // with "ascending" after "descending".
        console_.set_cursor(row, column);
        console_.put_cell(' ', attribute, width);
        write_text(console_, row, column, text, attribute);
    }

    static std::vector<std::string> help_lines() {
        return {
            "The list is sorted by the first key, by the second within the",
            "first, and by the third within the second. Open tasks come before",
            "finished ones; a task without the key's date or category comes last.",
            "",
            "Up, Down, Tab  the next or previous part",
            "Space, Right   the next field, or the other direction",
            "Left           the field before",
            "Enter          sort the list this way (kept for this task file)",
            "Esc            leave the order as it was",
        };
    }

    static constexpr int place_count = static_cast<int>(max_sort_keys) * 2;

    console::Console& console_;
    const Palette& palette_;
    std::array<int, max_sort_keys> choice_{0, -1, -1};
    std::array<bool, max_sort_keys> descending_{};
    int place_ = 0;  // key * 2, plus one for its direction
};

}  // namespace

std::optional<SortSpec> run_sort_form(console::Console& console, const Palette& palette,
                                      const SortSpec& current) {
    return SortForm(console, palette, current).run();
}

}  // namespace tracker
