/*
 * Decodes a text character by character and adds up the widths.
 */
#include "console/text/text_width.h"

#include <utf8proc.h>

#include "console/text/utf8.h"

namespace console {

int character_width(char32_t character) {
    // utf8proc gives control characters width 0, so they are answered before it is asked.
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
        return 1;
    }
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(character));
}

int text_width(std::string_view text) {
    int width = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t character = 0;
        const std::size_t length = decode_utf8(text, pos, character);
        width += length == 0 ? 1 : character_width(character);
        // Stepping one byte after a failed decode keeps the loop moving.
        pos += length == 0 ? 1 : length;
    }
    return width;
}

}  // namespace console
