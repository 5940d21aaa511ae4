/*
 * Turns the bytes of a text file into notes, or into a refusal that names the line at fault. Bytes
 * that are UTF-8 go straight to the decoding loop; others are first rewritten as UTF-8 through the
 * code page 437 table and then take the same path, so both meet the same rules for line ends, tabs
 * and controls. The size limit is a separate check that the import does not make.
 */
#include "tracker/notes/text_import.h"

#include "console/text/code_page_437.h"
#include "console/text/utf8.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/store/task.h"

namespace tracker {

namespace {

constexpr std::size_t tab_width = 8;

// Covers 0x00 to 0x1F, DEL and 0x80 to 0x9F. Line ends and tabs must be handled before asking, as
// they would count as controls here.
bool is_control(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

}  // namespace

std::variant<std::string, ImportRefusal> text_as_notes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (bytes.ends_with('\x1A')) {
        bytes.remove_suffix(1);
    }
    std::string notes;
    notes.reserve(bytes.size());
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = console::decode_utf8(bytes, at, code);
        if (length == 0) {
            return ImportRefusal{line, "bytes that are not UTF-8"};
        }
        at += length;
        if (code == '\r' || code == '\n') {
            // "\r\n" is one line end, so the '\n' is skipped; a lone '\r' ends a line too.
            if (code == '\r' && at < bytes.size() && bytes[at] == '\n') {
                ++at;
            }
            notes += '\n';
            ++line;
            column = 0;
        } else if (code == '\t') {
            // The body runs before the test, so a tab on a stop still moves: column 3 gets 5
            // blanks, column 8 gets 8.
            do {
                notes += ' ';
                ++column;
            } while (column % tab_width != 0);
        } else if (is_control(code)) {
            return ImportRefusal{line, "a control character"};
        } else {
            console::append_utf8(notes, code);
            ++column;
        }
    }
    return in_nfc(notes);
}

std::optional<std::size_t> line_past_limit(std::string_view notes) {
    std::size_t counted = 0;
    std::size_t line = 1;
    for (const char byte : notes) {
        if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80) {
            continue;  // inside a character
        }
        // The line rises after this test, so a '\n' that breaks the limit is charged to the line
        // it ends.
        if (++counted > max_notes_characters) {
            return line;
        }
        line += byte == '\n' ? 1 : 0;
    }
    return std::nullopt;
}

std::variant<std::string, ImportRefusal> file_as_notes(std::string_view bytes,
                                                       bool& code_page_437) {
    // Set before any return, so the caller can read it after a refusal too.
    code_page_437 = !is_utf8(bytes);
    if (!code_page_437) {
        return text_as_notes(bytes);
    }
    // Control bytes stay controls, so that line ends, tabs and the end mark
    // are read as such and any other is refused.
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char character : bytes) {
        const auto byte = static_cast<std::uint8_t>(character);
        console::append_utf8(text, byte < 0x20 || byte == 0x7F
                                       ? char32_t{byte}
                                       : console::code_page_437_glyphs[byte]);
    }
    return text_as_notes(text);
}

}  // namespace tracker
