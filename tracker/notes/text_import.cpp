#include "notes/text_import.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "console/text/code_page_437.h"
#include "console/text/utf8.h"
#include "store/task.h"

namespace tracker {

namespace {

constexpr std::size_t tab_width = 8;

// The code points of `bytes` when they are UTF-8 throughout.
std::optional<std::vector<char32_t>> utf8_code_points(std::string_view bytes) {
    std::vector<char32_t> out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = console::decode_utf8(bytes, pos, code);
        if (length == 0) {
            return std::nullopt;
        }
        out.push_back(code);
        pos += length;
    }
    return out;
}

// Turns characters into notes, one at a time, counting lines.
class NotesBuilder {
public:
    // False when the character has no place in notes.
    bool add(char32_t code, std::optional<std::uint8_t> glyph) {
        if (code == '\r') {
            end_line();
            after_cr_ = true;
            return true;
        }
        const bool after_cr = after_cr_;
        after_cr_ = false;
        if (code == '\n') {
            if (!after_cr) {
                end_line();
            }
            return true;
        }
        if (code == '\t') {
            do {
                notes_ += ' ';
                ++column_;
            } while (column_ % tab_width != 0);
            return true;
        }
        // Control characters, and the glyphs that share a byte with the
        // hard return or carriage return, cannot stand in notes.
        if (code < 0x20 || code == 0x7F || !glyph || *glyph == '\n' || *glyph == '\r' ||
            *glyph == 0) {
            return false;
        }
        notes_ += static_cast<char>(*glyph);
        ++column_;
        return true;
    }
    std::size_t line() const { return line_; }
    std::string take() { return std::move(notes_); }

private:
    void end_line() {
        notes_ += '\n';
        ++line_;
        column_ = 0;
    }

    std::string notes_;
    std::size_t line_ = 1;
    std::size_t column_ = 0;
    bool after_cr_ = false;
};

ImportRefusal refusal(std::size_t line, bool utf8) {
    return ImportRefusal{
        line, utf8 ? "a character that code page 437 does not have" : "a control character"};
}

}  // namespace

std::variant<std::string, ImportRefusal> text_as_notes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (bytes.ends_with('\x1A')) {
        bytes.remove_suffix(1);
    }
    NotesBuilder builder;
    if (const auto codes = utf8_code_points(bytes)) {
        for (const char32_t code : *codes) {
            if (!builder.add(code, console::code_page_437_byte(code))) {
                return refusal(builder.line(), true);
            }
        }
        return builder.take();
    }
    for (const char byte : bytes) {
        const auto glyph = static_cast<std::uint8_t>(byte);
        if (!builder.add(glyph, glyph)) {
            return refusal(builder.line(), false);
        }
    }
    return builder.take();
}

std::optional<std::size_t> line_past_limit(std::string_view notes) {
    std::size_t counted = 0;
    std::size_t line = 1;
    for (const char byte : notes) {
        counted += byte == '\n' ? 2 : 1;
        if (counted > max_notes_bytes) {
            return line;
        }
        line += byte == '\n' ? 1 : 0;
    }
    return std::nullopt;
}

std::string notes_as_utf8(std::string_view notes) {
    std::string out;
    out.reserve(notes.size());
    for (const char byte : notes) {
        if (byte == '\n') {
            out += '\n';
        } else {
            console::append_utf8(out,
                                 console::code_page_437_glyphs[static_cast<std::uint8_t>(byte)]);
        }
    }
    return out;
}

}  // namespace tracker
