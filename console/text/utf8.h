/*
 * Converts between code points and UTF-8, one character per call, by splitting the value into
 * six-bit groups or joining them again. The encoder picks the length from the value alone and does
 * not check it; the decoder checks both the bytes and the result.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Appends the UTF-8 form of `code_point`.
inline void append_utf8(std::string& out, char32_t code_point) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    if (code_point < 0x80) {
        byte(code_point);
    } else if (code_point < 0x800) {
        // U+00E9 gives 0xC3 (0xC0 with 3) and then 0xA9 (0x80 with 0x29).
        byte(0xC0 | (code_point >> 6));
        byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        byte(0xE0 | (code_point >> 12));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    } else {
        byte(0xF0 | (code_point >> 18));
        byte(0x80 | ((code_point >> 12) & 0x3F));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    }
}

// Decodes one UTF-8 character at `pos`; returns its length, or 0 when the
// bytes there are not valid UTF-8 (overlong forms and surrogates included).
inline std::size_t decode_utf8(std::string_view input, std::size_t pos, char32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(input[i]); };
    // The first byte is read before any length check, so `pos` must lie inside `input`.
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    // The smallest value that needs this length; anything below it is an overlong form, such as
    // 0xC0 0x80 for zero.
    char32_t minimum = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code_point = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code_point = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code_point = lead & 0x07u;
    } else {
        return 0;
    }
    if (pos + length > input.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            return 0;
        }
        code_point = (code_point << 6) | (byte(pos + i) & 0x3Fu);
    }
    // Four bytes can carry values up to 0x1FFFFF, hence the upper bound. `code_point` has been
    // written by now even when 0 is returned, so callers must look at the length first.
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace console
