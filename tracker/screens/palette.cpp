/*
 * Turns a set of screen attributes into a palette. Parts with an element of their own are looked
 * up; the others are mixed from fields already filled in, so the key line, window, overdue and
 * menu colours must be assigned before what derives from them.
 */
#include "tracker/screens/palette.h"

namespace tracker {

namespace {

constexpr std::uint8_t foreground_mask = 0x0F;
// Bit 7 is left out, so blinking does not pass into a mixed attribute.
constexpr std::uint8_t background_mask = 0x70;
constexpr std::uint8_t bright_bit = 0x08;

// Foreground and background exchanged: the reverse of a part, readable in
// any set, monochrome included.
std::uint8_t reversed(std::uint8_t attribute) {
    // Brightness is dropped too, as a background has only three colour bits: 0x1F becomes 0x71.
    return static_cast<std::uint8_t>(((attribute & 0x07U) << 4U) | ((attribute >> 4U) & 0x07U));
}

std::uint8_t background_of(std::uint8_t attribute) {
    return attribute & background_mask;
}

std::uint8_t foreground_of(std::uint8_t attribute) {
    return attribute & foreground_mask;
}

}  // namespace

Palette palette_for(const Attributes& attributes) {
    const auto of = [&](ScreenElement element) { return attribute_of(attributes, element); };
    Palette palette;
    palette.top_row = of(ScreenElement::top_row);
    palette.list = of(ScreenElement::list_text);
    palette.heads = of(ScreenElement::column_heads);
    palette.selected = of(ScreenElement::selection_bar);
    palette.done = of(ScreenElement::done_tasks);
    palette.overdue = of(ScreenElement::overdue_mark);
    palette.key_line = of(ScreenElement::key_line);
    palette.key_name = static_cast<std::uint8_t>(background_of(palette.key_line) |
                                                 foreground_of(of(ScreenElement::menu_letter)));
    palette.message = of(ScreenElement::message_row);
    palette.window = of(ScreenElement::form_fields);
    palette.form_message =
        static_cast<std::uint8_t>(background_of(palette.window) | foreground_of(palette.overdue));
    // Setting the bright bit here lets the XOR below clear it: a window of 0x30 gives field 0x0B
    // and offer 0x03.
    palette.field = static_cast<std::uint8_t>(reversed(palette.window) | bright_bit);
    // The offered rest of a category, dimmer than what was typed.
    palette.offer = static_cast<std::uint8_t>(palette.field ^ bright_bit);
    palette.menu_bar = of(ScreenElement::menu_bar);
    palette.menu = of(ScreenElement::menu);
    palette.menu_letter = of(ScreenElement::menu_letter);
    palette.menu_chosen = reversed(palette.menu);
    // Menu 0x70 with letter 0x74 gives 0x0C on a chosen entry of 0x07.
    palette.menu_chosen_letter = static_cast<std::uint8_t>(
        background_of(palette.menu_chosen) | foreground_of(palette.menu_letter) | bright_bit);
    return palette;
}

}  // namespace tracker
