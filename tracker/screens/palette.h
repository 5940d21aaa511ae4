#pragma once

#include <cstdint>

#include "tracker/settings/settings.h"

namespace tracker {

// The colours of the screen's parts: PC text attributes, high nibble the
// background (bit 7 blinks), low nibble the foreground.
struct Palette {
    std::uint8_t top_row = 0x70;
    std::uint8_t list = 0x17;
    std::uint8_t heads = 0x1F;
    std::uint8_t selected = 0x70;
    std::uint8_t done = 0x13;
    std::uint8_t overdue = 0x1C;  // the "!" after an overdue task's date
    std::uint8_t key_line = 0x70;
    std::uint8_t key_name = 0x74;
    std::uint8_t message = 0x1E;
    std::uint8_t window = 0x30;
    std::uint8_t form_message = 0x34;
    std::uint8_t field = 0x70;
    std::uint8_t offer = 0x78;  // the rest of a category offered as you type
    std::uint8_t menu_bar = 0x70;
    std::uint8_t menu = 0x70;
    std::uint8_t menu_letter = 0x74;
    std::uint8_t menu_chosen = 0x07;
    std::uint8_t menu_chosen_letter = 0x0C;
    std::uint8_t notes = 0x1F;
    std::uint8_t notes_block = 0x71;  // marked text in the notes
};

inline constexpr std::uint8_t blink_bit = 0x80;

// The palette of a colour set: each part in its element's attribute, and the
// parts no element names (a form's fields, the chosen menu entry) made from
// those that are near them.
Palette palette_for(const Attributes& attributes);

}  // namespace tracker
