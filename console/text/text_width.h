#pragma once

#include <string_view>

namespace console {

// The cells a character takes on the screen: 2 for the wide ones (East Asian
// wide and full-width letters, and emoji shown as pictures, such as U+1F600,
// which Unicode gives the East Asian width W), 0 for those that combine with
// the character before (accents, joiners), 1 for the rest. Control
// characters take one cell: the screen shows them as a replacement sign.
//
// Every question of width goes through here, so that the screen, the
// fields, the columns and the reports agree; the widths are utf8proc's.
int character_width(char32_t character);

// The cells a UTF-8 text takes, by character_width; bytes that are not
// UTF-8 count one cell each, as the screen shows them.
int text_width(std::string_view text);

}  // namespace console
