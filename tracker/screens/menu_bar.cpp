/*
 * Runs the pull-down menus as a modal loop over the screen it finds. Each turn puts back the saved
 * screen, draws the bar and the open menu from two indexes, the menu and the entry, then reads one
 * event that moves the indexes or ends the loop. The covered cells are put back before a result is
 * returned, so the caller gets its screen as it was. The command returned points into the caller's
 * table, which must outlive its use; a null pointer means that the user left without choosing.
 */
#include "tracker/screens/menu_bar.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

// Indexes of the titles are cast to Menu and back, so menu_titles must list the titles in the
// order of the enum's values, starting from zero.
constexpr std::size_t menu_count = std::size(menu_titles);
constexpr int title_gap = 2;

// Collects the commands of one menu in the table's order, which is the order on the screen. A
// command with an empty menu entry is left out. The pointers lead into the table itself; nothing
// is copied.
std::vector<const Command*> entries_of(Menu menu, std::span<const Command> commands) {
    std::vector<const Command*> entries;
    for (const Command& command : commands) {
        if (command.menu == menu && !command.menu_entry.empty()) {
            entries.push_back(&command);
        }
    }
    return entries;
}

// The two columns between titles are shared: a title's highlight takes one blank on either side.
// With titles of four letters the first stands at 1 to 4 and is highlighted from 0 to 5, and the
// second starts at 1 + 4 + 2 = 7 and is highlighted from 6.
int title_column(std::size_t menu) {
    int column = 1;
    for (std::size_t i = 0; i < menu; ++i) {
        column += static_cast<int>(marked_length(menu_titles[i])) + title_gap;
    }
    return column;
}

// Holds the open menu and the chosen entry while the menus are up. The handlers change just these
// two indexes, and run() draws anew from them. The console, the palette and the commands are
// borrowed and must outlive the object.
class MenuBar {
public:
    MenuBar(console::Console& console, const Palette& palette, std::span<const Command> commands)
        : console_(console), palette_(palette), commands_(commands) {}

    const Command* run() {
        // A copy, since drawing the menus changes the console's own screen.
        console::Screen saved = console_.screen();
        for (;;) {
            // Wipes the pull-down of the turn before, which may have been longer, wider or in
            // another place than the next one.
            restore(saved);
            // Gathered anew each turn, as the last event may have opened another menu. The entry
            // index stays valid for the new list because a change of menu sets it to zero.
            const auto entries = entries_of(static_cast<Menu>(menu_), commands_);
            draw_bar();
            draw_pull_down(entries);
            const console::Event event = console_.read_event();
            if (event.kind == console::Event::Kind::resize) {
                // The windows beneath are laid out anew: what the menus cover.
                console_.repaint_windows();
                // The screen saved earlier has the old size and layout; without a new copy the
                // next restore() would paint it over the windows just laid out.
                saved = console_.screen();
                continue;
            }
            if (event.kind == console::Event::Kind::mouse) {
                // Three outcomes: an empty optional keeps the menus open, a null pointer inside it
                // leaves them, and a command inside it is the choice.
                const auto chosen = clicked(event.mouse, entries);
                if (chosen) {
                    restore(saved);
                    return *chosen;
                }
                continue;
            }
            if (!event.is_key()) {
                continue;
            }
            const console::Key key = event.key;
            if (key.character == console::character::escape) {
                restore(saved);
                return nullptr;
            }
            if (key.character == console::character::enter) {
                // A menu without entries has nothing to choose, so Enter does nothing there and
                // entries[entry_] is not read past its end.
                if (!entries.empty()) {
                    restore(saved);
                    return entries[entry_];
                }
                continue;
            }
            if (key.character == 0 && key.scan_code == console::scan::f1) {
                show_lines(
                    console_, palette_, "Keys of the menus",
                    {"Left, Right  the menu before or after", "Up, Down     an entry",
                     "Home, End    the first or the last entry", "A letter     the entry it marks",
                     "Enter        the chosen entry", "Esc          back to the list"});
                continue;
            }
            // Keys without a character are told apart by scan code, and must be dealt with before
            // the letters are compared.
            if (key.character == 0) {
                move(key.scan_code, entries.size());
                continue;
            }
            // Characters past ASCII become zero instead of being narrowed: U+0141 cut to one byte
            // would be 0x41 and pass for the letter A. Small letters count as capitals. When two
            // entries mark the same letter, the first one is taken.
            const char letter =
                key.character < 0x80
                    ? static_cast<char>(std::toupper(static_cast<int>(key.character)))
                    : char{0};
            for (const Command* entry : entries) {
                if (marked_letter(entry->menu_entry) == letter) {
                    restore(saved);
                    return entry;
                }
            }
        }
    }

    // To be called before run(). Menu::none is no index into the titles, so it leaves the first
    // menu open.
    void open_at(Menu menu) {
        if (menu != Menu::none) {
            menu_ = static_cast<std::size_t>(menu);
        }
    }

private:
    // A press on a title opens that menu, one on an entry chooses it (the
    // menus close: nothing when the entry is a null command), one elsewhere
    // leaves the menus as Esc does; nothing else closes them.
    std::optional<const Command*> clicked(const console::Mouse& mouse,
                                          const std::vector<const Command*>& entries) {
        if (mouse.action != console::Mouse::Action::press) {
            return std::nullopt;
        }
        // The bar is row 0. A press beside the titles leaves the menus, even when it is above the
        // open pull-down.
        if (mouse.row == 0) {
            if (const Menu menu = menu_title_at(mouse.column); menu != Menu::none) {
                menu_ = static_cast<std::size_t>(menu);
                entry_ = 0;
                return std::nullopt;
            }
            return nullptr;
        }
        if (entries.empty() || !pull_down_box(entries).contains(mouse.row, mouse.column)) {
            return nullptr;
        }
        // The frame's top edge is row 1 and the entries start at row 2, so a press on row 4 means
        // entry 2. A press on row 1 would wrap to a huge index, hence the test of the row itself
        // before the index is used.
        const auto entry = static_cast<std::size_t>(mouse.row - 2);
        if (mouse.row < 2 || entry >= entries.size()) {
            return std::nullopt;  // the frame
        }
        entry_ = entry;
        return entries[entry];
    }

    // Where the pull-down of the open menu stands, its frame included.
    console::Box pull_down_box(const std::vector<const Command*>& entries) const {
        std::size_t label_width = 0;
        std::size_t key_width = 0;
        for (const Command* entry : entries) {
            label_width = std::max(label_width, marked_length(entry->menu_entry));
            key_width = std::max(key_width, entry->key_name.size());
        }
        // The six columns are the two sides of the frame, a blank inside each, and two blanks
        // between the longest label and the longest key name. Labels of up to 12 and key names of
        // up to 6 columns give a width of 24.
        const int width = static_cast<int>(label_width + key_width) + 6;
        // The frame lines up with the blank before the title, but is moved left when it would pass
        // the window's edge: for a title at column 70 and a width of 24 in 80 columns it starts at
        // 56, not 69.
        const int left = std::min(title_column(menu_) - 1, console_.columns() - width);
        return console::Box{1, left, 1 + static_cast<int>(entries.size()) + 1, left + width - 1};
    }

    void move(std::uint8_t scan_code, std::size_t entry_count) {
        switch (scan_code) {
            case console::scan::left:
                // Adding the count before taking one away keeps the unsigned index from going
                // below zero; from the first menu this leads to the last.
                menu_ = (menu_ + menu_count - 1) % menu_count;
                entry_ = 0;
                return;
            case console::scan::right:
                menu_ = (menu_ + 1) % menu_count;
                entry_ = 0;
                return;
            case console::scan::up:
                // From the first entry Up goes round to the last. The maximum with 1 makes an
                // empty menu give 0 instead of wrapping below it.
                entry_ = entry_ > 0 ? entry_ - 1 : std::max<std::size_t>(entry_count, 1) - 1;
                return;
            case console::scan::down:
                entry_ = entry_ + 1 < entry_count ? entry_ + 1 : 0;
                return;
            case console::scan::home:
                entry_ = 0;
                return;
            case console::scan::end:
                entry_ = std::max<std::size_t>(entry_count, 1) - 1;
                return;
            default:
                return;
        }
    }

    // Puts back what the menus covered, cell by cell.
    void restore(const console::Screen& saved) {
        // After a resize the saved screen and the window may differ in size, so only the part both
        // have is gone through.
        const int rows = std::min(saved.rows(), console_.rows());
        const int columns = std::min(saved.columns(), console_.columns());
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const console::Cell& cell = saved.cell(row, column);
                // Cells that already hold the saved content are skipped, which spares the console
                // needless output.
                if (!(console_.screen().cell(row, column) == cell)) {
                    console_.restore_cell(row, column, cell);
                }
            }
        }
    }

    void draw_bar() {
        clear_row(console_, 0, palette_.menu_bar);
        for (std::size_t i = 0; i < menu_count; ++i) {
            const bool chosen = i == menu_;
            const int column = title_column(i);
            if (chosen) {
                write_text(console_, 0, column - 1, " ", palette_.menu_chosen);
                write_text(console_, 0, column + static_cast<int>(marked_length(menu_titles[i])),
                           " ", palette_.menu_chosen);
            }
            write_marked(console_, 0, column, menu_titles[i],
                         chosen ? palette_.menu_chosen : palette_.menu_bar,
                         chosen ? palette_.menu_chosen_letter : palette_.menu_letter);
        }
        // A menu without entries leaves the cursor here, on its title; otherwise draw_pull_down()
        // moves it to the chosen entry.
        console_.set_cursor(0, title_column(menu_));
    }

    void draw_pull_down(const std::vector<const Command*>& entries) {
        if (entries.empty()) {
            return;
        }
        const console::Box box = pull_down_box(entries);
        const int left = box.left;
        const int right = box.right;
        const int width = right - left + 1;
        draw_window(console_, box.top, left, box.bottom, right, palette_.menu, "");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int row = 2 + static_cast<int>(i);
            const bool chosen = i == entry_;
            const std::uint8_t attribute = chosen ? palette_.menu_chosen : palette_.menu;
            console_.set_cursor(row, left + 1);
            // Fills the row between the frame's sides first, so that the highlight of the chosen
            // entry runs unbroken under label, blanks and key name.
            console_.put_cell(' ', attribute, width - 2);
            write_marked(console_, row, left + 2, entries[i]->menu_entry, attribute,
                         chosen ? palette_.menu_chosen_letter : palette_.menu_letter);
            const std::string_view key = entries[i]->key_name;
            write_text(console_, row, right - 1 - static_cast<int>(key.size()), key, attribute);
        }
        console_.set_cursor(2 + static_cast<int>(entry_), left + 2);
    }

    console::Console& console_;
    const Palette& palette_;
    std::span<const Command> commands_;
    std::size_t menu_ = 0;
    std::size_t entry_ = 0;
};

}  // namespace

// Goes by the same title_column() as the drawing, so a click agrees with what is shown. Both
// bounds are inclusive: a four-letter title at column 1 answers for columns 0 to 5, and the next
// title takes over at 6.
Menu menu_title_at(int column) {
    for (std::size_t menu = 0; menu < menu_count; ++menu) {
        const int start = title_column(menu);
        if (column >= start - 1 &&
            column <= start + static_cast<int>(marked_length(menu_titles[menu]))) {
            return static_cast<Menu>(menu);
        }
    }
    return Menu::none;
}

const Command* run_menu_bar(console::Console& console, const Palette& palette,
                            std::span<const Command> commands, Menu first) {
    MenuBar bar(console, palette, commands);
    bar.open_at(first);
    return bar.run();
}

}  // namespace tracker
