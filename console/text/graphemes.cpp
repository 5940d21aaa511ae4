#include "console/text/graphemes.h"

#include <utf8proc.h>

#include "console/text/utf8.h"

namespace console {

namespace {

// The character at `at` and its length; a byte that starts none reads as
// the replacement character.
std::size_t decoded(std::string_view text, std::size_t at, utf8proc_int32_t& code_point) {
    char32_t character = 0;
    const std::size_t length = decode_utf8(text, at, character);
    code_point = length == 0 ? 0xFFFD : static_cast<utf8proc_int32_t>(character);
    return length == 0 ? 1 : length;
}

}  // namespace

std::size_t grapheme_length(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    utf8proc_int32_t previous = 0;
    std::size_t end = at + decoded(text, at, previous);
    utf8proc_int32_t state = 0;
    while (end < text.size()) {
        utf8proc_int32_t next = 0;
        const std::size_t length = decoded(text, end, next);
        if (utf8proc_grapheme_break_stateful(previous, next, &state)) {
            break;
        }
        previous = next;
        end += length;
    }
    return end - at;
}

std::size_t grapheme_before(std::string_view text, std::size_t at) {
    // Breaks depend on what comes before, so the clusters are counted from
    // the start; a field's text is short.
    std::size_t start = 0;
    for (std::size_t next = 0; next < at && next < text.size();) {
        start = next;
        next += grapheme_length(text, next);
    }
    return start;
}

}  // namespace console
