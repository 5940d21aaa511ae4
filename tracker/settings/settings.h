#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tracker/dates/date.h"

namespace tracker {

// The parts of the screen that take a colour of their own.
enum class ScreenElement : std::uint8_t {
    top_row,
    column_heads,
    list_text,
    selection_bar,
    done_tasks,
    overdue_mark,
    key_line,
    menu_bar,
    menu,
    menu_letter,  // the highlighted letter that chooses a menu entry
    form_fields,
    message_row,
    notes_text,
    notes_block,  // marked text in the notes editor
};
inline constexpr std::size_t screen_element_count = 14;

// One text-screen attribute for each element: foreground in the low four
// bits, background in the next three, blink in the top one.
using Attributes = std::array<std::uint8_t, screen_element_count>;

enum class ColourSet { colour, monochrome, own };

Attributes colour_attributes();
Attributes monochrome_attributes();

// An entry of the program menu. A command that asks is shown for editing
// when the entry is chosen; one passing the task gets the selected task's
// text as an argument of its own and in the environment.
struct ProgramEntry {
    std::string label;    // UTF-8
    std::string command;  // UTF-8, run by the user's shell
    bool asks = false;
    bool passes_task = false;

    bool unused() const { return *this == ProgramEntry{}; }
    friend bool operator==(const ProgramEntry&, const ProgramEntry&) = default;
};
inline constexpr std::size_t max_programs = 12;

inline constexpr std::array<int, 3> printer_pitches{10, 12, 17};  // characters to the inch

struct Settings {
    ColourSet colour_set = ColourSet::colour;
    Attributes own_attributes = colour_attributes();  // used when the set is `own`
    std::string printer = "PRN";                      // a printer name or a file
    int printer_pitch = 10;
    DateFormat date_format = DateFormat::month_day_year;
    std::array<ProgramEntry, max_programs> programs{};  // by menu position
    // The screens take the mouse; without it the terminal keeps the mouse
    // for selecting text.
    bool mouse = true;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The attributes the screens draw with under these settings.
Attributes attributes_in_use(const Settings& settings);

inline std::uint8_t attribute_of(const Attributes& attributes, ScreenElement element) {
    return attributes[static_cast<std::size_t>(element)];
}

}  // namespace tracker
